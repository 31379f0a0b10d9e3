/*
 * Runs the history database on a worker thread of its own and feeds it from the GUI thread. The
 * GUI side pushes items and posts tasks under one mutex. The worker waits on a condition variable,
 * swaps out the whole queue and task list, writes the items in one transaction, runs the tasks,
 * and between rounds deletes old data in small steps. Results and failures return to the Recorder
 * through queued calls. The counters handedOver_ and done_ let waitUntilWritten tell when a
 * caller's items are through; nothing is written until start() launches the thread.
 */
#include "recorder/recorder.h"

#include "recorder/history_database.h"
#include "sqlite_connection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvex {

namespace {

using Clock = std::chrono::steady_clock;

// Items written in one transaction at most, so that a long backlog still
// commits as it goes.
constexpr std::size_t kLargestBatch = 16384;
// Rows deleted by one retention step, between two batches.
constexpr int kRetentionStep = 5000;

}  // namespace

struct Recorder::Worker {
  using Task = std::function<void(HistoryDatabase&)>;

  Worker(Recorder& owner, RecorderOptions options) : owner_(&owner), options_(std::move(options)) {
    if (!options_.utcNow) options_.utcNow = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Room for a full batch on both sides of the swap: handing over never
    // reallocates below that.
    queue_.reserve(kLargestBatch);
  }

  ~Worker() { stop(false); }

  void start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { run(); });
  }

  void stop(bool clean) {
    {
      std::lock_guard lock(mutex_);
      // Only the first stop decides the clean flag, so closeCleanly() followed by the destructor's
      // stop(false) still closes the run cleanly.
      if (stopping_) {
      } else {
        stopping_ = true;
        closeClean_ = clean;
      }
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void push(RecorderItem&& item) {
    bool wake;
    {
      std::lock_guard lock(mutex_);
      // Items pushed after a stop are neither queued nor counted, so waitUntilWritten never waits
      // for them.
      if (stopping_) return;
      queue_.push_back(std::move(item));
      ++handedOver_;
      // The first item starts the commit interval; a full batch ends it.
      wake = queue_.size() == 1 || queue_.size() == kLargestBatch;
    }
    if (wake) wake_.notify_one();
  }

  void post(Task task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  void waitUntilWritten() {
    std::unique_lock lock(mutex_);
    // Only items handed over so far count: with 10 handed over and 7 written, this waits for done_
    // to reach 10 even if more arrive meanwhile.
    const std::uint64_t target = handedOver_;
    // Wakes the worker so that its gather wait re-checks waitTarget() and commits at once for this
    // waiter.
    wake_.notify_one();
    written_.wait(lock, [&] { return done_ >= target || finished_; });
  }

  // Runs `call` on the GUI thread, unless the recorder is gone by then.
  template <typename Call>
  void toOwner(Call call) {
    // owner_ is a QPointer, so a call still queued after the Recorder is destroyed does nothing;
    // the queued connection runs it on the Recorder's thread.
    QMetaObject::invokeMethod(
        owner_,
        [owner = owner_, call = std::move(call)]() mutable {
          if (owner) call(*owner);
        },
        Qt::QueuedConnection);
  }

  void run() {
    openDatabase();
    auto nextRetention = Clock::now();
    std::vector<RecorderItem> batch;
    batch.reserve(kLargestBatch);
    std::vector<Task> tasks;
    for (;;) {
      bool stopping;
      {
        std::unique_lock lock(mutex_);
        // The retention deadline bounds the wait only while a database is open and keepDays is
        // positive; otherwise the worker sleeps until items, tasks or a stop arrive.
        const bool retentionDue = db_ && options_.keepDays > 0;
        auto ready = [&] { return stopping_ || !queue_.empty() || !tasks_.empty(); };
        if (retentionDue) {
          wake_.wait_until(lock, nextRetention, ready);
        } else {
          wake_.wait(lock, ready);
        }
        // Gather what comes within the commit interval into one transaction.
        if (!queue_.empty() && !stopping_ && tasks_.empty()) {
          // Example: with commitIntervalMs 250, an item pushed at t=0 wakes the worker, which
          // collects further items until t=250 ms. A stop, a task, a batch of 16384 or a
          // registered waiter ends that wait sooner.
          const auto until = Clock::now() + std::chrono::milliseconds(options_.commitIntervalMs);
          wake_.wait_until(lock, until, [&] {
            return stopping_ || !tasks_.empty() || queue_.size() >= kLargestBatch ||
                   done_ < waitTarget();
          });
        }
        // The queue receives the empty, already reserved vector, so push does not reallocate; the
        // lock is released before any disk work.
        batch.swap(queue_);
        tasks.swap(tasks_);
        stopping = stopping_;
      }
      writeBatch(batch);
      batch.clear();
      for (Task& task : tasks) runTask(task);
      tasks.clear();
      if (db_ && options_.keepDays > 0 && Clock::now() >= nextRetention && !stopping) {
        // When rows were deleted, the next step follows at once, so a large backlog goes in steps
        // of 5000 rows with item batches written between them.
        nextRetention =
            retentionStep()
                ? Clock::now()
                : Clock::now() + std::chrono::milliseconds(options_.retentionIntervalMs);
      }
      // The loop ends only when nothing arrived during this round, so work queued before the stop
      // is still handled.
      if (stopping) {
        std::lock_guard lock(mutex_);
        if (queue_.empty() && tasks_.empty()) break;
      }
    }
    closeDatabase();
    std::lock_guard lock(mutex_);
    finished_ = true;
    written_.notify_all();
  }

  // Someone waits in waitUntilWritten(): no reason to wait for more items.
  std::uint64_t waitTarget() const { return waiters_ ? handedOver_ : 0; }

  void openDatabase() {
    RecorderStart start;
    const QString path = options_.databasePath;
    lock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    // The lock file lives in the database's folder, so the folder is created first; tryLock(0)
    // fails at once instead of waiting for another instance.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!lock_->tryLock(0)) {
      start.failure = lock_->error() == QLockFile::LockFailedError
                          ? QStringLiteral(
                                "The history database %1 is locked by another instance "
                                "of the client.")
                                .arg(QDir::toNativeSeparators(path))
                          : QStringLiteral("The history database %1 cannot be locked.")
                                .arg(QDir::toNativeSeparators(path));
      lock_.reset();
    } else {
      try {
        HistoryDatabase::Opened opened = HistoryDatabase::Open(path);
        db_ = std::move(opened.db);
        start.setAsideAs = opened.setAsideAs;
        start.setAsideReason = opened.setAsideReason;
        // A failure in beginRun or uncleanRunBefore also drops the opened database, so the owner
        // sees a failure and no run.
        start.runId = db_->beginRun(options_.utcNow(), options_.program);
        start.unclean = db_->uncleanRunBefore(start.runId);
      } catch (const HistoryError& error) {
        start.failure = error.text();
        db_.reset();
      } catch (const SqliteError& error) {
        start.failure = QStringLiteral("The history database %1 cannot be used: %2.")
                            .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what()));
        db_.reset();
      }
    }
    if (!db_) failedFlag_ = true;
    toOwner([start](Recorder& owner) { owner.onStarted(start); });
  }

  void writeBatch(const std::vector<RecorderItem>& batch) {
    if (!batch.empty() && db_) {
      try {
        db_->write(batch);
      } catch (const SqliteError& error) {
        fail(error);
      }
    }
    std::lock_guard lock(mutex_);
    // done_ grows even when the write failed or no database is open, so waiters are released and
    // the items are dropped.
    done_ += batch.size();
    written_.notify_all();
  }

  void runTask(Task& task) {
    // Without a database the task is dropped, so requestReplay and readFrames then never answer.
    if (!db_) return;
    try {
      task(*db_);
    } catch (const SqliteError& error) {
      fail(error);
    }
  }

  // True when there is more to delete.
  bool retentionStep() {
    // The int64 product keeps keepDays above 24 from overflowing int. For example, 400 days gives
    // a cutoff 34,560,000,000 ms before now.
    const std::int64_t cutoff =
        options_.utcNow() - std::int64_t{options_.keepDays} * 24 * 3600 * 1000;
    try {
      return db_->deleteOlderThan(cutoff, kRetentionStep) > 0;
    } catch (const SqliteError& error) {
      fail(error);
      return false;
    }
  }

  void fail(const SqliteError& error) {
    const QString text =
        QStringLiteral("The history database %1 cannot be written: %2.")
            .arg(QDir::toNativeSeparators(options_.databasePath), QString::fromUtf8(error.what()));
    // Dropping the database and the lock ends recording: later batches are only counted and tasks
    // are skipped.
    db_.reset();
    lock_.reset();
    failedFlag_ = true;
    toOwner([text](Recorder& owner) { owner.onFailed(text); });
  }

  void closeDatabase() {
    // Only a clean close ends the run and checkpoints; after stop(false) the run stays marked as
    // not closed normally.
    if (db_ && closeClean_) {
      try {
        db_->endRunCleanly(db_->currentRun(), options_.utcNow());
        db_->checkpoint();
      } catch (const SqliteError&) {
        // The run stays marked as not closed normally; nothing is lost.
      }
    }
    db_.reset();
    lock_.reset();
  }

  QPointer<Recorder> owner_;
  RecorderOptions options_;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::vector<RecorderItem> queue_;
  std::vector<Task> tasks_;
  std::uint64_t handedOver_ = 0;
  std::uint64_t done_ = 0;
  int waiters_ = 0;
  bool stopping_ = false;
  bool closeClean_ = false;
  bool finished_ = false;

  // The worker's own.
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<HistoryDatabase> db_;
  bool failedFlag_ = false;
};

Recorder::Recorder(RecorderOptions options, QObject* parent)
    : QObject(parent), worker_(std::make_unique<Worker>(*this, std::move(options))) {}

Recorder::~Recorder() { worker_->stop(false); }

void Recorder::start() { worker_->start(); }

void Recorder::record(RecorderItem item) {
  // failed_ changes only when the queued start or failure call arrives, so items pushed before
  // then reach the worker and are dropped there.
  if (failed_) return;
  worker_->push(std::move(item));
}

void Recorder::requestReplay(std::int64_t runId) {
  Worker* worker = worker_.get();
  worker_->post([worker, runId](HistoryDatabase& db) {
    auto replay = std::make_shared<LogReplay>(db.replayOf(runId));
    worker->toOwner([replay](Recorder& owner) { Q_EMIT owner.replayReady(replay); });
  });
}

void Recorder::readFrames(std::int64_t fromUtcMs, std::int64_t toUtcMs, FrameDigest digest) {
  Worker* worker = worker_.get();
  worker_->post([worker, fromUtcMs, toUtcMs, digest = std::move(digest)](HistoryDatabase& db) {
    // The digest runs on the worker; only the function it returns crosses to the GUI thread, and
    // an empty one is skipped.
    std::function<void()> done = digest(db.framesBetween(fromUtcMs, toUtcMs));
    worker->toOwner([done = std::move(done)](Recorder&) {
      if (done) done();
    });
  });
}

void Recorder::resolveUnclean(std::int64_t runId, bool restored) {
  worker_->post([runId, restored](HistoryDatabase& db) { db.resolveUnclean(runId, restored); });
}

void Recorder::closeCleanly() { worker_->stop(true); }

void Recorder::waitUntilWritten() {
  {
    // Registering as a waiter first makes the worker end its gather wait and commit at once
    // instead of waiting out the commit interval.
    std::lock_guard lock(worker_->mutex_);
    ++worker_->waiters_;
  }
  worker_->waitUntilWritten();
  std::lock_guard lock(worker_->mutex_);
  --worker_->waiters_;
}

void Recorder::onStarted(const RecorderStart& start) {
  if (!start.failure.isEmpty()) failed_ = true;
  Q_EMIT started(start);
}

void Recorder::onFailed(const QString& text) {
  // failed() is emitted at most once, and not at all when the start already failed.
  if (failed_) return;
  failed_ = true;
  Q_EMIT failed(text);
}

}  // namespace orvex
