/*
 * Converts one computed frame into an insight sample, copying only values the frame refreshed; the
 * other values stay empty.
 */
#include "insight/frame_samples.h"

namespace orvex {

InsightSample SampleOf(const FrameReadings& readings) {
  InsightSample sample;
  sample.utcMs = readings.receivedUtcMs;
  sample.enabled = readings.enabled;
  for (const ChannelId channel : kAllChannels) {
    if (const auto& reading = readings.readings[channel]) sample.values[channel] = reading->value;
  }
  return sample;
}

}  // namespace orvex
