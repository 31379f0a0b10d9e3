#pragma once

#include "device/measurement_frame.h"
#include "recorder/records.h"

#include <QLocale>

namespace orvex {

// What the recorder keeps of a computed frame: its bytes, receive time, enable
// flags and parity.
RecordedFrame RecordOf(const FrameReadings& readings);
// What else its computation read: the offset texts and the locale's number
// conventions.
FrameContext ContextOf(const FrameReadings& readings, const QLocale& locale);
// The frame computed again from what the recorder kept, by the one decode path.
FrameReadings Recompute(const RecordedFrame& frame, const FrameContext& context);

}  // namespace orvex
