// GUI-thread time per published frame: the publisher takes each frame as the
// session announces it (readingsReceived) and hands its state
// to its connection (a real mosquitto broker on loopback, with a subscriber
// taking every message), beside two baselines measured in the same run: only
// building the same state message, and building it and handing it to another
// thread through a plain mutex-guarded queue.
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_state.h"

#include "mqtt/broker_process.h"  // the tests' broker helper

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const auto at = std::size_t(p * double(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
  return values[at];
}

void Report(benchmark::State& state, std::vector<double>& ns) {
  state.counters["p50_ns"] = Percentile(ns, 0.50);
  state.counters["p99_ns"] = Percentile(ns, 0.99);
  state.counters["max_ns"] = *std::max_element(ns.begin(), ns.end());
}

// Frame n as the session announces it: computed from bytes that change from
// frame to frame, every channel enabled, voltages on every second frame.
FrameReadings FrameOf(std::size_t n) {
  std::array<std::uint8_t, kFrameSize> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i % 2 == 0 ? (n + i) % 16 : (n * 7 + i * 13) % 256);
  }
  ChannelMap<bool> enabled;
  for (bool& flag : enabled) flag = true;
  ChannelMap<QString> offsets;
  offsets[ChannelId::Temp1] = offsets[ChannelId::Temp2] = QStringLiteral("0");
  FrameReadings frame = ComputeFrame(bytes, enabled, offsets, static_cast<int>(n % 2), QLocale::c());
  frame.receivedUtcMs = 1'700'000'000'000 + static_cast<qint64>(n) * 1000;
  return frame;
}

// The state a frame leads to, for the baselines.
DeviceState StateOf(std::size_t n) {
  const FrameReadings frame = FrameOf(n);
  DeviceState state;
  state.frameUtcMs = frame.receivedUtcMs;
  for (const ChannelId channel : kAllChannels) {
    if (frame.readings[channel]) state.channels[channel] = frame.readings[channel]->value;
  }
  state.inputs = {true, false, n % 2 == 0};
  return state;
}

// The broker and a subscriber that takes every message, for the whole run.
struct BrokerSetup {
  test::BrokerProcess broker;
  QProcess subscriber;
  BrokerSetup() {
    subscriber.setStandardOutputFile(QProcess::nullDevice());
    subscriber.start(QStringLiteral(ORVEX_MOSQUITTO_SUB),
                     {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                      QString::number(broker.port()), QStringLiteral("-t"), QStringLiteral("#")});
    subscriber.waitForStarted();
  }
  ~BrokerSetup() {
    subscriber.kill();
    subscriber.waitForFinished();
  }
};

BrokerSetup& Broker() {
  static BrokerSetup setup;
  return setup;
}

// `pauseUs` > 0 leaves that much time between frames (outside the measurement),
// as a device does, so the network thread is not kept busy by a backlog.
void PublishFrames(benchmark::State& state, int publishEverySeconds, int pauseUs = 0) {
  MqttSettings settings;
  settings.enabled = true;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = Broker().broker.port();
  settings.publishEverySeconds = publishEverySeconds;
  MqttPublisher publisher;
  publisher.setDeviceAddress(QStringLiteral("192.168.1.50"));
  for (const ChannelId channel : kAllChannels) publisher.setChannelEnabled(channel, true);
  publisher.setDeviceOnline(true);
  publisher.applySettings(settings);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (publisher.status().state != MqttState::Connected && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (publisher.status().state != MqttState::Connected) {
    state.SkipWithError("no connection to the broker");
    return;
  }
  std::vector<FrameReadings> frames(4096);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = FrameOf(i);
  std::vector<double> ns;
  ns.reserve(1'000'000);
  std::size_t n = 0;
  for (auto _ : state) {
    const FrameReadings& frame = frames[n % frames.size()];
    const auto start = Clock::now();
    publisher.publishReadings(frame);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    if (pauseUs > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
      QCoreApplication::processEvents();
      state.ResumeTiming();
    } else if (++n % 256 == 0) {
      state.PauseTiming();
      QCoreApplication::processEvents();  // what the GUI thread does between frames
      state.ResumeTiming();
    }
    n += pauseUs > 0 ? 1 : 0;
  }
  state.counters["published"] = static_cast<double>(publisher.publishedStates());
  state.counters["dropped"] = static_cast<double>(publisher.droppedStates());
  Report(state, ns);
}

// Every frame published (Publish every = 0), back to back: the worst case.
void BM_PublishEveryFrame(benchmark::State& state) { PublishFrames(state, 0); }
// Every frame published, 1 ms apart: the network thread keeps up.
void BM_PublishEveryFramePaced(benchmark::State& state) { PublishFrames(state, 0, 1000); }
// The default pace: most frames only update the newest values.
void BM_PublishAtDefaultPace(benchmark::State& state) { PublishFrames(state, 5); }

// Baseline: building the same state message, nothing else; `pauseUs` as above.
void BuildStateOnly(benchmark::State& state, int pauseUs) {
  std::vector<DeviceState> states(4096);
  for (std::size_t i = 0; i < states.size(); ++i) states[i] = StateOf(i);
  std::vector<double> ns;
  ns.reserve(1'000'000);
  std::size_t n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    QByteArray json = StateJson(states[n++ % states.size()]);
    benchmark::DoNotOptimize(json);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    if (pauseUs > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
      state.ResumeTiming();
    }
  }
  Report(state, ns);
}

void BM_BaselineBuildStateOnly(benchmark::State& state) { BuildStateOnly(state, 0); }
void BM_BaselineBuildStateOnlyPaced(benchmark::State& state) { BuildStateOnly(state, 1000); }

// Baseline: building it and handing it to a consumer thread through a plain
// mutex-guarded queue with a condition variable.
void BM_BaselineQueuedHandOver(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<QByteArray> queue;
  bool done = false;
  std::thread consumer([&] {
    std::unique_lock lock(mutex);
    while (!done || !queue.empty()) {
      ready.wait(lock, [&] { return done || !queue.empty(); });
      while (!queue.empty()) queue.pop_front();
    }
  });
  std::vector<DeviceState> states(4096);
  for (std::size_t i = 0; i < states.size(); ++i) states[i] = StateOf(i);
  std::vector<double> ns;
  ns.reserve(1'000'000);
  std::size_t n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    QByteArray json = StateJson(states[n++ % states.size()]);
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(json));
    }
    ready.notify_one();
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ready.notify_one();
  consumer.join();
  Report(state, ns);
}

BENCHMARK(BM_BaselineBuildStateOnly)->Iterations(200'000);
BENCHMARK(BM_BaselineBuildStateOnlyPaced)->Iterations(20'000);
BENCHMARK(BM_BaselineQueuedHandOver)->Iterations(200'000);
BENCHMARK(BM_PublishEveryFrame)->Iterations(200'000);
BENCHMARK(BM_PublishEveryFramePaced)->Iterations(20'000);
BENCHMARK(BM_PublishAtDefaultPace)->Iterations(200'000);

}  // namespace
}  // namespace orvex

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
