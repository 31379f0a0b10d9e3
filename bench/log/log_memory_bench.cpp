// Resident memory of the log: per logged row over 1,000,000 ticks, and after
// opening the same 1,000,000-row file again and again through the Open
// action. Its own program, so that nothing else has touched the heap before it;
// the file is written by a second run of this program for the same reason.
#include "log/log_file.h"
#include "log/measurement_log.h"
#include "log/xlsx_log_exporter.h"
#include "typical_rows.h"
#include "ui/log/log_actions.h"
#include "ui/log/log_dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <clocale>
#include <cstring>
#include <fstream>
#include <memory>

namespace orvex {
namespace {

double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void BM_ResidentBytesPerRow(benchmark::State& state) {
  const auto rows = int(state.range(0));
  for (auto _ : state) {
    bench::TypicalRows source;
    // The texts are made before the first reading, so that only the log's
    // storage is counted.
    std::vector<MeasurementLog::TickCells> batch(1000);
    const double before = ResidentBytes();
    auto log = std::make_unique<MeasurementLog>();
    for (int done = 0; done < rows; done += int(batch.size())) {
      state.PauseTiming();
      for (auto& cells : batch) cells = source.next();
      state.ResumeTiming();
      for (const auto& cells : batch) log->LogTick(cells);
    }
    const double after = ResidentBytes();
    state.counters["rss_bytes_per_row"] = (after - before) / rows;
    state.counters["allocated_bytes_per_row"] = double(log->table().bytesAllocated()) / rows;
    state.counters["text_bytes_per_row"] = double(source.textBytes()) / rows;
    benchmark::DoNotOptimize(log.get());
  }
}
BENCHMARK(BM_ResidentBytesPerRow)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Answers the open dialog with one name and waits for loads with an event
// loop, as the production dialogs do.
class OpenOnlyDialogs : public LogDialogs {
 public:
  explicit OpenOnlyDialogs(QString name) : name_(std::move(name)) {}
  QString openLogFileName() override { return name_; }
  QString saveLogFileName() override { return {}; }
  ExportChoice exportChoice() override { return {}; }
  bool choosePrinter(QPrinter&) override { return false; }
  void waitFor(QFuture<void> load, const QString&) override {
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(load);
    if (!load.isFinished()) loop.exec();
  }

 private:
  QString name_;
};

constexpr int kReopenRows = 1'000'000;
constexpr char kWriteLogArgument[] = "--write-million-row-log=";

// Opens the same file `range(0)` times through the Open action (read on a
// worker, the table replaced on this thread) and compares the resident set
// after the first open with the one after the last.
void BM_ReopenResident(benchmark::State& state) {
  const int opens = int(state.range(0));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("million.log"));
  if (QProcess::execute(QCoreApplication::applicationFilePath(),
                        {QLatin1String(kWriteLogArgument) + path}) != 0) {
    state.SkipWithError("could not write the file");
    return;
  }
  for (auto _ : state) {
    MeasurementLog log;
    OpenOnlyDialogs dialogs(path);
    XlsxLogExporter exporter;
    LogActions actions(log, dialogs, exporter);
    const double before = ResidentBytes();
    double first = 0;
    double peak = 0;
    for (int open = 1; open <= opens; ++open) {
      actions.OpenClick();
      if (log.table().rowCount() != kReopenRows + 2) state.SkipWithError("bad read");
      const double now = ResidentBytes() - before;
      if (open == 1) first = now;
      peak = std::max(peak, now);
      state.counters["rss_after_last_MB"] = now / 1e6;
    }
    state.counters["rss_after_first_MB"] = first / 1e6;
    state.counters["rss_peak_after_open_MB"] = peak / 1e6;
    state.counters["last_over_first"] = state.counters["rss_after_last_MB"] * 1e6 / first;
  }
}
BENCHMARK(BM_ReopenResident)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

int WriteMillionRowLog(const QString& path) {
  MeasurementLog log;
  bench::TypicalRows source;
  for (int i = 0; i < kReopenRows; ++i) log.LogTick(source.next());
  SaveLogFile(log.table(), path);
  return 0;
}

}  // namespace
}  // namespace orvex

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc == 2 &&
      std::strncmp(argv[1], orvex::kWriteLogArgument, std::strlen(orvex::kWriteLogArgument)) == 0) {
    return orvex::WriteMillionRowLog(
        QString::fromLocal8Bit(argv[1] + std::strlen(orvex::kWriteLogArgument)));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
