#pragma once

#include "log/csv_log_writer.h"

#include <QFuture>
#include <QString>

class QPrinter;

namespace orvex {

// Filters of the file dialogs of the log actions.
inline constexpr char kOpenLogFilter[] = "Log files(*.log)";
inline constexpr char kSaveLogFilter[] = "Log files (*.log)";
inline constexpr char kExportFilter[] = "Excel files (*.xlsx *.xls)";
inline constexpr char kCsvFilter[] = "CSV (*.csv)";

// What the user chose in the export dialog.
struct ExportChoice {
  enum class Format { Workbook, Csv };

  QString fileName;  // empty: cancelled
  Format format = Format::Workbook;
  CsvFormat csv;                  // for Format::Csv
  bool numbersAsNumbers = false;  // for Format::Workbook
};

// The dialogs of the log actions, behind one interface so that tests answer
// them without blocking. Called on the GUI thread; each returns when the user
// has answered, with timers and sockets handled meanwhile.
class LogDialogs {
 public:
  virtual ~LogDialogs() = default;

  // The open dialog (kOpenLogFilter). A name without a file behind it may be
  // accepted. Empty when the user cancels.
  virtual QString openLogFileName() = 0;
  // The save-as dialog (kSaveLogFilter), asking before an existing file is
  // replaced; no extension is added. Empty when the user cancels.
  virtual QString saveLogFileName() = 0;
  // The export dialog: a workbook (kExportFilter, with "Numbers as numbers")
  // or CSV (kCsvFilter, with the decimal mark and the delimiter, the
  // locale's by default), asking before an existing file is replaced.
  virtual ExportChoice exportChoice() = 0;
  // The print dialog on `printer`. False when the user cancels.
  virtual bool choosePrinter(QPrinter& printer) = 0;
  // Returns once `work` (running on a worker) has finished, running the event
  // loop meanwhile and, when it takes a while, showing `text` and the work's
  // progress in a dialog whose Cancel cancels the work (QFuture::cancel).
  virtual void waitFor(QFuture<void> work, const QString& text) = 0;
};

}  // namespace orvex
