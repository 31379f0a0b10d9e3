#pragma once

#include "log/log_table.h"

#include <QByteArrayView>

#include <memory>
#include <optional>

namespace orvex {

// Limits on the size line of a .log file. A size line beyond them marks the
// file as corrupt. A year of logging every 2 seconds is under 16 million rows.
inline constexpr int kMaxLogColumns = 1000;
inline constexpr int kMaxLogRows = 50'000'000;

// Reads a .log file fed in pieces of any size (a whole file, or a stream read
// in chunks), without widgets or I/O of its own. Lines are parsed where they
// lie in the input; only an unfinished last line is kept until the next piece.
//
// The encoding follows the byte-order mark: UTF-16 LE (FF FE), UTF-16 BE
// (FE FF), UTF-8 (EF BB BF); without a mark the system's code page (the ANSI
// code page on Windows, the locale's encoding, UTF-8, elsewhere). Lines
// end at CR, LF or CR LF.
//
// Line 1, the size line: the number at its start is the column count, the
// number right after its first comma the row count; a number ends at the first
// character that is not a digit, and a missing one counts as 0. Whatever
// follows the row count is ignored ("11,3 " and "11,3,x" are 11 columns and 3
// rows). A count below 1 or beyond the limits above makes the file corrupt,
// as does a file without any line. An empty line 1 gives no size: the table
// keeps the counts and widths of the table it is loaded over.
//
// "cw <column>,<width>" lines set widths; "<column>,<row>,text" lines set
// cells; lines of either kind outside the table, and lines that follow
// neither form, are skipped. A text holding U+0008 had its line breaks
// substituted when written and gets them back.
//
// Memory grows with the cells the file holds, never with the counts it declares.
class LogReader {
 public:
  // `current`: the shape of the table the file is loaded over, kept when the
  // size line is empty.
  explicit LogReader(LogShape current = LogTable::NewLog().shape());
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Feeds the next bytes. Returns false once the file is known to be corrupt;
  // further input is then ignored.
  bool feed(QByteArrayView bytes);
  // Ends the input. The table read, or nothing when the file is corrupt.
  std::optional<LogTable> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a complete file's bytes.
std::optional<LogTable> ParseLog(QByteArrayView bytes,
                                 LogShape current = LogTable::NewLog().shape());

// Reads a complete file's bytes as ReadLogFile reads a file: cut at line
// breaks into parts of about `partBytes`, parsed on up to `threads` threads
// and put together in order. The table is the same as ParseLog's however the
// parts are cut.
std::optional<LogTable> ParseLogInParts(QByteArrayView bytes, qsizetype partBytes, int threads,
                                        LogShape current = LogTable::NewLog().shape());

}  // namespace orvex
