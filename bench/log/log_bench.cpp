// Figures of the measurement log for a year of logging at the shortest
// interval: the cost of one tick at 1,000 and 2,000,000 rows, saving
// 1,000,000 rows beside `cp` and `sync` of the same file, opening them beside
// a plain read of the same bytes and pandas reading the same rows as CSV, and
// the time a loaded log takes to show its first screen and to scroll, and
// printing one page of 1,000,000 rows against one page of a short log.
#include "log/log_file.h"
#include "log/measurement_log.h"
#include "typical_rows.h"
#include "ui/log/log_printer.h"
#include "ui/log/log_tab.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const auto at = std::size_t(p * double(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
  return values[at];
}

// ---------------------------------------------------------------------------
// One tick at a given table size, with and without the table view attached.

void TickLatency(benchmark::State& state, bool withView) {
  const auto rows = int(state.range(0));
  MeasurementLog log;
  bench::TypicalRows source;
  for (int i = 0; i < rows; ++i) log.LogTick(source.next());
  std::unique_ptr<LogTab> tab;
  if (withView) {
    tab = std::make_unique<LogTab>(log);
    tab->resize(1249, 700);
    tab->show();
    tab->logView()->scrollToBottom();
    QApplication::processEvents();
  }
  std::vector<MeasurementLog::TickCells> cells(4096);
  for (auto& c : cells) c = source.next();
  std::vector<double> nanoseconds;
  nanoseconds.reserve(1'000'000);
  std::size_t next = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    log.LogTick(cells[next++ % cells.size()]);
    nanoseconds.push_back(Seconds(Clock::now() - start) * 1e9);
    if (withView && next % 1024 == 0) {
      state.PauseTiming();
      QApplication::processEvents();  // the repaints between ticks
      state.ResumeTiming();
    }
  }
  state.counters["p50_ns"] = Percentile(nanoseconds, 0.50);
  state.counters["p99_ns"] = Percentile(nanoseconds, 0.99);
  state.counters["max_ns"] = *std::max_element(nanoseconds.begin(), nanoseconds.end());
}

void BM_Tick(benchmark::State& state) { TickLatency(state, false); }
void BM_TickWithView(benchmark::State& state) { TickLatency(state, true); }
BENCHMARK(BM_Tick)->Arg(1'000)->Arg(2'000'000)->Iterations(200'000);
BENCHMARK(BM_TickWithView)->Arg(1'000)->Arg(2'000'000)->Iterations(200'000);

// ---------------------------------------------------------------------------
// Save and open of 1,000,000 rows.

constexpr int kFileRows = 1'000'000;

struct MillionRowFile {
  MillionRowFile() {
    bench::TypicalRows source;
    for (int i = 0; i < kFileRows; ++i) log.LogTick(source.next());
    path = dir.filePath(QStringLiteral("million.log"));
    copyPath = dir.filePath(QStringLiteral("copy.log"));
    SaveLogFile(log.table(), path);
    bytes = QFileInfo(path).size();
  }
  QTemporaryDir dir;
  MeasurementLog log;
  QString path;
  QString copyPath;
  qint64 bytes = 0;
};

MillionRowFile& File() {
  static MillionRowFile file;
  return file;
}

constexpr std::size_t kCopyBuffer = std::size_t(1) << 20;

double RawReadSeconds(const QString& path) {
  std::vector<char> block(kCopyBuffer);
  const auto start = Clock::now();
  std::FILE* in = std::fopen(path.toLocal8Bit().constData(), "rb");
  std::size_t total = 0;
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;) total += got;
  std::fclose(in);
  benchmark::DoNotOptimize(total);
  return Seconds(Clock::now() - start);
}

// What a user would otherwise do to keep a copy: `cp` of the same file, then
// `sync` of the copy, so that its bytes are on the disk as a save's are.
double CopyAndSyncSeconds(const QString& from, const QString& to) {
  QFile::remove(to);
  const auto start = Clock::now();
  QProcess::execute(QStringLiteral("cp"), {from, to});
  QProcess::execute(QStringLiteral("sync"), {to});
  return Seconds(Clock::now() - start);
}

double Median(std::vector<double> values) { return Percentile(values, 0.5); }

// Processor time of the whole process (every thread), in seconds: on a busy
// machine the wall time of work spread over threads says little alone.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The same rows as CSV, as a spreadsheet user would hand them to pandas: the
// header row first, ";" between fields, the read-outs' decimal commas as they
// stand.
void WriteCsv(const LogTable& table, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  QByteArray line;
  for (int row = 0; row + 1 < table.rowCount(); ++row) {
    line.clear();
    for (int column = 0; column < table.columnCount(); ++column) {
      if (column > 0) line += ';';
      line += table.cellUtf8(column, row);
    }
    line += "\r\n";
    file.write(line);
  }
}

// The median of three pandas.read_csv of `path` in one Python process, in
// seconds (the import not counted); 0 when /usr/bin/python3 has no pandas.
double PandasReadCsvSeconds(const QString& path, int rows) {
  const QString script = QStringLiteral(
      "import sys, time, statistics, pandas\n"
      "times = []\n"
      "for _ in range(3):\n"
      "    start = time.perf_counter()\n"
      "    frame = pandas.read_csv(sys.argv[1], sep=';', decimal=',')\n"
      "    times.append(time.perf_counter() - start)\n"
      "    assert len(frame) == int(sys.argv[2]), len(frame)\n"
      "print(statistics.median(times))\n");
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), script, path, QString::number(rows)});
  if (!python.waitForFinished(-1) || python.exitCode() != 0) return 0;
  return python.readAllStandardOutput().trimmed().toDouble();
}

// Medians over the iterations, the save and its baseline taking turns: the
// file system's own writeback makes single runs vary by a factor of two.
void BM_SaveMillionRows(benchmark::State& state) {
  MillionRowFile& file = File();
  std::vector<double> save;
  std::vector<double> saveCpu;
  std::vector<double> copy;
  for (auto _ : state) {
    const double cpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    SaveLogFile(file.log.table(), file.path);
    save.push_back(Seconds(Clock::now() - start));
    saveCpu.push_back(ProcessCpuSeconds() - cpu);
    state.SetIterationTime(save.back());
    copy.push_back(CopyAndSyncSeconds(file.path, file.copyPath));
  }
  state.counters["file_MB"] = double(file.bytes) / 1e6;
  state.counters["save_s"] = Median(save);
  state.counters["save_cpu_s"] = Median(saveCpu);
  state.counters["cp_sync_s"] = Median(copy);
  state.counters["x_cp_sync"] = Median(save) / Median(copy);
}
BENCHMARK(BM_SaveMillionRows)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// Reading and parsing the whole file into a table, beside a plain read of the
// same bytes and pandas reading the same rows as CSV.
void BM_OpenMillionRows(benchmark::State& state) {
  MillionRowFile& file = File();
  const QString csv = file.dir.filePath(QStringLiteral("million.csv"));
  WriteCsv(file.log.table(), csv);
  const double pandas = PandasReadCsvSeconds(csv, kFileRows);
  QFile::remove(csv);
  std::vector<double> open;
  std::vector<double> openCpu;
  std::vector<double> raw;
  for (auto _ : state) {
    raw.push_back(RawReadSeconds(file.path));
    const double cpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    LogFileContents contents = ReadLogFile(file.path);
    open.push_back(Seconds(Clock::now() - start));
    openCpu.push_back(ProcessCpuSeconds() - cpu);
    state.SetIterationTime(open.back());
    if (!contents.table || contents.table->rowCount() != kFileRows + 2)
      state.SkipWithError("bad read");
  }
  state.counters["open_s"] = Median(open);
  state.counters["open_cpu_s"] = Median(openCpu);
  state.counters["read_s"] = Median(raw);
  state.counters["x_read"] = Median(open) / Median(raw);
  if (pandas > 0) {
    state.counters["pandas_s"] = pandas;
    state.counters["x_pandas"] = Median(open) / pandas;
  } else {
    state.SetLabel("no pandas for /usr/bin/python3");
  }
}
BENCHMARK(BM_OpenMillionRows)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The table view on a loaded 1,000,000-row log.

void BM_FirstScreenAfterLoad(benchmark::State& state) {
  MillionRowFile& file = File();
  MeasurementLog log;
  LogTab tab(log);
  tab.resize(1249, 700);
  tab.show();
  QApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    LogFileContents contents = ReadLogFile(file.path);
    log.beginLoad();
    state.ResumeTiming();
    log.finishLoad(std::move(*contents.table));
    tab.logView()->viewport()->repaint();
    QApplication::processEvents();
  }
  state.counters["rows"] = log.rowCount();
}
BENCHMARK(BM_FirstScreenAfterLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state) {
  MillionRowFile& file = File();
  MeasurementLog log;
  LogTab tab(log);
  tab.resize(1249, 700);
  tab.show();
  log.replaceTable(std::move(*ReadLogFile(file.path).table));
  QApplication::processEvents();
  QScrollBar* bar = tab.logView()->verticalScrollBar();
  std::uint32_t position = 12345;
  std::vector<double> milliseconds;
  for (auto _ : state) {
    position = position * 1103515245u + 12345u;
    const auto start = Clock::now();
    bar->setValue(int(position % std::uint32_t(bar->maximum() + 1)));
    tab.logView()->viewport()->repaint();
    milliseconds.push_back(Seconds(Clock::now() - start) * 1e3);
  }
  state.counters["p99_ms"] = Percentile(milliseconds, 0.99);
}
BENCHMARK(BM_ScrollStep)->Iterations(500)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Printing page 2 of a log to PDF: every text of the log is measured for the
// column widths, so the baseline is the same page of a log of 50 rows.

double PrintPageTwoSeconds(const LogTable& table, const QString& pdf) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPrintRange(QPrinter::PageRange);
  printer.setFromTo(2, 2);
  const auto start = Clock::now();
  LogPrinter::Print(table, printer);
  return Seconds(Clock::now() - start);
}

void BM_PrintOnePageOfMillionRows(benchmark::State& state) {
  MillionRowFile& file = File();
  MeasurementLog small;
  bench::TypicalRows source;
  for (int i = 0; i < 50; ++i) small.LogTick(source.next());
  const QString pdf = file.dir.filePath(QStringLiteral("page.pdf"));
  std::vector<double> large;
  std::vector<double> baseline;
  for (auto _ : state) {
    baseline.push_back(PrintPageTwoSeconds(small.table(), pdf));
    large.push_back(PrintPageTwoSeconds(file.log.table(), pdf));
    state.SetIterationTime(large.back());
  }
  state.counters["page_of_50_rows_ms"] = Percentile(baseline, 0.5) * 1e3;
  state.counters["page_of_1M_rows_ms"] = Percentile(large, 0.5) * 1e3;
}
BENCHMARK(BM_PrintOnePageOfMillionRows)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvex
