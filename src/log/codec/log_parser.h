#pragma once

// The .log reader's insides, shared by the streaming LogReader and the reader
// that parses a file in parts on several threads. Not part of the library's
// interface.

#include "log/cell_store.h"
#include "log/log_table.h"

#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvex::parse {

// What a run of cell and width lines gave, before it is put into a table.
//
// Cells arrive row by row in the files this program writes. A "run" is the
// stretch of cells of one row; rows of later runs are higher. A cell for a
// row below the current one is "late": it is merged into its row at the end,
// after every run, in file order.
//
// A file cut into parts is parsed part by part, each from a fresh state, and
// the parts are put together in order (Assemble): the first run of a part may
// go on the last run of the part before (a row cut in two) or even be late
// there, so its cells are kept one by one as well.
struct Part {
  struct Row {
    int row;
    RecordRef ref;  // into the RecordChunkPool the part was written to
  };
  struct Cell {
    int row;
    int column;
    bool firstRun;       // a cell of the part's first run, else a late cell
    std::size_t offset;  // of its UTF-8 text in `cellBytes`
    std::size_t length;
  };

  std::vector<Row> rows;    // the runs that hold text, in order
  std::vector<Cell> cells;  // the first run's cells and the late cells, in file order
  ByteBuffer cellBytes;
  std::vector<std::pair<int, int>> widths;  // column and width, in file order
  int firstRunRow = -1;                     // -1: the part holds no cell
  int secondRunRow = -1;                    // -1: the part has a single run at most
  int lastRunRow = -1;

  QByteArrayView text(const Cell& cell) const {
    return cellBytes.view().sliced(qsizetype(cell.offset), qsizetype(cell.length));
  }
};

// Parses cell and width lines of a table of `columns` and `rows` into a
// Part, writing each run's record through `writer`. One thread.
class PartParser {
 public:
  PartParser(int columns, int rows, RecordWriter& writer, Part& out);

  // Parses the lines in [begin, end). Every line ends at CR, LF or CR LF; when
  // `final`, the last one may end at `end` without a line break. Returns where
  // an unfinished last line starts (`end` when there is none, or when
  // `final`). Units up to `readable` (>= end) may be read, never used.
  const char16_t* parse(const char16_t* begin, const char16_t* end, const char16_t* readable,
                        bool final);
  // The last line of earlier input ended at a CR: a LF that starts the next
  // input belongs to it.
  void skipLineFeed() { skipLineFeed_ = true; }
  // Ends the part.
  void finish();

 private:
  void line(const char16_t* begin, const char16_t* end, const char16_t* readable, bool plain);
  void widthLine(const char16_t* begin, const char16_t* end);
  void setCell(int column, int row, const char16_t* text, const char16_t* end,
               const char16_t* readable, bool plain);
  void lateCell(int column, int row, const char16_t* text, const char16_t* end,
                const char16_t* readable, bool plain);
  void startRun(int row);
  void commitRow();

  struct Slice {
    std::size_t offset = 0;  // of the text in rowBytes_
    std::size_t length = 0;
  };

  const int columns_;
  const int rows_;
  RecordWriter& writer_;
  Part& out_;
  bool skipLineFeed_ = false;
  int currentRow_ = -1;
  int runs_ = 0;
  std::vector<Slice> rowCells_;  // by column; valid up to rowColumns_
  int rowColumns_ = 0;           // one past the highest column set in the row
  // While the row's cells come in column order, rowBytes_ holds them as the
  // record does (a length, then the text; columns skipped as empty cells), so
  // that committing the row is one copy.
  bool inOrder_ = true;
  ByteBuffer rowBytes_;
  // The current row's number as the file writes it, with the comma after it,
  // to recognise the next line of the same row without reading the number.
  char16_t rowDigits_[8] = {};
  int rowDigitsSize_ = 0;  // 0: not comparable
};

// The table a size line gives, empty and without texts; nothing when the line
// makes the file corrupt. An empty line gives `current`.
std::optional<LogTable> TableOfSizeLine(QStringView line, const LogShape& current);

// Puts the parts, in file order, into `table` (shaped by the size line, no
// texts yet), which adopts the pool's chunks. Returns false when the parts
// cannot be put together as they are (runs of one part fall among rows an
// earlier part already passed): the file must then be parsed as one part.
bool Assemble(LogTable& table, std::vector<Part>& parts, RecordChunkPool& pool);

// The first CR or LF in [from, end); `end` when there is none.
const char16_t* FindLineBreak(const char16_t* from, const char16_t* end);

// The encoding a file's first bytes announce, and the bytes of the mark.
struct ByteOrderMark {
  QStringConverter::Encoding encoding = QStringConverter::System;
  int size = 0;
};
// `head`: the file's first three bytes, or all of a shorter file.
ByteOrderMark ByteOrderMarkOf(QByteArrayView head);

// Turns bytes of whole lines (or the end of the input) into UTF-16, the way
// every part of a file is turned, so that a file gives the same text however
// it is cut at line breaks. Text in UTF-16 LE is used where it lies when it
// can be. One thread.
class TextDecoder {
 public:
  explicit TextDecoder(QStringConverter::Encoding encoding);
  // The text of `bytes`, valid until the next call.
  std::pair<const char16_t*, const char16_t*> decode(QByteArrayView bytes);
  int unitBytes() const { return unitBytes_; }
  // Whether the unit at `at` (unitBytes() bytes) is a CR or a LF, and which.
  bool isBreak(const char* at) const { return breakAt(at) != 0; }
  char16_t breakAt(const char* at) const;

 private:
  QStringConverter::Encoding encoding_;
  int unitBytes_;
  bool inPlace_;
  std::optional<QStringDecoder> decoder_;
  std::vector<char16_t> units_;
};

// Where a file's bytes come from, read at any position from several threads.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual qint64 size() const = 0;
  // Reads exactly `count` bytes at `at`; false with a reason otherwise.
  virtual bool read(qint64 at, char* out, qint64 count, QString& reason) = 0;
};

struct PartedReading {
  std::optional<LogTable> table;
  bool corrupt = false;
  bool cancelled = false;
  QString readError;  // the reason a read failed
};

// Reads a whole file: the size line first, then the lines after it cut into
// parts of about `partBytes` at line breaks, parsed on up to `threads`
// threads (this one included) and put together in order. `progress` is
// called on this thread with the bytes parsed so far and the source's size;
// returning false cancels the reading.
PartedReading ReadInParts(ByteSource& source, const LogShape& current, qint64 partBytes,
                          int threads, const std::function<bool(qint64, qint64)>& progress);

}  // namespace orvex::parse
