#pragma once

#include "log/log_exporter.h"

namespace orvex {

// Writes an Office Open XML workbook itself (libxlsxwriter), for systems
// without Excel. Every cell of the range is formatted as text ("@"); non-empty
// cells hold strings, unless numbers are asked for as numbers. The file
// appears complete or not at all: an earlier file of that name stays intact
// when the export fails or is cancelled. Runs on any thread.
class XlsxLogExporter : public LogExporter {
 public:
  // Rows and columns a worksheet holds.
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  // Characters a worksheet cell holds.
  static constexpr int kMaxCellLength = 32767;

  void Export(const LogTable& table, const QString& fileName) override;
  bool ExportWithOptions(const LogTable& table, const QString& fileName,
                         const WorkbookOptions& options, const LogProgress& progress) override;
  bool runsOnWorker() const override { return true; }
};

}  // namespace orvex
