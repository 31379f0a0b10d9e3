#pragma once

#include "device/device_session.h"
#include "log/measurement_log.h"
#include "monitoring/monitoring_settings.h"
#include "recorder/recorder.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

class LogActions;
class MonitoringWindow;
class Prompts;
class Reconnector;
class StaleMonitor;
class TMain;

// The program's unattended monitoring, wired to the session, the log and the
// main window: stale data greyed and counted in "DataAge", automatic
// reconnection, and the recorder with its restore after an unclean end. Part
// of the composition root: it only connects what it is given. With stale
// marking, reconnection and recorder switched off, nothing of the program's
// behaviour changes. GUI thread only; does not own what it is given.
class UnattendedMonitoring : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // The recorder's database; empty: nothing is recorded.
    QString historyPath;
    // The program and version, kept with each run.
    QString program;
    // The length of a second for the stale time and the reconnection waits.
    std::int64_t secondMs = 1000;
    int commitIntervalMs = 250;
  };

  UnattendedMonitoring(const Options& options, SettingsStore& store, Prompts& prompts,
                       DeviceSession& session, MeasurementLog& log, LogActions& logActions,
                       TMain& main);
  ~UnattendedMonitoring() override;

  // The normal end of the program: the recorder marks the run as closed normally.
  void closeCleanly();

  StaleMonitor& staleMonitor() const { return *stale_; }
  Reconnector& reconnector() const { return *reconnector_; }
  // Null when nothing is recorded (switched off, or no database given).
  Recorder* recorder() const { return recorder_.get(); }
  MonitoringWindow& window() const { return *window_; }
  // What the recorder reported at start, once it has.
  const std::optional<RecorderStart>& recorderStart() const { return recorderStart_; }

 Q_SIGNALS:
  // The recorder reported what it found at start; for tests and the window.
  void recorderStarted(const orvex::RecorderStart& start);
  // A log was built again from the record of an unclean end.
  void logRestored();

 private:
  void apply(const MonitoringSettings& settings);
  void onLinkState(LinkState state, LinkChange change);
  void onReadings(const FrameReadings& readings);
  void onStaleChanged(bool stale);
  void onTick(const MeasurementLog::TickCells& cells);
  void onLoadEnded(bool finished);
  void onRecorderStarted(const RecorderStart& start);
  void onRecorderFailed(const QString& text);
  void restore(const LogReplay& replay);
  void record(RecorderItem item);
  void recordEvent(RecordedEventKind kind, const QString& detail = {});
  void showDataAge();

  const Options options_;
  SettingsStore& store_;
  Prompts& prompts_;
  DeviceSession& session_;
  MeasurementLog& log_;
  LogActions& logActions_;
  TMain& main_;
  MonitoringSettings settings_;

  std::unique_ptr<StaleMonitor> stale_;
  std::unique_ptr<Reconnector> reconnector_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<MonitoringWindow> window_;

  // Why DataAge shows what it shows, most urgent first.
  QString reconnectText_;
  QString staleText_;
  QString recorderText_;

  bool linkUp_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastFrameAt_;
  std::optional<FrameContext> lastContext_;
  // Ticks logged while a file loads: recorded after the load, as the log puts them.
  std::vector<RecordedLogRow> heldTicks_;
  bool replaying_ = false;
  std::optional<RecorderStart> recorderStart_;
};

}  // namespace orvex
