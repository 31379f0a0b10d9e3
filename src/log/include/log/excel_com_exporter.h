#pragma once

#include "log/log_exporter.h"

#include <memory>

struct IDispatch;

namespace orvex {

class LogTable;

// Hands the log to Microsoft Excel through COM automation ("excel.application")
// on plain IDispatch (Windows only): attaches to a running Excel or starts one,
// adds a new workbook, formats its first sheet's range as text, assigns the
// whole table to it in one go, saves the workbook under the chosen name and,
// when this export started Excel, quits it again; a running Excel keeps the new
// workbook open. Where Excel cannot be had, the exporter given for that case
// writes the file, or the export fails with "Excel OLE server not found".
class ExcelComExporter : public LogExporter {
 public:
  explicit ExcelComExporter(std::unique_ptr<LogExporter> withoutExcel = nullptr);
  ~ExcelComExporter() override;

  void Export(const LogTable& table, const QString& fileName) override;

 private:
  std::unique_ptr<LogExporter> withoutExcel_;
};

// The export through an application object that answers as Excel does; quits
// it at the end when `started`. Raises Error with the automation error's text.
void ExportThroughExcel(IDispatch* excel, bool started, const LogTable& table,
                        const QString& fileName);

}  // namespace orvex
