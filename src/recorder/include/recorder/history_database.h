#pragma once

#include "recorder/records.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace orvex {

class SqliteConnection;
struct HistoryStatements;

// A history database that cannot be used: it cannot be created, read or
// written (no rights, a full disk, a file of a newer version). The text is for
// the user.
class HistoryError : public std::runtime_error {
 public:
  explicit HistoryError(const QString& text)
      : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// The recorder's SQLite file: runs, frames, frame contexts, log rows and
// events, in WAL mode, its schema version in PRAGMA user_version. Synchronous:
// one thread at a time uses it (the recorder's worker, or a test).
class HistoryDatabase {
 public:
  static constexpr int kSchemaVersion = 1;
  // Frames that arrived in the same millisecond take consecutive keys.
  static constexpr int kFramesPerMillisecond = 128;

  struct Opened {
    std::unique_ptr<HistoryDatabase> db;
    // When the file found there could not be read: the name it was renamed to,
    // and SQLite's reason.
    QString setAsideAs;
    QString setAsideReason;
  };

  // Opens the database at `path`, creating it and its folder when missing and
  // bringing an older schema up to date. A file that is not a database or is
  // damaged is renamed aside (with its -wal and -shm files) and a new one is
  // started. Throws HistoryError when no database can be had there.
  static Opened Open(const QString& path);

  ~HistoryDatabase();
  HistoryDatabase(const HistoryDatabase&) = delete;
  HistoryDatabase& operator=(const HistoryDatabase&) = delete;

  // Starts a run of the program; its id.
  std::int64_t beginRun(std::int64_t startedUtcMs, const QString& program);
  // Marks the run as closed normally.
  void endRunCleanly(std::int64_t runId, std::int64_t endedUtcMs);
  std::int64_t currentRun() const { return run_; }

  // The run just before `runId` when it ended without closing normally, its
  // unclean end is not yet answered and its log holds rows.
  std::optional<UncleanRun> uncleanRunBefore(std::int64_t runId);
  // The log changes of `runId` and of the runs whose logs it took over, oldest first.
  LogReplay replayOf(std::int64_t runId);
  // Answers an unclean end: with `restored`, the current run takes over its log
  // (a later restore of the current run replays it too).
  void resolveUnclean(std::int64_t uncleanRunId, bool restored);

  // Writes the items in one transaction, in order, in the current run.
  void write(std::span<const RecorderItem> items);

  // Deletes at most `limit` of the oldest frames, log rows and events from
  // before `cutoffUtcMs`, and runs left without any; the number deleted.
  std::int64_t deleteOlderThan(std::int64_t cutoffUtcMs, int limit);

  // Moves the WAL's pages into the database file.
  void checkpoint();

  // The frames received from `fromUtcMs` up to before `toUtcMs`, in the order
  // they were received, each with the context it was computed in.
  struct StoredFrame {
    RecordedFrame frame;
    FrameContext context;
  };
  std::vector<StoredFrame> framesBetween(std::int64_t fromUtcMs, std::int64_t toUtcMs);

 private:
  explicit HistoryDatabase(std::unique_ptr<SqliteConnection> db);
  void prepare();
  void writeFrame(const RecordedFrame& frame);
  std::int64_t frameKey(std::int64_t utcMs);

  std::unique_ptr<SqliteConnection> db_;
  std::unique_ptr<HistoryStatements> statements_;
  std::int64_t run_ = 0;
  std::int64_t context_ = 0;
  std::int64_t lastFrameKey_ = -1;
  // log_rows and events share one sequence, so that a replay can merge them.
  std::int64_t nextEntry_ = 1;
};

}  // namespace orvex
