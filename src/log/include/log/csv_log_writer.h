#pragma once

#include "log/log_table.h"

#include <QChar>
#include <QIODevice>
#include <QLocale>
#include <QString>

namespace orvex {

// The choices of a CSV file: the decimal mark of numbers and the delimiter
// between fields.
struct CsvFormat {
  QChar decimalMark = u'.';
  QChar delimiter = u',';

  // What a spreadsheet in `locale` reads without asking: a decimal comma goes
  // with ";", a decimal point with ",".
  static CsvFormat ForLocale(const QLocale& locale);

  bool operator==(const CsvFormat&) const = default;
};

// The header of the time-stamp column.
inline constexpr char kCsvTimestampHeader[] = "Timestamp";

// Writes `table` as CSV (RFC 4180) in UTF-8 with a byte-order mark, every
// record ended by CR LF: first a time-stamp column (kCsvTimestampHeader,
// then for each row the ISO 8601 local time read from the date and time
// columns as a tick writes them in `locale`, or nothing), then every column of
// the table. The header row comes first; rows after the last one holding text
// (the log's trailing empty row) are left out. Read-outs (columns from 2 on,
// below the header) that are numbers in `locale`'s decimal separator
// (ReadoutNumber) are written with the format's decimal mark; every other
// text as it stands, "Disabled" included. A field holding the delimiter, a
// double quote, CR or LF is quoted, its quotes doubled.
//
// Returns false when `out` refuses a write or `progress` (told the rows
// written of the row count) cancels. Reads nothing but `table`: runs on any
// thread.
bool WriteCsv(const LogTable& table, QIODevice& out, const CsvFormat& format, const QLocale& locale,
              const LogProgress& progress = {});

// Writes the CSV file `fileName` atomically: an earlier file of that name stays
// intact unless the new one is complete. Throws Error naming the file and the
// system's reason; returns false when `progress` cancelled (nothing written).
bool ExportCsv(const LogTable& table, const QString& fileName, const CsvFormat& format,
               const QLocale& locale, const LogProgress& progress = {});

}  // namespace orvex
