// Cost per frame of counting energy and checking alarm limits, beside the
// plain sum of the frame's nine readings as a floor.
#include "insight/alarm_check.h"
#include "insight/energy_counter.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace orvex;

// A day's worth of frames at one a second: every channel enabled, voltages on
// every second frame, values with some noise.
std::vector<InsightSample> SampleFrames(std::size_t count) {
  std::mt19937 random(13);
  std::uniform_real_distribution<float> voltage(11.0f, 40.0f);
  std::uniform_real_distribution<float> current(0.0f, 3.3f);
  std::uniform_real_distribution<float> temperature(15.0f, 50.0f);
  std::vector<InsightSample> frames(count);
  const std::int64_t start = 1781215200000;  // a June morning
  for (std::size_t i = 0; i < count; ++i) {
    InsightSample& frame = frames[i];
    frame.utcMs = start + static_cast<std::int64_t>(i) * 1000;
    for (const ChannelId channel : kAllChannels) {
      frame.enabled[channel] = true;
      switch (KindOf(channel)) {
        case ChannelKind::Voltage:
          if (i % 2 == 1) frame.values[channel] = voltage(random);
          break;
        case ChannelKind::Current:
          frame.values[channel] = current(random);
          break;
        case ChannelKind::Temperature:
          frame.values[channel] = temperature(random);
          break;
      }
    }
  }
  return frames;
}

// Every quantity with both limits, a hysteresis and a delay.
AlarmConfig AllLimits() {
  AlarmConfig config;
  for (auto& limits : config.limits) {
    limits.low = 12;
    limits.high = 30;
    limits.hysteresis = 0.5;
    limits.delaySeconds = 2;
  }
  config.dataStale = true;
  config.linkLost = true;
  return config;
}

constexpr std::size_t kFrames = 86400;

void BM_BaselineSumOfReadings(benchmark::State& state) {
  const auto frames = SampleFrames(kFrames);
  std::size_t i = 0;
  for (auto _ : state) {
    const InsightSample& frame = frames[i];
    double sum = 0;
    for (const auto& value : frame.values) {
      if (value) sum += *value;
    }
    benchmark::DoNotOptimize(sum);
    i = i + 1 == kFrames ? 0 : i + 1;
  }
}
BENCHMARK(BM_BaselineSumOfReadings);

void BM_EnergyAndAlarmsPerFrame(benchmark::State& state) {
  const auto frames = SampleFrames(kFrames);
  EnergyCounter counter(QTimeZone("Europe/Berlin"));
  AlarmCheck alarms(AllLimits());
  std::vector<Alarm> raised;
  raised.reserve(64);
  std::size_t i = 0;
  std::int64_t shift = 0;  // later rounds go on a day later, in time order
  for (auto _ : state) {
    InsightSample frame = frames[i];
    frame.utcMs += shift;
    counter.add(frame);
    alarms.check(frame.utcMs, counter.now(), raised);
    benchmark::DoNotOptimize(raised.data());
    raised.clear();
    if (++i == kFrames) {
      i = 0;
      shift += static_cast<std::int64_t>(kFrames) * 1000;
    }
  }
}
BENCHMARK(BM_EnergyAndAlarmsPerFrame);

}  // namespace

BENCHMARK_MAIN();
