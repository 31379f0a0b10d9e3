/*
 * Handles the log toolbar actions. Each handler returns at once while busy_ is set or a load is
 * running, asks its dialog, then hands the file work to a QtConcurrent worker. While the worker
 * runs, dialogs_ keeps the event loop going and shows progress with a Cancel. Save, export and
 * print work from a snapshot taken on the GUI thread, so ticks that arrive meanwhile change the
 * live log but not the output. Errors raised on the worker are carried back as text and rethrown
 * as Error on the GUI thread once the worker has finished.
 */
#include "ui/log/log_actions.h"

#include "core/error.h"
#include "log/csv_log_writer.h"
#include "log/log_exporter.h"
#include "log/log_file.h"
#include "log/measurement_log.h"
#include "ui/log/log_dialogs.h"
#include "ui/log/log_printer.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPrinter>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <new>

namespace orvex {

namespace {

// Progress is scaled to 0..1000: 3 done of 12 reports 250.
constexpr int kProgressSteps = 1000;

// Ends a load the log was told about, unless it was handed its table.
class LoadScope {
 public:
  // beginLoad runs on construction. The destructor aborts only while the log still reports
  // loading, which covers a cancel, an early return and a thrown Error alike.
  explicit LoadScope(MeasurementLog& log) : log_(log) { log_.beginLoad(); }
  ~LoadScope() {
    if (log_.loading()) log_.abortLoad();
  }
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

 private:
  MeasurementLog& log_;
};

class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Clears the flag on every exit, a throw included, so a failed action never leaves later clicks
// ignored.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

// A progress for work on a worker: reported to `promise`, cancelled by it.
template <typename T>
LogProgress PromiseProgress(QPromise<T>& promise) {
  promise.setProgressRange(0, kProgressSteps);
  // Captures the promise by reference, so the returned progress must not outlive the worker's
  // promise.
  return [&promise](qint64 done, qint64 total) {
    // The product is formed in qint64 before narrowing, and a total of 0 skips the update to avoid
    // dividing by zero. Returning false once the promise is cancelled tells the work to stop.
    if (total > 0) promise.setProgressValue(int(done * kProgressSteps / total));
    return !promise.isCanceled();
  };
}

QString WithSuffix(const QString& name, const QString& suffix) {
  // Appends a suffix only when QFileInfo finds none: "run" becomes "run.xlsx", but "run.v2" is
  // kept as it is.
  return QFileInfo(name).suffix().isEmpty() ? name + u'.' + suffix : name;
}

}  // namespace

LogActions::LogActions(MeasurementLog& log, LogDialogs& dialogs, LogExporter& exporter,
                       QObject* parent)
    : QObject(parent), log_(log), dialogs_(dialogs), exporter_(exporter) {}

QString LogActions::ExportFileName(const QString& name) {
  return WithSuffix(name, QStringLiteral("xlsx"));
}

QString LogActions::CsvFileName(const QString& name) {
  return WithSuffix(name, QStringLiteral("csv"));
}

QString LogActions::WindowTitle(const QString& caption, const QString& openedFileName,
                                bool unsavedRows) {
  const QString mark = unsavedRows ? QStringLiteral("*") : QString();
  if (openedFileName.isEmpty()) return caption + mark;
  // For example, caption "Monitor", file "/data/a.log" and unsaved rows give "a.log* - Monitor".
  return QFileInfo(openedFileName).fileName() + mark + QStringLiteral(" - ") + caption;
}

template <typename Work>
bool LogActions::runOnWorker(const QString& text, Work work) {
  struct Outcome {
    bool done = false;
    QString error;
  };
  // Lives on this stack and is captured by reference; the waitForFinished below keeps it alive
  // until the worker is done.
  Outcome outcome;
  // `work` and `outcome` live here until the work has finished.
  QFuture<void> future = QtConcurrent::run([&work, &outcome](QPromise<void>& promise) {
    // Exceptions are turned into text here and rethrown on the GUI thread after the worker ends.
    try {
      outcome.done = work(PromiseProgress(promise));
    } catch (const Error& e) {
      outcome.error = e.text();
    } catch (const std::bad_alloc&) {
      outcome.error = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
      outcome.error = QString::fromLocal8Bit(e.what());
    }
  });
  dialogs_.waitFor(future, text);
  // The dialog may return on a cancel before the worker has stopped; this wait keeps `work`,
  // `outcome` and any captured snapshot alive until it has.
  future.waitForFinished();
  ReleaseFreedMemory();
  // An error wins over a true result.
  if (!outcome.error.isEmpty()) throw Error(outcome.error);
  return outcome.done;
}

void LogActions::OpenClick() {
  // A load already running keeps its progress dialog up; it is not started twice.
  if (log_.loading() || busy_) return;
  const QString name = dialogs_.openLogFileName();
  if (name.isEmpty()) return;
  // The name is stored and signalled before the existence check, so a name accepted for a missing
  // file still becomes the target of Save.
  if (name != openedFileName_) {
    openedFileName_ = name;
    Q_EMIT openedFileNameChanged(name);
  }
  if (!QFileInfo::exists(name)) throw Error(QStringLiteral("File does not exist."));

  LoadScope scope(log_);
  // A file with an empty size line keeps the counts and widths the table has
  // now; rows logged during the load follow the loaded ones as always.
  auto read = [name, current = log_.table().shape()](QPromise<LogFileContents>& promise) {
    promise.addResult(ReadLogFile(name, PromiseProgress(promise), current));
  };
  QFuture<LogFileContents> load = QtConcurrent::run(std::move(read));
  dialogs_.waitFor(QFuture<void>(load),
                   QStringLiteral("Opening %1").arg(QFileInfo(name).fileName()));
  load.waitForFinished();
  // On a cancel or a missing result, LoadScope aborts the load and the table stays as it was.
  if (load.isCanceled() || load.resultCount() == 0) return;
  LogFileContents contents = load.takeResult();
  if (!contents.table) {
    ReleaseFreedMemory();
    // A missing table with no error text means ReadLogFile stopped on a cancel.
    if (contents.error.isEmpty()) return;  // cancelled while reading
    throw Error(contents.error);
  }
  log_.finishLoad(std::move(*contents.table));
}

void LogActions::save(const QString& fileName) {
  if (busy_ || log_.loading()) return;
  const BusyScope busy(busy_);
  // The revision is taken together with the snapshot, so markSaved records exactly the state that
  // was written even if ticks arrive during the write.
  const std::uint64_t revision = log_.revision();
  const LogTable snapshot = log_.snapshot();
  const bool saved = runOnWorker(QStringLiteral("Saving %1").arg(QFileInfo(fileName).fileName()),
                                 [&snapshot, &fileName](const LogProgress& progress) {
                                   return SaveLogFile(snapshot, fileName, progress);
                                 });
  // False means the worker was cancelled, so nothing is marked and no signal is sent.
  if (!saved) return;
  log_.markSaved(revision);
  Q_EMIT logSaved(fileName);
}

void LogActions::SaveAsClick() {
  if (busy_ || log_.loading()) return;
  const QString name = dialogs_.saveLogFileName();
  if (name.isEmpty()) return;
  save(name);
}

void LogActions::SaveClick() { save(openedFileName_); }

void LogActions::ExportClick() {
  if (busy_ || log_.loading()) return;
  const ExportChoice choice = dialogs_.exportChoice();
  if (choice.fileName.isEmpty()) return;
  const BusyScope busy(busy_);
  const QLocale locale;
  const LogTable snapshot = log_.snapshot();
  if (choice.format == ExportChoice::Format::Csv) {
    const QString name = CsvFileName(choice.fileName);
    runOnWorker(QStringLiteral("Exporting %1").arg(QFileInfo(name).fileName()),
                [&](const LogProgress& progress) {
                  return ExportCsv(snapshot, name, choice.csv, locale, progress);
                });
    return;
  }
  const QString name = ExportFileName(choice.fileName);
  WorkbookOptions options;
  options.numbersAsNumbers = choice.numbersAsNumbers;
  // Uses the first character of the locale's decimal point, falling back to '.' when it is empty.
  options.decimalSeparator =
      locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
  // An exporter that cannot run on a worker runs here on the GUI thread under a wait cursor, with
  // an empty progress and so no Cancel.
  if (!exporter_.runsOnWorker()) {
    BusyCursor cursor;
    exporter_.ExportWithOptions(snapshot, name, options, {});
    return;
  }
  runOnWorker(QStringLiteral("Exporting %1").arg(QFileInfo(name).fileName()),
              [&](const LogProgress& progress) {
                return exporter_.ExportWithOptions(snapshot, name, options, progress);
              });
}

void LogActions::PrintClick() {
  if (busy_ || log_.loading()) return;
  QPrinter printer(QPrinter::HighResolution);
  if (!dialogs_.choosePrinter(printer)) return;
  const BusyScope busy(busy_);
  const LogTable snapshot = log_.snapshot();
  // The printer is captured by reference and used on the worker; runOnWorker waits for the worker
  // to finish before returning.
  runOnWorker(QStringLiteral("Printing"), [&snapshot, &printer](const LogProgress& progress) {
    return LogPrinter::Print(snapshot, printer, progress);
  });
}

}  // namespace orvex
