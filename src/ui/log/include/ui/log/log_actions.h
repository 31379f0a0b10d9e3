#pragma once

#include <QObject>
#include <QString>

namespace orvex {

class LogDialogs;
class LogExporter;
class MeasurementLog;

// The handlers of the toolbar buttons that act on the measurement log: Open,
// SaveAs, Save, Export and Print. GUI thread. An error ends a handler with
// orvex::Error (connect them through the guard).
//
// Long work runs on a worker while the event loop goes on, with its progress
// shown (LogDialogs::waitFor) and a Cancel: reading a file, and saving,
// exporting and printing a snapshot of the table taken when the action began.
// Ticks meanwhile are logged as usual; the table changes only on this thread.
// While one action works, another one that is clicked does nothing.
class LogActions : public QObject {
  Q_OBJECT

 public:
  // Takes ownership of nothing; all must outlive the actions.
  LogActions(MeasurementLog& log, LogDialogs& dialogs, LogExporter& exporter,
             QObject* parent = nullptr);

  // Loads a .log file into the log. The table changes only when all of the
  // file was read; a cancelled or failed load leaves it as it was.
  void OpenClick();
  // Writes the log to a name chosen in the save dialog. A cancelled save
  // leaves an earlier file of that name as it was.
  void SaveAsClick();
  // Writes the log to the name the open dialog last accepted.
  void SaveClick();
  // Writes a workbook, or a CSV file, to a name chosen in the export dialog;
  // a name without an extension gets ".xlsx" or ".csv".
  void ExportClick();
  // Prints the log on a printer chosen in the print dialog; a cancel prints
  // nothing further.
  void PrintClick();

  // The name the open dialog last accepted; empty before that.
  const QString& openedFileName() const { return openedFileName_; }
  // Whether an action is at work.
  bool busy() const { return busy_; }

  // `name`, with ".xlsx" added when it has no extension.
  static QString ExportFileName(const QString& name);
  // `name`, with ".csv" added when it has no extension.
  static QString CsvFileName(const QString& name);
  // The main window's title: `caption` alone while no file was opened and no
  // row waits to be saved; else the name of the file Save writes to, if any,
  // before the caption, marked "*" while the log holds rows not yet saved.
  static QString WindowTitle(const QString& caption, const QString& openedFileName,
                             bool unsavedRows);

 Q_SIGNALS:
  // The name the open dialog accepted changed.
  void openedFileNameChanged(const QString& fileName);
  // The log, as it was when the save began, was written to `fileName` (Save or
  // Save as); not after a cancel or a failure.
  void logSaved(const QString& fileName);

 private:
  void save(const QString& fileName);
  // Runs `work` on a worker, waiting with the event loop running; returns
  // what it returned (false: cancelled), or throws the Error it raised.
  template <typename Work>
  bool runOnWorker(const QString& text, Work work);

  MeasurementLog& log_;
  LogDialogs& dialogs_;
  LogExporter& exporter_;
  QString openedFileName_;
  bool busy_ = false;
};

}  // namespace orvex
