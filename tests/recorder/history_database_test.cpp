/*
 * Tests HistoryDatabase, the SQLite store of recorded frames, log rows and events. It works
 * through the store's own calls and, with test::PlainConnection, by querying the file directly. A
 * run starts with beginRun and items arrive through write. A later run finds a run that never
 * reached endRunCleanly with uncleanRunBefore, answers it with resolveUnclean and replays it with
 * replayOf. Other tests cover the schema version and WAL mode, refusing a newer schema, retention
 * through deleteOlderThan, and what Open does with a torn WAL, a damaged file, or a folder it
 * cannot create.
 */
#include "history_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvex {
namespace {

using test::FrameAt;
using test::HistoryFolder;
using test::PlainConnection;
using test::RowAt;

// One day in milliseconds, the unit of every time in these tests.
constexpr std::int64_t kDay = 24LL * 3600 * 1000;
constexpr std::int64_t kT0 = 1'767'225'600'000;  // 2026-01-01 00:00 UTC

// For files expected to be new or sound: a set-aside file fails the calling test with its reason.
// Only the database is returned; the rest of the Open result is dropped.
std::unique_ptr<HistoryDatabase> OpenNew(const QString& path) {
  auto opened = HistoryDatabase::Open(path);
  EXPECT_TRUE(opened.setAsideAs.isEmpty()) << opened.setAsideReason.toStdString();
  return std::move(opened.db);
}

// Contexts that differ only in their first field, so a test can tell which one a frame was stored
// with.
FrameContext Context(const QString& offset1) {
  return {offset1,
          QStringLiteral("0"),
          QStringLiteral("de_DE"),
          QStringLiteral(","),
          QStringLiteral("-"),
          QStringLiteral("+")};
}

// The nested folder does not exist yet, so Open must create it. The inner scope closes the
// database before the plain connection reads the file.
TEST(HistoryDatabase, ANewFileCarriesItsSchemaVersionAndIsInWalMode) {
  HistoryFolder folder;
  const QString path = folder.path(QStringLiteral("new/folder/history.sqlite3"));
  {
    auto db = OpenNew(path);
    db->beginRun(kT0, QStringLiteral("test"));
  }
  PlainConnection plain(path);
  EXPECT_EQ(plain.number("PRAGMA user_version"), HistoryDatabase::kSchemaVersion);
  EXPECT_EQ(plain.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(plain.number("SELECT count(*) FROM runs"), 1);
}

TEST(HistoryDatabase, AFileOfANewerSchemaIsLeftAsItIs) {
  HistoryFolder folder;
  const QString path = folder.path();
  { auto db = OpenNew(path); }
  {
    PlainConnection plain(path);
    // A user_version above the current schema imitates a file written by a newer client.
    plain.text("PRAGMA user_version = 7");
  }
  // The bytes are captured to prove that the refused Open did not change the file.
  const QByteArray before = [&] {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }();
  try {
    HistoryDatabase::Open(path);
    FAIL() << "a newer schema was opened";
  } catch (const HistoryError& error) {
    EXPECT_TRUE(error.text().contains(QStringLiteral("newer version of the client")))
        << error.what();
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

TEST(HistoryDatabase, AnEmptyFileOfVersionZeroIsBroughtUpToDate) {
  HistoryFolder folder;
  const QString path = folder.path();
  {
    PlainConnection plain(path);  // cannot create: make it first
  }
  // A zero-length file reads as schema version 0, and Open must bring it up to date rather than
  // set it aside.
  QFile(path).open(QIODevice::WriteOnly);
  auto db = OpenNew(path);
  db->beginRun(kT0, QStringLiteral("test"));
  db->write(std::vector<RecorderItem>{FrameAt(kT0, 1)});
  EXPECT_EQ(db->framesBetween(kT0, kT0 + 1).size(), 1u);
}

// Frames keep their receive time exactly and their order, also when several
// arrive in the same millisecond and when the clock goes back.
TEST(HistoryDatabase, FramesKeepTheirTimesAndOrder) {
  HistoryFolder folder;
  auto db = OpenNew(folder.path());
  db->beginRun(kT0, QStringLiteral("test"));
  std::vector<RecorderItem> items;
  items.push_back(Context(QStringLiteral("1,5")));
  // Frames come back ordered by receive time, with write order breaking ties. Seed 5 is written
  // after seed 4 but stamped a second earlier, so it returns before it.
  const std::vector<std::pair<std::int64_t, std::uint8_t>> received = {
      {kT0 + 1000, 1}, {kT0 + 1000, 2}, {kT0 + 1000, 3},
      {kT0 + 2000, 4}, {kT0 + 1000, 5},  // the clock was set back by a second
      {kT0 + 3000, 6}};
  // The flags carry the seed in the low byte, so the fourth result (seed 5) must show 0x200 | 5 =
  // 0x205.
  for (const auto& [utcMs, seed] : received) items.push_back(FrameAt(utcMs, seed, 0x200 | seed));
  items.push_back(Context(QStringLiteral("-2")));
  items.push_back(FrameAt(kT0 + 4000, 7));
  db->write(items);

  const auto frames = db->framesBetween(kT0, kT0 + 5000);
  ASSERT_EQ(frames.size(), 7u);
  const std::vector<std::uint8_t> seedsInOrder = {1, 2, 3, 5, 4, 6, 7};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].frame.bytes, FrameAt(0, seedsInOrder[i]).bytes);
  }
  EXPECT_EQ(frames[3].frame.receivedUtcMs, kT0 + 1000);
  EXPECT_EQ(frames[3].frame.flags, 0x205);
  // Each frame keeps the context written before it: the first six get the first context, and the
  // last frame gets the second.
  EXPECT_EQ(frames[0].context, Context(QStringLiteral("1,5")));
  EXPECT_EQ(frames[6].context, Context(QStringLiteral("-2")));
}

TEST(HistoryDatabase, TheRunBeforeThatDidNotCloseIsFoundWithItsRows) {
  HistoryFolder folder;
  const QString path = folder.path();
  {
    auto db = OpenNew(path);
    // The first run ends cleanly and the second does not. The third run must find the second one,
    // with its three rows and the ticks of its first and last rows.
    const auto first = db->beginRun(kT0, QStringLiteral("test"));
    db->write(std::vector<RecorderItem>{RowAt(kT0 + 2000, 1, QStringLiteral("a")),
                                        RowAt(kT0 + 4000, 2, QStringLiteral("b"))});
    db->endRunCleanly(first, kT0 + 5000);
    db->beginRun(kT0 + 10000, QStringLiteral("test"));
    db->write(std::vector<RecorderItem>{RowAt(kT0 + 12000, 1, QStringLiteral("c")),
                                        RowAt(kT0 + 14000, 2, QStringLiteral("d")),
                                        RowAt(kT0 + 16000, 3, QStringLiteral("e"))});
    // No clean end: the program died here.
  }
  auto db = OpenNew(path);
  const auto third = db->beginRun(kT0 + 20000, QStringLiteral("test"));
  const auto unclean = db->uncleanRunBefore(third);
  ASSERT_TRUE(unclean);
  // Expects run ids to grow by one for each beginRun.
  EXPECT_EQ(unclean->runId, third - 1);
  EXPECT_EQ(unclean->rows, 3);
  EXPECT_EQ(unclean->firstTickUtcMs, kT0 + 12000);
  EXPECT_EQ(unclean->lastTickUtcMs, kT0 + 16000);
}

TEST(HistoryDatabase, AnsweredOrCleanOrEmptyRunsAreNotOffered) {
  struct Row {
    const char* name;
    bool clean;
    bool rows;
    bool answered;
  };
  // Each row changes one condition of the unclean case: a clean end, no rows, or an earlier
  // answer. Each of these alone keeps the run from being offered.
  const Row rows[] = {
      {"closed normally", true, true, false},
      {"no rows", false, false, false},
      {"answered", false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh folder per row keeps each case from seeing the runs of another.
    HistoryFolder folder;
    auto db = OpenNew(folder.path());
    const auto first = db->beginRun(kT0, QStringLiteral("test"));
    if (row.rows) db->write(std::vector<RecorderItem>{RowAt(kT0, 1, QStringLiteral("a"))});
    if (row.clean) db->endRunCleanly(first, kT0 + 1);
    const auto second = db->beginRun(kT0 + 2, QStringLiteral("test"));
    if (row.answered) db->resolveUnclean(first, false);
    EXPECT_FALSE(db->uncleanRunBefore(second));
  }
}

// Turns a replay into short texts. Ticks show cells 0 and 10, so every tick row must have at least
// eleven cells.
std::vector<QString> Describe(const LogReplay& replay) {
  std::vector<QString> steps;
  for (const auto& step : replay.steps) {
    switch (step.kind) {
      case LogReplay::Step::Kind::Tick: {
        const auto cells = replay.cellTexts(step);
        steps.push_back(QStringLiteral("tick ") + cells[0] + QLatin1Char(' ') + cells[10]);
        break;
      }
      case LogReplay::Step::Kind::Clear:
        steps.push_back(QStringLiteral("clear"));
        break;
      case LogReplay::Step::Kind::Open:
        steps.push_back(QStringLiteral("open ") + step.fileName);
        break;
    }
  }
  return steps;
}

RecordedEvent Event(std::int64_t utcMs, RecordedEventKind kind, const QString& detail = {}) {
  return {utcMs, kind, detail};
}

// A restored log is taken over by the run that restored it: when that run dies
// too, its replay starts with the earlier run's changes.
TEST(HistoryDatabase, AReplayFollowsTheTableChangesOfTheRunsThatTookOverEachOther) {
  HistoryFolder folder;
  const QString path = folder.path();
  {
    auto db = OpenNew(path);
    db->beginRun(kT0, QStringLiteral("test"));
    // In the replay below, LinkDown and LogSaved leave no step, LogCleared becomes a clear, and
    // LogOpened becomes an open with its file name.
    db->write(std::vector<RecorderItem>{
        RowAt(kT0 + 1, 1, QStringLiteral("a")), Event(kT0 + 2, RecordedEventKind::LinkDown),
        Event(kT0 + 2, RecordedEventKind::LogCleared), RowAt(kT0 + 3, 1, QStringLiteral("b")),
        Event(kT0 + 4, RecordedEventKind::LogSaved, QStringLiteral("/tmp/x.log")),
        Event(kT0 + 5, RecordedEventKind::LogOpened, QStringLiteral("/tmp/y.log"))});
  }
  {
    auto db = OpenNew(path);
    const auto second = db->beginRun(kT0 + 10, QStringLiteral("test"));
    const auto unclean = db->uncleanRunBefore(second);
    ASSERT_TRUE(unclean);
    // Answering true takes the first run's log over into the second run, which then also ends
    // without a clean close.
    db->resolveUnclean(unclean->runId, true);
    db->write(std::vector<RecorderItem>{RowAt(kT0 + 11, 2, QStringLiteral("c"))});
  }
  auto db = OpenNew(path);
  const auto third = db->beginRun(kT0 + 20, QStringLiteral("test"));
  const auto unclean = db->uncleanRunBefore(third);
  ASSERT_TRUE(unclean);
  // The counts span both runs: two rows from the first and one from the second. The first tick
  // comes from the first run and the last tick from the second.
  EXPECT_EQ(unclean->rows, 3);
  EXPECT_EQ(unclean->firstTickUtcMs, kT0 + 1);
  EXPECT_EQ(unclean->lastTickUtcMs, kT0 + 11);
  EXPECT_EQ(Describe(db->replayOf(unclean->runId)),
            (std::vector<QString>{QStringLiteral("tick a0 a10"), QStringLiteral("clear"),
                                  QStringLiteral("tick b0 b10"), QStringLiteral("open /tmp/y.log"),
                                  QStringLiteral("tick c0 c10")}));
}

// A byte order mark, non-Latin and astral characters, an empty cell, a comma and a tab must all
// come back unchanged.
TEST(HistoryDatabase, CellTextsComeBackExactly) {
  HistoryFolder folder;
  auto db = OpenNew(folder.path());
  db->beginRun(kT0, QStringLiteral("test"));
  RecordedLogRow row = RowAt(kT0, 1, QStringLiteral("x"));
  row.cells[0] = QStringLiteral("\uFEFF12.05.2026");
  row.cells[2] = QStringLiteral("12,7 \u00B0C \u4E2D \U0001F600");
  row.cells[3] = QString();
  row.cells[4] = QStringLiteral("a,b\tc");
  db->write(std::vector<RecorderItem>{row});
  const auto replay = db->replayOf(db->currentRun());
  ASSERT_EQ(replay.steps.size(), 1u);
  EXPECT_EQ(replay.cellTexts(replay.steps[0]), row.cells);
}

TEST(HistoryDatabase, RetentionDeletesWhatIsOlderAndKeepsTheRest) {
  HistoryFolder folder;
  const QString path = folder.path();
  auto db = OpenNew(path);
  db->beginRun(kT0 - 500 * kDay, QStringLiteral("old"));
  std::vector<RecorderItem> items;
  // Days 500 and 401 fall before the 400-day cutoff, and days 399 and 1 after it, so two of each
  // kind of item must survive.
  for (int day : {500, 401, 399, 1}) {
    const std::int64_t t = kT0 - day * kDay;
    items.push_back(FrameAt(t, 1));
    items.push_back(RowAt(t, 1, QStringLiteral("r")));
    items.push_back(Event(t, RecordedEventKind::LinkUp));
  }
  db->write(items);
  const std::int64_t cutoff = kT0 - 400 * kDay;
  // In small steps, as the recorder runs it between batches.
  int steps = 0;
  while (db->deleteOlderThan(cutoff, 1) > 0) ++steps;
  // With a step of 1, a single call must not delete everything: at least two calls delete
  // something before a call returns zero.
  EXPECT_GE(steps, 2);
  PlainConnection plain(path);
  EXPECT_EQ(plain.number("SELECT count(*) FROM frames"), 2);
  EXPECT_EQ(plain.number("SELECT count(*) FROM log_rows"), 2);
  EXPECT_EQ(plain.number("SELECT count(*) FROM events"), 2);
  EXPECT_EQ(plain.number("SELECT min(tick_ms) FROM log_rows"), kT0 - 399 * kDay);
  EXPECT_EQ(plain.number("SELECT count(*) FROM runs"), 1);  // the current run stays
}

// --- files that cannot be read -------------------------------------------

// A database with committed frames, closed as a crash leaves it: the WAL still
// there. Returns the paths of a copy taken while it was open.
void WriteAndCopyWhileOpen(const QString& path, const QString& copy, int batches) {
  auto db = OpenNew(path);
  db->beginRun(kT0, QStringLiteral("test"));
  for (int batch = 0; batch < batches; ++batch) {
    std::vector<RecorderItem> items;
    // Each batch holds 100 frames at distinct times, so batch b covers kT0 + 100b to kT0 + 100b +
    // 99.
    for (int i = 0; i < 100; ++i) items.push_back(FrameAt(kT0 + batch * 100 + i, 9));
    db->write(items);
  }
  // The database is still open while the copy is taken, so the WAL file is copied beside the main
  // file.
  for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
    QFile::remove(copy + suffix);
    ASSERT_TRUE(QFile::copy(path + suffix, copy + suffix));
  }
}

// An ASSERT failure here returns from this helper only; the calling test goes on.
void Truncate(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.resize(size));
}

// What a power cut leaves: the last transaction half in the WAL. SQLite keeps
// every transaction committed before it; the database is kept.
TEST(HistoryDatabase, ATornWalLosesOnlyTheTransactionItTore) {
  HistoryFolder folder;
  const QString copy = folder.path(QStringLiteral("copy.sqlite3"));
  WriteAndCopyWhileOpen(folder.path(), copy, 5);
  const qint64 walSize = QFileInfo(copy + QStringLiteral("-wal")).size();
  ASSERT_GT(walSize, 4096);
  // Cutting the WAL's last 1000 bytes must cost only the last batch, leaving the first four
  // batches, 400 frames.
  Truncate(copy + QStringLiteral("-wal"), walSize - 1000);

  auto opened = HistoryDatabase::Open(copy);
  EXPECT_TRUE(opened.setAsideAs.isEmpty());
  // The range covers all five batches (kT0 to kT0 + 499), so the count shows only what survived.
  const auto frames = opened.db->framesBetween(kT0, kT0 + 1000);
  EXPECT_EQ(frames.size(), 400u);  // the four batches before the torn one
}

// Three kinds of damage: random bytes, a file cut in half after a checkpoint, and one overwritten
// block. In each case Open must not throw, must move the damaged file aside unchanged with a
// reason, and must return a working new database.
TEST(HistoryDatabase, ADamagedFileIsSetAsideAndANewOneStarted) {
  struct Row {
    const char* name;
    void (*damage)(const QString& path);
  };
  const Row rows[] = {
      {"garbage",
       [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         QByteArray bytes(64 * 1024, '\0');
         // A fixed seed makes the garbage the same on every run.
         QRandomGenerator generator(7);
         for (auto& byte : bytes) byte = static_cast<char>(generator.generate());
         file.write(bytes);
       }},
      {"truncated",
       [](const QString& path) {
         {
           auto db = OpenNew(path);
           db->beginRun(kT0, QStringLiteral("test"));
           std::vector<RecorderItem> items;
           for (int i = 0; i < 20000; ++i) items.push_back(FrameAt(kT0 + i, 3));
           db->write(items);
           // The checkpoint moves the frames into the main file, so damage to that file reaches
           // stored data.
           db->checkpoint();
         }
         Truncate(path, QFileInfo(path).size() / 2);
       }},
      {"a page overwritten",
       [](const QString& path) {
         {
           auto db = OpenNew(path);
           db->beginRun(kT0, QStringLiteral("test"));
           std::vector<RecorderItem> items;
           for (int i = 0; i < 20000; ++i) items.push_back(FrameAt(kT0 + i, 3));
           db->write(items);
           db->checkpoint();
         }
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // Overwrites one 4096-byte block at offset 40 * 4096 with a constant byte.
         file.seek(40 * 4096);
         file.write(QByteArray(4096, '\x5A'));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HistoryFolder folder;
    const QString path = folder.path();
    row.damage(path);
    // Captured before Open so the set-aside file can be compared byte for byte.
    const QByteArray damaged = [&] {
      QFile file(path);
      file.open(QIODevice::ReadOnly);
      return file.readAll();
    }();

    HistoryDatabase::Opened opened;
    // Damage is handled by setting the file aside, not by an exception.
    ASSERT_NO_THROW(opened = HistoryDatabase::Open(path));
    ASSERT_FALSE(opened.setAsideAs.isEmpty());
    EXPECT_FALSE(opened.setAsideReason.isEmpty());
    QFile aside(opened.setAsideAs);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    // The new database works.
    opened.db->beginRun(kT0, QStringLiteral("test"));
    opened.db->write(std::vector<RecorderItem>{FrameAt(kT0, 1)});
    EXPECT_EQ(opened.db->framesBetween(kT0, kT0 + 1).size(), 1u);
  }
}

// A plain file sits where the folder should be, so creating the folder fails and Open throws
// HistoryError instead of setting anything aside.
TEST(HistoryDatabase, AFolderThatCannotBeCreatedIsReported) {
  HistoryFolder folder;
  QFile blocker(folder.path(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_THROW(HistoryDatabase::Open(folder.path(QStringLiteral("file/history.sqlite3"))),
               HistoryError);
}

}  // namespace
}  // namespace orvex
