#pragma once

#include "log/log_table.h"

#include <QChar>
#include <QString>

namespace orvex {

// Choices for a workbook beyond the plain export.
struct WorkbookOptions {
  // Read-outs that are numbers (ReadoutNumber, in `decimalSeparator`) become
  // numeric cells that a spreadsheet sums and charts. Off: every cell is text,
  // as the plain export writes it.
  bool numbersAsNumbers = false;
  QChar decimalSeparator = u',';
};

// Hands the log's table to a spreadsheet file: every cell of rows 0 to the last row and
// columns 0 to the last column, header row and trailing empty row included, as
// text (nothing becomes a number or a date), carriage returns removed, in the
// range A1 to the last column and row of the first sheet of a new workbook.
class LogExporter {
 public:
  virtual ~LogExporter() = default;

  // Writes the workbook under `fileName`. Throws Error with the reason on any
  // failure, saving included. GUI thread; blocks until the file is written.
  virtual void Export(const LogTable& table, const QString& fileName) = 0;

  // The same with the workbook's options, telling `progress` the rows
  // written of the row count; when it cancels, no file is written and false
  // is returned. An exporter without these writes as Export does.
  virtual bool ExportWithOptions(const LogTable& table, const QString& fileName,
                                 const WorkbookOptions& options, const LogProgress& progress) {
    (void)options;
    (void)progress;
    Export(table, fileName);
    return true;
  }
  // Whether ExportWithOptions may run on a worker thread, on a copy of the
  // table; otherwise it runs on the GUI thread.
  virtual bool runsOnWorker() const { return false; }
};

// The text a cell takes in a workbook.
QString ExportCellText(QString text);

}  // namespace orvex
