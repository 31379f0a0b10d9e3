#pragma once

#include "insight/energy_counter.h"

#include <QObject>
#include <QTimeZone>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvex {

class DeviceSession;
class EnergyStrip;
class MeasurePanel;
class Recorder;
class SettingsStore;
struct FrameReadings;

// Power and energy on the Measure tab, beside the specified program: with
// "Energy strip" on, a strip under the meters shows power now and today's
// energy, counted from every whole frame. At start the recorder's frames of
// yesterday and today are counted again on its worker, so the day's energy
// survives a restart; frames that arrive meanwhile are counted live and again
// after the history. With the strip off, nothing is connected.
// GUI thread only; does not own what it is given.
class InsightFeature : public QObject {
  Q_OBJECT

 public:
  struct Options {
    QTimeZone zone = QTimeZone::systemTimeZone();
    // The wall clock, UTC milliseconds since the epoch.
    std::int64_t (*utcNow)() = nullptr;
  };

  // `recorder` may be null (no history).
  InsightFeature(SettingsStore& store, DeviceSession& session, MeasurePanel& panel,
                 Recorder* recorder, Options options);
  ~InsightFeature() override;

  // Null when the strip is off.
  EnergyStrip* strip() const { return strip_; }
  const EnergyCounter& counter() const { return counter_; }
  // True until the recorder's history has been counted (or given up on).
  bool waitingForHistory() const { return waitingForHistory_; }

 Q_SIGNALS:
  void historyCounted();

 private:
  void onReadings(const FrameReadings& readings);
  void takeHistory(EnergyCounter counter);

  Options options_;
  EnergyStrip* strip_ = nullptr;  // owned by the panel
  EnergyCounter counter_;
  bool waitingForHistory_ = false;
  std::int64_t historyEndMs_ = 0;
  std::vector<InsightSample> sinceHistory_;
};

}  // namespace orvex
