#pragma once

#include "insight/alarm_check.h"
#include "insight/energy_counter.h"

#include <QObject>
#include <QTimeZone>

#include <cstdint>
#include <memory>
#include <vector>

class QSystemTrayIcon;

namespace orvex {

class AlarmBanner;
class AlarmsPage;
class DeviceSession;
class EnergyStrip;
class MeasurePanel;
class MonitoringWindow;
class Recorder;
class SettingsStore;
class StaleMonitor;
struct FrameReadings;
enum class LinkState;
enum class LinkChange;

// Power and energy on the Measure tab, beside the specified program: with
// "Energy strip" on, a strip under the meters shows power now and today's
// energy, counted from every whole frame. At start the recorder's frames of
// yesterday and today are counted again on its worker, so the day's energy
// survives a restart; frames that arrive meanwhile are counted live and again
// after the history.
//
// Alarms: limits from the key "Orvex controller\Alarms", edited on the
// "Alarms" page of the Monitoring window. A raised alarm shows in a banner
// over the strip's place until acknowledged, is recorded as an event, and is
// shown as a desktop notification where there is a system tray. With the strip
// off and no alarm set, frames are not even looked at.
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
                 StaleMonitor& stale, MonitoringWindow& window, Recorder* recorder,
                 Options options);
  ~InsightFeature() override;

  // Null when the strip is off.
  EnergyStrip* strip() const { return strip_; }
  const EnergyCounter& counter() const { return counter_; }
  // True until the recorder's history has been counted (or given up on).
  bool waitingForHistory() const { return waitingForHistory_; }
  AlarmBanner* banner() const { return banner_; }
  AlarmsPage* alarmsPage() const { return page_; }
  const AlarmCheck& alarms() const { return alarms_; }

 Q_SIGNALS:
  void historyCounted();
  // The text shown for an alarm, time first.
  void alarmRaised(const QString& text);

 private:
  void onReadings(const FrameReadings& readings);
  void onLinkState(LinkState state, LinkChange change);
  void takeHistory(EnergyCounter counter);
  void raiseAlarm(const Alarm& alarm);

  Options options_;
  SettingsStore& store_;
  MeasurePanel& panel_;
  Recorder* recorder_;
  bool stripShown_ = false;
  bool linkUp_ = false;
  AlarmCheck alarms_;
  std::vector<Alarm> raised_;
  AlarmBanner* banner_ = nullptr;    // owned by the panel, made at the first alarm
  AlarmsPage* page_ = nullptr;       // owned by the Monitoring window
  QSystemTrayIcon* tray_ = nullptr;  // made at the first alarm where there is a tray
  EnergyStrip* strip_ = nullptr;     // owned by the panel
  EnergyCounter counter_;
  bool waitingForHistory_ = false;
  std::int64_t historyEndMs_ = 0;
  std::vector<InsightSample> sinceHistory_;
};

}  // namespace orvex
