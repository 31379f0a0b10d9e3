#pragma once

#include "device/measurement_frame.h"
#include "insight/energy_counter.h"

namespace orvex {

// What insight takes of a computed frame: its receive time, enable flags and
// the value of every channel it refreshed.
InsightSample SampleOf(const FrameReadings& readings);

}  // namespace orvex
