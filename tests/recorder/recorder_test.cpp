/*
 * Tests drive a Recorder against a database in a temporary folder. Each one starts it through
 * Start, which waits for the started report, hands it frames and log rows, and then checks the
 * outcome in one of two ways: through a PlainConnection that reads the file directly, or through
 * the recorder's own signals. Writing happens away from the test thread, so checks either poll
 * with QTest::qWaitFor or call waitUntilWritten before looking. A run left open shows up as
 * start.unclean at the next start, whether the recorder was dropped without closeCleanly or its
 * process was killed.
 */
#include "recorder/recorder.h"
#include "history_fixture.h"
#include "log/small_disk.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvex {
namespace {

using test::FrameAt;
using test::HistoryFolder;
using test::PlainConnection;
using test::RowAt;

// Base time of every record; millisecond offsets from it give each frame and row a distinct,
// ordered time.
constexpr std::int64_t kT0 = 1'767'225'600'000;

RecorderOptions OptionsFor(const QString& path) {
  RecorderOptions options;
  options.databasePath = path;
  options.program = QStringLiteral("test");
  // A short commit interval lets committed data reach other readers quickly; the tests still allow
  // up to 10 s for it.
  options.commitIntervalMs = 20;
  return options;
}

// Starts the recorder and waits for its report.
RecorderStart Start(Recorder& recorder) {
  // Filled by the started signal, which is connected before start() so that the report cannot go
  // out before anyone listens.
  std::optional<RecorderStart> start;
  QObject::connect(&recorder, &Recorder::started, [&](const RecorderStart& s) { start = s; });
  recorder.start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return start.has_value(); }, 10000));
  // On a timeout the EXPECT above records the failure, and a default RecorderStart is returned so
  // that the caller still has a value.
  return start.value_or(RecorderStart{});
}

TEST(Recorder, CommitsWhatItIsHandedWithoutBeingAsked) {
  HistoryFolder folder;
  Recorder recorder(OptionsFor(folder.path()));
  const RecorderStart start = Start(recorder);
  ASSERT_TRUE(start.failure.isEmpty()) << start.failure.toStdString();
  EXPECT_FALSE(start.unclean);
  for (int i = 0; i < 5; ++i) recorder.record(FrameAt(kT0 + i, 1));
  recorder.record(RowAt(kT0, 1, QStringLiteral("a")));
  // Another reader sees them once they are committed, with nobody waiting for it.
  PlainConnection plain(folder.path());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return plain.number("SELECT count(*) FROM frames") == 5 &&
               plain.number("SELECT count(*) FROM log_rows") == 1;
      },
      10000));
}

// The frames of a span are read and digested on the worker, not on the GUI
// thread; what the digest leaves comes back on the GUI thread.
TEST(Recorder, ReadsFramesOfASpanOnItsWorker) {
  HistoryFolder folder;
  Recorder recorder(OptionsFor(folder.path()));
  ASSERT_TRUE(Start(recorder).failure.isEmpty());
  // Ten frames at kT0, kT0 + 1000, ..., kT0 + 9000.
  for (int i = 0; i < 10; ++i) recorder.record(FrameAt(kT0 + i * 1000, 1));
  recorder.waitUntilWritten();

  const Qt::HANDLE gui = QThread::currentThreadId();
  Qt::HANDLE digestedOn = nullptr;
  std::vector<std::int64_t> times;
  bool back = false;
  // The span kT0 + 2000 to kT0 + 5000 must yield 2000, 3000 and 4000 (the first bound included,
  // the last excluded), as the check below expects.
  recorder.readFrames(
      kT0 + 2000, kT0 + 5000, [&](std::vector<HistoryDatabase::StoredFrame> frames) {
        digestedOn = QThread::currentThreadId();
        for (const auto& stored : frames) {
          times.push_back(stored.frame.receivedUtcMs);
        }
        // The returned closure runs later; it only records whether it ran on the GUI thread, and
        // the test waits on that flag.
        return std::function<void()>([&] { back = QThread::currentThreadId() == gui; });
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return back; }, 10000));
  EXPECT_NE(digestedOn, gui);
  EXPECT_EQ(times, (std::vector<std::int64_t>{kT0 + 2000, kT0 + 3000, kT0 + 4000}));
}

TEST(Recorder, ARunNotClosedNormallyIsOfferedAtTheNextStart) {
  // The same steps are run twice, and only the run without closeCleanly must be reported as
  // unclean.
  for (const bool closedNormally : {false, true}) {
    SCOPED_TRACE(closedNormally);
    HistoryFolder folder;
    {
      Recorder recorder(OptionsFor(folder.path()));
      ASSERT_TRUE(Start(recorder).failure.isEmpty());
      recorder.record(RowAt(kT0 + 2000, 1, QStringLiteral("a")));
      recorder.record(RowAt(kT0 + 4000, 2, QStringLiteral("b")));
      if (closedNormally) recorder.closeCleanly();
    }
    Recorder next(OptionsFor(folder.path()));
    const RecorderStart start = Start(next);
    ASSERT_TRUE(start.failure.isEmpty());
    EXPECT_EQ(start.unclean.has_value(), !closedNormally);
    if (!start.unclean) continue;
    // Two rows were recorded, the last at kT0 + 4000.
    EXPECT_EQ(start.unclean->rows, 2);
    EXPECT_EQ(start.unclean->lastTickUtcMs, kT0 + 4000);

    std::shared_ptr<const LogReplay> replay;
    QObject::connect(&next, &Recorder::replayReady,
                     [&](std::shared_ptr<const LogReplay> r) { replay = std::move(r); });
    next.requestReplay(start.unclean->runId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay != nullptr; }, 10000));
    ASSERT_EQ(replay->steps.size(), 2u);
    // The second row was made with the mark "b", so by RowAt its column 10 holds "b10".
    EXPECT_EQ(replay->cellTexts(replay->steps[1])[10], QStringLiteral("b10"));
  }
}

TEST(Recorder, ASecondInstanceLeavesTheFirstOnesDatabaseAlone) {
  HistoryFolder folder;
  Recorder first(OptionsFor(folder.path()));
  ASSERT_TRUE(Start(first).failure.isEmpty());
  first.record(FrameAt(kT0, 1));
  first.waitUntilWritten();

  Recorder second(OptionsFor(folder.path()));
  const RecorderStart start = Start(second);
  // The second instance must refuse with this message rather than share the file.
  EXPECT_TRUE(start.failure.contains(QStringLiteral("locked by another instance of the client")))
      << start.failure.toStdString();
  EXPECT_TRUE(second.hasFailed());
  second.record(FrameAt(kT0 + 1, 2));  // dropped, not written
  second.waitUntilWritten();

  first.record(FrameAt(kT0 + 2, 3));
  first.waitUntilWritten();
  PlainConnection plain(folder.path());
  // Only the first instance's frames, seeds 1 and 3, are stored, under a single run.
  EXPECT_EQ(plain.number("SELECT count(*) FROM frames"), 2);
  EXPECT_EQ(plain.number("SELECT count(*) FROM runs"), 1);
}

TEST(Recorder, AFullDiskIsReportedOnceAndRecordingStops) {
  test::SmallDisk disk(4 * 1024 * 1024);
  Recorder recorder(OptionsFor(disk.path(QStringLiteral("history.sqlite3"))));
  QSignalSpy failures(&recorder, &Recorder::failed);
  ASSERT_TRUE(Start(recorder).failure.isEmpty());
  recorder.record(FrameAt(kT0, 1));
  recorder.waitUntilWritten();
  // No free space is left, so the following batches must eventually fail to be written.
  ASSERT_TRUE(disk.leaveFree(0));
  // Up to 50 batches of 2000 rows, stopping as soon as the spy holds a failure; processEvents lets
  // a queued failed signal reach it.
  for (int batch = 0; batch < 50 && failures.isEmpty(); ++batch) {
    for (int i = 0; i < 2000; ++i)
      recorder.record(RowAt(kT0 + batch * 2000 + i, i, QStringLiteral("x")));
    recorder.waitUntilWritten();
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 10000));
  // A record after the failure must not raise a second report; the 50 ms wait gives a late signal
  // time to arrive.
  recorder.record(FrameAt(kT0 + 1, 2));
  recorder.waitUntilWritten();
  QTest::qWait(50);
  EXPECT_EQ(failures.size(), 1);
  EXPECT_TRUE(recorder.hasFailed());
  const QString text = failures.first().first().toString();
  EXPECT_TRUE(text.contains(QStringLiteral("cannot be written"))) << text.toStdString();
  disk.release();
}

// A process killed while it records: every row it had committed is offered at
// the next start, and the lock it held does not keep the next start out.
TEST(Recorder, RowsCommittedBeforeAKillAreThereAtTheNextStart) {
  HistoryFolder folder;
  QProcess child;
  // The child prints "written N" after each committed row and never exits by itself.
  child.start(QStringLiteral(ORVEX_RECORDER_CHILD), {folder.path()});
  ASSERT_TRUE(child.waitForStarted(5000));
  QByteArray output;
  int written = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        output += child.readAllStandardOutput();
        // Output is accumulated, so a line split across two reads is still counted once it is
        // whole.
        written = static_cast<int>(output.count("written "));
        return written >= 25;
      },
      20000));
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(5000));
  // Reports sent before the kill but not yet read are counted too.
  output += child.readAllStandardOutput();
  written = static_cast<int>(output.count("written "));

  Recorder recorder(OptionsFor(folder.path()));
  const RecorderStart start = Start(recorder);
  ASSERT_TRUE(start.failure.isEmpty()) << start.failure.toStdString();
  ASSERT_TRUE(start.unclean);
  // There can be more rows than reports, because a row may be committed and the child killed
  // before it prints.
  EXPECT_GE(start.unclean->rows, written);
  std::shared_ptr<const LogReplay> replay;
  QObject::connect(&recorder, &Recorder::replayReady,
                   [&](std::shared_ptr<const LogReplay> r) { replay = std::move(r); });
  recorder.requestReplay(start.unclean->runId);
  ASSERT_TRUE(QTest::qWaitFor([&] { return replay != nullptr; }, 10000));
  // Reported row N is step N - 1, with the cells "r<N>c<column>" that the child built for it.
  for (int row = 1; row <= written; ++row) {
    const auto cells = replay->cellTexts(replay->steps.at(static_cast<std::size_t>(row - 1)));
    for (std::size_t column = 0; column < cells.size(); ++column) {
      ASSERT_EQ(cells[column], QStringLiteral("r%1c%2").arg(row).arg(column));
    }
  }
}

}  // namespace
}  // namespace orvex
