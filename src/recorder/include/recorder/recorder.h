#pragma once

#include "recorder/history_database.h"
#include "recorder/records.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

struct RecorderOptions {
  // The database file; its folder is created when missing.
  QString databasePath;
  // The program and version, kept with each run.
  QString program;
  // Items handed over are committed at the latest this long after they arrive.
  int commitIntervalMs = 250;
  // Data older than this many days is deleted in the background; 0 keeps all.
  int keepDays = 400;
  // How often the retention runs.
  int retentionIntervalMs = 3'600'000;
  // The wall clock, UTC milliseconds since the epoch.
  std::function<std::int64_t()> utcNow;
};

// What the recorder found when it opened its database.
struct RecorderStart {
  // Empty when the database is open; otherwise why nothing is recorded.
  QString failure;
  // When a damaged database was renamed aside: its new name and the reason.
  QString setAsideAs;
  QString setAsideReason;
  std::int64_t runId = 0;
  // The run before this one, when it ended without closing normally and its log
  // holds rows that were not restored or declined yet.
  std::optional<UncleanRun> unclean;
};

// Keeps the program's history in its SQLite database, written by a worker
// thread of its own: the GUI thread hands over small records and never waits
// for the disk (except in closeCleanly()). A second writer on the same file is
// kept out by a lock file beside the database.
//
// Create, use and destroy on the GUI thread. Signals are emitted on it too.
class Recorder : public QObject {
  Q_OBJECT

 public:
  explicit Recorder(RecorderOptions options, QObject* parent = nullptr);
  // Writes what is queued and ends the worker; the run stays marked as not
  // closed normally unless closeCleanly() ran.
  ~Recorder() override;

  // Opens the database on the worker and starts a run; `started` follows.
  void start();

  // Hands an item over to the worker. Cheap: no disk, no allocation beyond the
  // queue's growth.
  void record(RecorderItem item);

  // The steps to build the log of `runId` again; `replayReady` follows.
  void requestReplay(std::int64_t runId);
  // Reads the frames received from `fromUtcMs` up to before `toUtcMs` on the
  // worker and gives them to `digest` there, so that the work on a day's
  // frames stays off the GUI thread; the call `digest` returns then runs on the
  // GUI thread. Nothing runs when the database is not open.
  using FrameDigest =
      std::function<std::function<void()>(std::vector<HistoryDatabase::StoredFrame> frames)>;
  void readFrames(std::int64_t fromUtcMs, std::int64_t toUtcMs, FrameDigest digest);
  // Answers the unclean end of `runId`: restored into this run's log, or declined.
  void resolveUnclean(std::int64_t runId, bool restored);

  // The normal close: writes what is queued, marks the run as closed normally
  // and ends the worker. Waits for the disk.
  void closeCleanly();

  // Blocks until every item handed over so far is written (or dropped after a
  // failure). For tests and benchmarks.
  void waitUntilWritten();

  // True from a failure on; items are then dropped.
  bool hasFailed() const { return failed_; }

 Q_SIGNALS:
  void started(const orvex::RecorderStart& start);
  // The database could not be written any more; emitted once.
  void failed(const QString& text);
  void replayReady(std::shared_ptr<const orvex::LogReplay> replay);

 private:
  struct Worker;
  void onStarted(const RecorderStart& start);
  void onFailed(const QString& text);

  std::unique_ptr<Worker> worker_;
  bool failed_ = false;
};

}  // namespace orvex
