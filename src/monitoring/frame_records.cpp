/*
 * Converts between a computed frame and what the recorder stores. RecordOf keeps the raw bytes and
 * receive time, and packs one flag bit per enabled channel plus a parity bit. ContextOf keeps the
 * offset texts and locale data. Recompute reverses the packing, runs ComputeFrame again with the
 * stored offsets and locale, and then restores the receive time.
 */
#include "monitoring/frame_records.h"

namespace orvex {

RecordedFrame RecordOf(const FrameReadings& readings) {
  RecordedFrame frame;
  frame.bytes = readings.bytes;
  frame.receivedUtcMs = readings.receivedUtcMs;
  for (ChannelId channel : kAllChannels) {
    // Each channel's bit sits at its IndexOf position, so those positions must fit the 16-bit
    // flags and differ from kParityBit.
    if (readings.enabled[channel]) frame.flags |= std::uint16_t(1u << IndexOf(channel));
  }
  // Any non-zero parity is kept as one bit, so a parity of 2 comes back from Recompute as 1.
  if (readings.parity != 0) frame.flags |= RecordedFrame::kParityBit;
  return frame;
}

FrameContext ContextOf(const FrameReadings& readings, const QLocale& locale) {
  return {readings.offsetTexts[ChannelId::Temp1],
          readings.offsetTexts[ChannelId::Temp2],
          locale.name(),
          locale.decimalPoint(),
          locale.negativeSign(),
          locale.positiveSign()};
}

FrameReadings Recompute(const RecordedFrame& frame, const FrameContext& context) {
  ChannelMap<bool> enabled;
  for (ChannelId channel : kAllChannels) {
    enabled[channel] = (frame.flags >> IndexOf(channel)) & 1u;
  }
  ChannelMap<QString> offsetTexts;
  offsetTexts[ChannelId::Temp1] = context.temperature1Offset;
  offsetTexts[ChannelId::Temp2] = context.temperature2Offset;
  const int parity = (frame.flags & RecordedFrame::kParityBit) ? 1 : 0;
  FrameReadings readings =
      ComputeFrame(frame.bytes, enabled, offsetTexts, parity, QLocale(context.locale));
  readings.receivedUtcMs = frame.receivedUtcMs;
  return readings;
}

}  // namespace orvex
