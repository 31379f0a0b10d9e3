/*
 * Exports a log table as an xlsx workbook. WriteWorkbook streams the rows through libxlsxwriter
 * into a temporary file: each cell goes out as a number when the options ask for it and the text
 * parses, and otherwise as text with the text format. ExportWithOptions checks the worksheet
 * limits, opens the destination as a QSaveFile, has the workbook written to the temporary file and
 * copies it over in 1 MiB chunks before committing. A progress callback that returns false cancels
 * the export and leaves the destination untouched. Every failure is thrown as Error.
 */
#include "log/xlsx_log_exporter.h"

#include "core/error.h"
#include "log/column_letters.h"
#include "log/log_table.h"
#include "log/log_writer.h"
#include "log/readout_number.h"
#include "workbook_check.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstring>
#include <memory>
#include <optional>

namespace orvex {

namespace {

// Builds `what "fileName". reason`; for example ("Cannot write file", "log.xlsx", "Out of memory")
// gives `Cannot write file "log.xlsx". Out of memory`.
QString FileErrorText(const char* what, const QString& fileName, const QString& reason) {
  return QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), fileName, reason);
}

// Frees a workbook abandoned by an error without writing it.
struct WorkbookFree {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFree>;

// Rows between two progress reports.
constexpr int kRowsPerReport = 4096;

// Writes the sheet into a workbook file at `path`; false when `progress`
// cancelled.
bool WriteWorkbook(const LogTable& table, const QString& path, const QString& fileName,
                   const WorkbookOptions& choices, const LogProgress& progress) {
  // libxlsxwriter takes a char path, so the name is given in the local file system's 8-bit
  // encoding.
  const QByteArray nativePath = QFile::encodeName(path);
  lxw_workbook_options options{};
  // Rows go out as they are written, so memory stays flat for long logs.
  options.constant_memory = LXW_TRUE;
  // A sheet part beyond 4 GB needs zip64, which older readers refuse; ask for it
  // only for tables that large (about 60 bytes of XML a cell).
  options.use_zip64 =
      qint64(table.rowCount()) * table.columnCount() > 50'000'000 ? LXW_TRUE : LXW_FALSE;
  // The unique_ptr frees the workbook if any of the throws below leaves this function early.
  WorkbookPtr workbook(workbook_new_opt(nativePath.constData(), &options));
  if (!workbook)
    throw Error(FileErrorText("Cannot write file", fileName, QStringLiteral("Out of memory")));
  // A null name lets the library choose its default sheet name.
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
  lxw_format* text = workbook_add_format(workbook.get());
  if (sheet == nullptr || text == nullptr) {
    throw Error(FileErrorText("Cannot write file", fileName, QStringLiteral("Out of memory")));
  }
  format_set_num_format_index(text, 49);  // the built-in text format, "@"
  lxw_format* general = workbook_add_format(workbook.get());
  if (general == nullptr)
    throw Error(FileErrorText("Cannot write file", fileName, QStringLiteral("Out of memory")));
  format_set_num_format_index(general, 0);

  // Each column takes its table width and the text format as its default, so cells that are never
  // written still carry the text format.
  for (int column = 0; column < table.columnCount(); ++column) {
    worksheet_set_column_pixels(sheet, lxw_col_t(column), lxw_col_t(column),
                                std::uint32_t(table.columnWidth(column)), text);
  }
  // One buffer serves every cell, so the common path only resizes and copies into it.
  QByteArray utf8;
  for (int row = 0; row < table.rowCount(); ++row) {
    // Progress is reported before rows 0, 4096, 8192 and so on, and only when a callback is given.
    // A false answer stops the export here, with the workbook unclosed.
    if (row % kRowsPerReport == 0 && progress && !progress(row, table.rowCount())) return false;
    const RowRecord record = table.row(row);
    for (int column = 0; column < table.columnCount(); ++column) {
      const QByteArrayView stored = record.cell(column);
      // The first row and the first two columns always stay text, and an empty cell is never a
      // number.
      if (choices.numbersAsNumbers && row > 0 && column >= 2 && !stored.isEmpty()) {
        const std::optional<ReadoutNumber> number =
            ReadoutNumber::Read(CellText(stored), choices.decimalSeparator);
        if (number) {
          const lxw_error result = worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column),
                                                          number->value(), general);
          if (result != LXW_NO_ERROR) {
            throw Error(FileErrorText("Cannot write file", fileName,
                                      QString::fromUtf8(lxw_strerror(result))));
          }
          continue;
        }
      }
      // Most cells are short and hold no CR: their stored bytes go out as they are.
      if (stored.size() <= XlsxLogExporter::kMaxCellLength && !stored.contains('\r')) {
        // The copy is skipped for an empty cell, whose view may have no data pointer.
        utf8.resize(stored.size());
        if (!stored.isEmpty()) std::memcpy(utf8.data(), stored.data(), std::size_t(stored.size()));
      } else {
        // Long cells and cells with a CR are converted first, so the length limit applies to the
        // converted text.
        const QString cell = ExportCellText(CellText(stored));
        if (cell.size() > XlsxLogExporter::kMaxCellLength) {
          // The cell is named by its 1-based column and row, and nothing is written past it.
          throw Error(
              QStringLiteral("Cell %1%2 holds %3 characters; a worksheet cell holds at most %4")
                  .arg(ColumnLetters(column + 1))
                  .arg(row + 1)
                  .arg(cell.size())
                  .arg(XlsxLogExporter::kMaxCellLength));
        }
        utf8 = cell.toUtf8();
      }
      // An empty cell is written as a blank that still carries the text format, not as an empty
      // string.
      const lxw_error result =
          utf8.isEmpty() ? worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(column), text)
                         : worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column),
                                                  utf8.constData(), text);
      if (result != LXW_NO_ERROR) {
        throw Error(
            FileErrorText("Cannot write file", fileName, QString::fromUtf8(lxw_strerror(result))));
      }
    }
  }
  // workbook_close frees the workbook whether or not it succeeds, so the pointer is released first
  // to avoid a second free.
  const lxw_error closed = workbook_close(workbook.release());
  if (closed != LXW_NO_ERROR) {
    throw Error(
        FileErrorText("Cannot write file", fileName, QString::fromUtf8(lxw_strerror(closed))));
  }
  // Any non-empty text from WorkbookFault rejects the closed file.
  const QString fault = WorkbookFault(path);
  if (!fault.isEmpty()) throw Error(FileErrorText("Cannot write file", fileName, fault));
  return true;
}

}  // namespace

// With no progress callback WriteWorkbook cannot be cancelled, so the result is always true and is
// dropped.
void XlsxLogExporter::Export(const LogTable& table, const QString& fileName) {
  ExportWithOptions(table, fileName, WorkbookOptions{}, {});
}

bool XlsxLogExporter::ExportWithOptions(const LogTable& table, const QString& fileName,
                                        const WorkbookOptions& options,
                                        const LogProgress& progress) {
  // The limits are checked before any file is opened or created.
  if (table.rowCount() > kMaxRows || table.columnCount() > kMaxColumns) {
    throw Error(
        QStringLiteral(
            "The log has %1 rows and %2 columns; a worksheet holds at most %3 rows and %4 columns")
            .arg(table.rowCount())
            .arg(table.columnCount())
            .arg(kMaxRows)
            .arg(kMaxColumns));
  }
  // The destination is opened first, so that a name that cannot be written
  // fails before the work, with the system's reason.
  QSaveFile out(fileName);
  // Unbuffered, as the .log save: a short write is seen with its reason.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    throw Error(FileErrorText("Cannot create file", fileName, out.errorString()));
  }
  // The temporary file is opened only to get a unique name. It is closed again so libxlsxwriter
  // can open it by path, and it is removed when this scope ends.
  QTemporaryFile workbookFile;
  if (!workbookFile.open()) {
    throw Error(FileErrorText("Cannot create file", workbookFile.fileTemplate(),
                              workbookFile.errorString()));
  }
  workbookFile.close();
  if (!WriteWorkbook(table, workbookFile.fileName(), fileName, options, progress)) {
    // Cancelling keeps commit from ever replacing the destination.
    out.cancelWriting();
    return false;
  }

  QFile written(workbookFile.fileName());
  if (!written.open(QIODevice::ReadOnly)) {
    throw Error(FileErrorText("Cannot open file", written.fileName(), written.errorString()));
  }
  // A 1 MiB buffer; read returns 0 at the end of the file and a negative value on error.
  QByteArray chunk(qsizetype(1) << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 got = written.read(chunk.data(), chunk.size());
    if (got < 0)
      throw Error(FileErrorText("Cannot read file", written.fileName(), written.errorString()));
    if (got == 0) break;
    if (!WriteAll(out, QByteArrayView(chunk.constData(), got))) {
      throw Error(FileErrorText("Cannot write file", fileName, out.errorString()));
    }
  }
  // Only commit puts the new file in place, so any earlier throw leaves an existing destination as
  // it was.
  if (!out.commit()) throw Error(FileErrorText("Cannot write file", fileName, out.errorString()));
  // A final report at the full row count; its answer no longer matters.
  if (progress) progress(table.rowCount(), table.rowCount());
  return true;
}

}  // namespace orvex
