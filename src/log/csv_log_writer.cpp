/*
 * Writes a LogTable as UTF-8 CSV with a byte-order mark, gathering records until about 1 MiB
 * before each write. Row 0 gets the timestamp header. Each later row starts with an ISO timestamp
 * built from its Date and Time cells. Numbers in the channel columns are reread with the locale's
 * decimal point and rewritten with the format's decimal mark. Empty rows are written only when a
 * non-empty row follows, so trailing ones are left out.
 */
#include "log/csv_log_writer.h"

#include "log/log_file.h"
#include "log/log_writer.h"
#include "log/readout_number.h"
#include "log/tick_texts.h"


namespace orvex {

namespace {

// Records gathered before a write.
constexpr qsizetype kWriteBytes = qsizetype(1) << 20;
// Rows between two progress reports.
constexpr int kRowsPerReport = 4096;

// A field is quoted only when it holds the delimiter, a quote or a line break, and its quotes are
// doubled: a"b becomes "a""b".
void AppendField(QByteArray& record, const QString& text, QChar delimiter) {
  const bool quoted = text.contains(delimiter) || text.contains(u'"') || text.contains(u'\r') ||
                      text.contains(u'\n');
  if (!quoted) {
    record += text.toUtf8();
    return;
  }
  record += '"';
  record += QString(text).replace(u'"', QLatin1String("\"\"")).toUtf8();
  record += '"';
}

}  // namespace

// A locale with a decimal comma gets a semicolon as delimiter.
CsvFormat CsvFormat::ForLocale(const QLocale& locale) {
  if (locale.decimalPoint() == QLatin1String(",")) return {u',', u';'};
  return {u'.', u','};
}

bool WriteCsv(const LogTable& table, QIODevice& out, const CsvFormat& format, const QLocale& locale,
              const LogProgress& progress) {
  const int rows = table.rowCount();
  const int columns = table.columnCount();
  if (progress && !progress(0, rows)) return false;
  // The locale's decimal point reads the numbers in the table; '.' is used when the locale gives
  // none.
  const QChar separator = locale.decimalPoint().isEmpty() ? u'.' : locale.decimalPoint().at(0);
  TickTimeReader times(locale);
  QByteArray pending("\xEF\xBB\xBF");  // byte-order mark
  int emptyRows = 0;                   // empty rows not yet written: left out at the end
  QByteArray record;
  for (int row = 0; row < rows; ++row) {
    if (row > 0 && row % kRowsPerReport == 0 && progress && !progress(row, rows)) return false;
    if (row > 0 && table.rowIsEmpty(row)) {
      ++emptyRows;
      continue;
    }
    for (; emptyRows > 0; --emptyRows) {
      // An empty row is as many delimiters as there are columns, the same count as a full record,
      // which has the timestamp field and then one delimiter before each column.
      pending += QByteArray(columns, format.delimiter.toLatin1());
      pending += "\r\n";
    }
    record.clear();
    if (row == 0) {
      record += kCsvTimestampHeader;
    } else if (columns >= 2) {
      AppendField(record, times.isoTimestamp(table.cell(0, row), table.cell(1, row)),
                  format.delimiter);
    }
    for (int column = 0; column < columns; ++column) {
      record += format.delimiter.toLatin1();
      const QString text = table.cell(column, row);
      std::optional<ReadoutNumber> number;
      if (row > 0 && column >= 2) number = ReadoutNumber::Read(text, separator);
      AppendField(record, number ? number->text(format.decimalMark) : text, format.delimiter);
    }
    record += "\r\n";
    pending += record;
    if (pending.size() >= kWriteBytes) {
      if (!WriteAll(out, pending)) return false;
      pending.clear();
    }
  }
  if (!WriteAll(out, pending)) return false;
  return !progress || progress(rows, rows);
}

bool ExportCsv(const LogTable& table, const QString& fileName, const CsvFormat& format,
               const QLocale& locale, const LogProgress& progress) {
  return SaveFileAtomically(fileName, progress, [&](QIODevice& out, const LogProgress& watch) {
    return WriteCsv(table, out, format, locale, watch);
  });
}

}  // namespace orvex
