// The recorder's figures, each beside a baseline measured in the same run:
//  - the GUI thread's cost of handing over one frame (p99), beside a push into
//    a plain vector and beside a synchronous SQLite insert and commit;
//  - frames per second the recorder writes, beside a plain SQLite insert loop;
//  - bytes on disk per frame for a day at one frame a second, beside a plain
//    file append of the same fields;
//  - restore of 1,000,000 log rows, beside a plain read of the same texts.
// Files go to the temporary folder (about 400 MB at the peak).

#include "../log/typical_rows.h"
#include "log/measurement_log.h"
#include "pv_day.h"
#include "recorder/history_database.h"
#include "recorder/recorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kT0 = 1'767'225'600'000;

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::size_t(p * double(values.size() - 1))];
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// This thread's processor time: on a machine shared with other work it shows
// the cost apart from the waits for a processor.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Frames of a simulated PV day, one a second, with the enable flags and parity
// a session gives them.
RecordedFrame DayFrame(const PvDay& day, std::uint64_t i) {
  RecordedFrame frame;
  frame.bytes = day.frame(i);
  // A receive time that wanders a few milliseconds around each second.
  frame.receivedUtcMs = kT0 + std::int64_t(i) * 1000 + std::int64_t((i * 7919) % 23);
  frame.flags = std::uint16_t(0x1FF | ((i % 2) ? RecordedFrame::kParityBit : 0));
  return frame;
}

FrameContext TypicalContext() {
  return {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("de_DE"),
          QStringLiteral(","), QStringLiteral("-"), QStringLiteral("+")};
}

RecorderOptions OptionsIn(const QTemporaryDir& dir) {
  RecorderOptions options;
  options.databasePath = dir.filePath(QStringLiteral("history.sqlite3"));
  options.program = QStringLiteral("bench");
  return options;
}

void StartAndWait(Recorder& recorder) {
  bool started = false;
  QObject::connect(&recorder, &Recorder::started, [&] { started = true; });
  recorder.start();
  while (!started) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// --- GUI thread cost per frame ----------------------------------------------

constexpr int kLatencyFrames = 200'000;

void BM_GuiThreadCostPerFrame(benchmark::State& state) {
  const PvDay day(8.0, 1.0);
  for (auto _ : state) {
    QTemporaryDir dir;
    Recorder recorder(OptionsIn(dir));
    StartAndWait(recorder);
    recorder.record(TypicalContext());
    std::vector<double> ns;
    ns.reserve(kLatencyFrames);
    for (int i = 0; i < kLatencyFrames; ++i) {
      const RecordedFrame frame = DayFrame(day, std::uint64_t(i));
      const auto start = Clock::now();
      recorder.record(frame);
      ns.push_back(double((Clock::now() - start).count()));
    }
    recorder.waitUntilWritten();
    state.counters["p99_us"] = Percentile(ns, 0.99) / 1000;
    state.counters["max_us"] = *std::max_element(ns.begin(), ns.end()) / 1000;
  }
}
BENCHMARK(BM_GuiThreadCostPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Baseline_PushIntoAVector(benchmark::State& state) {
  const PvDay day(8.0, 1.0);
  for (auto _ : state) {
    std::vector<RecordedFrame> frames;
    std::vector<double> ns;
    ns.reserve(kLatencyFrames);
    for (int i = 0; i < kLatencyFrames; ++i) {
      const RecordedFrame frame = DayFrame(day, std::uint64_t(i));
      const auto start = Clock::now();
      frames.push_back(frame);
      ns.push_back(double((Clock::now() - start).count()));
    }
    benchmark::DoNotOptimize(frames.data());
    state.counters["p99_us"] = Percentile(ns, 0.99) / 1000;
    state.counters["max_us"] = *std::max_element(ns.begin(), ns.end()) / 1000;
  }
}
BENCHMARK(BM_Baseline_PushIntoAVector)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the GUI thread would pay if it wrote each frame itself, durably.
void BM_Baseline_SynchronousInsertAndCommit(benchmark::State& state) {
  const PvDay day(8.0, 1.0);
  for (auto _ : state) {
    QTemporaryDir dir;
    auto db = HistoryDatabase::Open(dir.filePath(QStringLiteral("sync.sqlite3"))).db;
    db->beginRun(kT0, QStringLiteral("bench"));
    std::vector<double> ns;
    for (int i = 0; i < 2000; ++i) {
      const std::vector<RecorderItem> one{DayFrame(day, std::uint64_t(i))};
      const auto start = Clock::now();
      db->write(one);
      ns.push_back(double((Clock::now() - start).count()));
    }
    state.counters["p99_us"] = Percentile(ns, 0.99) / 1000;
    state.counters["max_us"] = *std::max_element(ns.begin(), ns.end()) / 1000;
  }
}
BENCHMARK(BM_Baseline_SynchronousInsertAndCommit)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- frames per second --------------------------------------------------------

constexpr int kThroughputFrames = 1'000'000;

void BM_RecorderFramesPerSecond(benchmark::State& state) {
  const PvDay day(0.0, 1.0);
  std::vector<RecordedFrame> frames;
  for (int i = 0; i < kThroughputFrames; ++i) frames.push_back(DayFrame(day, std::uint64_t(i)));
  for (auto _ : state) {
    QTemporaryDir dir;
    Recorder recorder(OptionsIn(dir));
    StartAndWait(recorder);
    recorder.record(TypicalContext());
    const auto start = Clock::now();
    for (const RecordedFrame& frame : frames) recorder.record(frame);
    recorder.waitUntilWritten();
    const double seconds = Seconds(Clock::now() - start);
    state.counters["frames_per_s"] = kThroughputFrames / seconds;
    state.counters["year_at_1_per_s_min"] = 365.0 * 86400 / (kThroughputFrames / seconds) / 60;
  }
}
BENCHMARK(BM_RecorderFramesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// A plain insert loop: one table of time and blob, the same transactions.
void BM_Baseline_PlainSqliteInsertLoop(benchmark::State& state) {
  const PvDay day(0.0, 1.0);
  for (auto _ : state) {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("plain.sqlite3"))).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE f(t INTEGER, raw BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO f VALUES(?, ?)", -1, &insert, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < kThroughputFrames; ++i) {
      if (i % 16384 == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      const RecordedFrame frame = DayFrame(day, std::uint64_t(i));
      sqlite3_bind_int64(insert, 1, frame.receivedUtcMs);
      sqlite3_bind_blob(insert, 2, frame.bytes.data(), int(frame.bytes.size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
      if (i % 16384 == 16383 || i + 1 == kThroughputFrames) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
    }
    const double seconds = Seconds(Clock::now() - start);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["frames_per_s"] = kThroughputFrames / seconds;
  }
}
BENCHMARK(BM_Baseline_PlainSqliteInsertLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- bytes on disk per frame ------------------------------------------------

constexpr int kDayFrames = 86'400;

void BM_BytesOnDiskPerFrame(benchmark::State& state) {
  const PvDay day(0.0, 1.0);
  for (auto _ : state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.sqlite3"));
    {
      auto db = HistoryDatabase::Open(path).db;
      db->beginRun(kT0, QStringLiteral("bench"));
      const qint64 empty = (db->checkpoint(), QFileInfo(path).size());
      std::vector<RecorderItem> batch{TypicalContext()};
      for (int i = 0; i < kDayFrames; ++i) {
        batch.push_back(DayFrame(day, std::uint64_t(i)));
        // The size of a commit changes neither the tables nor the pages they fill.
        if (batch.size() >= 600) {
          db->write(batch);
          batch.clear();
        }
      }
      db->write(batch);
      db->checkpoint();
      state.counters["bytes_per_frame"] = double(QFileInfo(path).size() - empty) / kDayFrames;
    }
  }
}
BENCHMARK(BM_BytesOnDiskPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Baseline_PlainFileAppend(benchmark::State& state) {
  const PvDay day(0.0, 1.0);
  for (auto _ : state) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("day.bin")));
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < kDayFrames; ++i) {
      const RecordedFrame frame = DayFrame(day, std::uint64_t(i));
      char record[8 + 18 + 2];
      std::memcpy(record, &frame.receivedUtcMs, 8);
      std::memcpy(record + 8, frame.bytes.data(), 18);
      std::memcpy(record + 26, &frame.flags, 2);
      file.write(record, sizeof record);
    }
    file.close();
    state.counters["bytes_per_frame"] = double(file.size()) / kDayFrames;
  }
}
BENCHMARK(BM_Baseline_PlainFileAppend)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- restore of 1,000,000 log rows ------------------------------------------

constexpr int kRestoreRows = 1'000'000;

struct MillionRows {
  MillionRows() {
    auto db = HistoryDatabase::Open(dir.filePath(QStringLiteral("rows.sqlite3"))).db;
    run = db->beginRun(kT0, QStringLiteral("bench"));
    bench::TypicalRows source;
    QFile flat(flatPath());
    flat.open(QIODevice::WriteOnly);
    std::vector<RecorderItem> batch;
    for (int i = 1; i <= kRestoreRows; ++i) {
      RecordedLogRow row;
      row.tickUtcMs = kT0 + i * 2000LL;
      row.rowIndex = i;
      row.dataAgeMs = 800;
      const auto cells = source.next();
      std::copy(cells.begin(), cells.end(), row.cells.begin());
      QByteArray line;
      for (const QString& cell : cells) line += cell.toUtf8() + '\t';
      line.back() = '\n';
      flat.write(line);
      batch.push_back(std::move(row));
      if (batch.size() == 10000) {
        db->write(batch);
        batch.clear();
      }
    }
    db->checkpoint();
  }
  QString dbPath() const { return dir.filePath(QStringLiteral("rows.sqlite3")); }
  QString flatPath() const { return dir.filePath(QStringLiteral("rows.txt")); }

  QTemporaryDir dir;
  std::int64_t run = 0;
};

MillionRows& Rows() {
  static MillionRows rows;
  return rows;
}

void BM_RestoreMillionLogRows(benchmark::State& state) {
  MillionRows& rows = Rows();
  for (auto _ : state) {
    // The database is open since the program started (its check of every page
    // included); the restore is the read of the run's log and the table.
    const auto opening = Clock::now();
    auto db = HistoryDatabase::Open(rows.dbPath()).db;
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const LogReplay replay = db->replayOf(rows.run);
    const auto read = Clock::now();
    // Into the log's table as the restore builds it: the tick rule on the
    // table's own UTF-8 records, no strings in between.
    LogTable table = LogTable::NewLog();
    std::vector<char> record;
    for (const LogReplay::Step& step : replay.steps) {
      const auto cells = replay.cells(step);
      RowRecord::EncodeUtf8(cells, record);
      int row = table.rowCount() - 1;
      if (row == 0 || !table.rowIsEmpty(row)) {
        table.appendRow();
        ++row;
      }
      table.setRowRecord(row, QByteArrayView(record.data(), qsizetype(record.size())));
      table.appendRow();
    }
    MeasurementLog log;
    log.replaceTable(std::move(table));
    const auto end = Clock::now();
    state.counters["rows"] = double(replay.steps.size());
    state.counters["open_and_check_s"] = Seconds(start - opening);
    state.counters["read_s"] = Seconds(read - start);
    state.counters["total_s"] = Seconds(end - start);
    state.counters["total_cpu_s"] = ThreadCpuSeconds() - cpuStart;
  }
}
BENCHMARK(BM_RestoreMillionLogRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same texts from a plain file: read, split and made into strings.
void BM_Baseline_PlainReadOfTheSameTexts(benchmark::State& state) {
  MillionRows& rows = Rows();
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    QFile flat(rows.flatPath());
    flat.open(QIODevice::ReadOnly);
    const QByteArray bytes = flat.readAll();
    std::vector<std::array<QString, kRecordedLogColumns>> table;
    table.reserve(kRestoreRows);
    qsizetype at = 0;
    while (at < bytes.size()) {
      auto& row = table.emplace_back();
      for (std::size_t column = 0; column < kRecordedLogColumns; ++column) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\t' && bytes[end] != '\n') ++end;
        row[column] = QString::fromUtf8(bytes.constData() + at, end - at);
        at = end + 1;
      }
    }
    state.counters["rows"] = double(table.size());
    state.counters["total_s"] = Seconds(Clock::now() - start);
    state.counters["total_cpu_s"] = ThreadCpuSeconds() - cpuStart;
  }
}
BENCHMARK(BM_Baseline_PlainReadOfTheSameTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvex
