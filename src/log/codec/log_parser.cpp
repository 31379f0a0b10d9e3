#include "log_parser.h"

#include "log/log_reader.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvex::parse {

namespace {

// Numbers of the format are read up to their first character that is not a
// digit; a value this large exceeds every limit the format has.
constexpr std::uint64_t kTooLarge = std::uint64_t(1) << 60;

// Reads the decimal digits at `at`, advancing it; false when there are none.
inline bool ReadNumber(const char16_t*& at, const char16_t* end, std::uint64_t& value) {
  const char16_t* const start = at;
  std::uint64_t v = 0;
  for (; at < end; ++at) {
    const unsigned digit = unsigned(*at) - unsigned(u'0');
    if (digit > 9) break;
    v = v < kTooLarge ? v * 10 + digit : kTooLarge;
  }
  value = v;
  return at != start;
}

// Widths above this are not a column anyone can see; such a line is skipped.
constexpr std::uint64_t kMaxColumnWidth = 65535;

// Room that SIMD stores may write beyond the bytes they keep.
constexpr std::size_t kStoreSlack = 16;

// Appends a text that is not plain ASCII as UTF-8. A text holding U+0008 had
// its line breaks substituted when written: U+0009 stands for CR, U+0008 for
// LF and U+0001 for U+0000.
void AppendUnusualText(QStringView text, ByteBuffer& out) {
  QByteArray utf8;
  if (text.contains(u'\b')) {
    QString restored = text.toString();
    for (QChar& ch : restored) {
      if (ch == u'\t')
        ch = u'\r';
      else if (ch == u'\b')
        ch = u'\n';
      else if (ch == u'\x01')
        ch = u'\0';
    }
    utf8 = restored.toUtf8();
  } else {
    utf8 = text.toUtf8();
  }
  if (!utf8.isEmpty()) {
    std::memcpy(out.extend(std::size_t(utf8.size())), utf8.constData(), std::size_t(utf8.size()));
  }
}

// Writes `length` units of plain ASCII at `text` to `to` as bytes; up to 8
// bytes beyond them may be written, and units up to `readable` read.
inline void PackAscii(const char16_t* text, std::size_t length, const char16_t* readable,
                      char* to) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i < length && text + i + 8 <= readable; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(units, units));
  }
#endif
  for (; i < length; ++i) to[i] = char(text[i]);
}

// Appends `text` (plain ASCII) as bytes. Units up to `readable` may be read.
void AppendPlainText(const char16_t* text, const char16_t* end, const char16_t* readable,
                     ByteBuffer& out) {
  const auto length = std::size_t(end - text);
  if (length == 0) return;
  const std::size_t at = out.size();
  out.resize(at + length + kStoreSlack);
  PackAscii(text, length, readable, out.data() + at);
  out.resize(at + length);
}

// The first CR or LF in [from, end), reading up to `readable`. `plain` tells
// whether every unit before it is ASCII other than U+0008; it may say no for
// a line that ends at `end` without a line break.
inline const char16_t* ScanLine(const char16_t* from, const char16_t* end, const char16_t* readable,
                                bool& plain) {
  const char16_t* at = from;
  bool clean = true;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(short(u'\r'));
  const __m128i lf = _mm_set1_epi16(short(u'\n'));
  const __m128i bs = _mm_set1_epi16(short(u'\b'));
  const __m128i high = _mm_set1_epi16(short(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; at < end && at + 8 <= readable; at += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto breaks = unsigned(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf))));
    // 0xFFFF for every unit that is ASCII and not U+0008.
    const __m128i ascii = _mm_andnot_si128(_mm_cmpeq_epi16(units, bs),
                                           _mm_cmpeq_epi16(_mm_and_si128(units, high), zero));
    const unsigned unusual = ~unsigned(_mm_movemask_epi8(ascii)) & 0xFFFFu;
    if (breaks != 0) {
      const char16_t* found = at + std::countr_zero(breaks) / 2;
      if (found >= end) break;
      plain = clean && (unusual & ((1u << std::countr_zero(breaks)) - 1)) == 0;
      return found;
    }
    clean = clean && unusual == 0;
  }
  if (at >= end) {
    // Units beyond `end` may have been counted.
    plain = false;
    return end;
  }
#endif
  for (; at < end; ++at) {
    const char16_t ch = *at;
    if (ch == u'\r' || ch == u'\n') break;
    clean = clean && ch < 0x80 && ch != u'\b';
  }
  plain = clean;
  return at;
}

}  // namespace

const char16_t* FindLineBreak(const char16_t* from, const char16_t* end) {
  bool plain = false;
  return ScanLine(from, end, end, plain);
}

PartParser::PartParser(int columns, int rows, RecordWriter& writer, Part& out)
    : columns_(columns), rows_(rows), writer_(writer), out_(out), rowCells_(std::size_t(columns)) {}

namespace {

inline bool IsDigit(char16_t ch) { return unsigned(ch) - unsigned(u'0') <= 9; }

// Whether the units at `at` are `digits` (`size` units, a number and its
// comma); up to 8 units from `at` may be read.
inline bool SameDigits(const char16_t* at, const char16_t* digits, int size) {
#if defined(__SSE2__)
  const __m128i found = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits)));
  const unsigned wanted = (1u << (2 * size)) - 1;
  return (unsigned(_mm_movemask_epi8(found)) & wanted) == wanted;
#else
  return std::equal(digits, digits + size, at);
#endif
}

}  // namespace

const char16_t* PartParser::parse(const char16_t* begin, const char16_t* end,
                                  const char16_t* readable, bool final) {
  const char16_t* at = begin;
  if (skipLineFeed_ && at < end) {
    if (*at == u'\n') ++at;
    skipLineFeed_ = false;
  }
  while (at < end) {
    const char16_t* const lineStart = at;
    bool plain = false;
    const char16_t* lineEnd = nullptr;
    if (IsDigit(*at)) {
      // A cell line, the common case: "<column>,<row>,<text>".
      std::uint64_t column = 0;
      std::uint64_t row = 0;
      bool cell = ReadNumber(at, end, column) && at < end && *at == u',';
      if (cell) {
        ++at;
        if (rowDigitsSize_ > 0 && at + 8 <= readable &&
            SameDigits(at, rowDigits_, rowDigitsSize_) && at + rowDigitsSize_ <= end) {
          row = std::uint64_t(currentRow_);
          at += rowDigitsSize_;
        } else {
          cell = ReadNumber(at, end, row) && at < end && *at == u',';
          if (cell) ++at;
        }
      }
      lineEnd = ScanLine(at, end, readable, plain);
      if (lineEnd == end && !final) return lineStart;
      if (cell && column < std::uint64_t(columns_) && row < std::uint64_t(rows_)) {
        const auto length = std::size_t(lineEnd - at);
        if (int(row) == currentRow_ && plain && inOrder_ && runs_ > 1 &&
            int(column) >= rowColumns_ && length < 0x80) {
          // The next cell of the row, a short plain text: straight into the
          // record form.
          char* out =
              rowBytes_.extend(std::size_t(int(column) - rowColumns_) + 1 + length + kStoreSlack);
          for (int c = rowColumns_; c < int(column); ++c) {
            *out++ = 0;
            rowCells_[std::size_t(c)] = {0, 0};
          }
          *out++ = char(length);
          rowCells_[std::size_t(column)] = {std::size_t(out - rowBytes_.data()), length};
          PackAscii(at, length, readable, out);
          rowBytes_.resize(std::size_t(out - rowBytes_.data()) + length);
          rowColumns_ = int(column) + 1;
        } else if (int(row) < currentRow_)
          lateCell(int(column), int(row), at, lineEnd, readable, plain);
        else
          setCell(int(column), int(row), at, lineEnd, readable, plain);
      }
    } else {
      lineEnd = ScanLine(at, end, readable, plain);
      if (lineEnd == end && !final) return lineStart;
      line(lineStart, lineEnd, readable, plain);
    }
    if (lineEnd == end) return end;
    at = lineEnd + 1;
    if (*lineEnd == u'\r') {
      if (at == end)
        skipLineFeed_ = true;
      else if (*at == u'\n')
        ++at;
    }
  }
  return end;
}

void PartParser::line(const char16_t* begin, const char16_t* end, const char16_t* readable,
                      bool plain) {
  if (end - begin >= 2 && begin[0] == u'c' && begin[1] == u'w') {
    widthLine(begin, end);
    return;
  }
  const char16_t* at = begin;
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  if (!ReadNumber(at, end, column) || at == end || *at++ != u',') return;
  if (!ReadNumber(at, end, row) || at == end || *at++ != u',') return;
  if (column >= std::uint64_t(columns_) || row >= std::uint64_t(rows_)) return;
  if (int(row) < currentRow_)
    lateCell(int(column), int(row), at, end, readable, plain);
  else
    setCell(int(column), int(row), at, end, readable, plain);
}

void PartParser::widthLine(const char16_t* begin, const char16_t* end) {
  // "cw", a separator, the column, a comma and the width.
  if (end - begin < 3) return;
  const char16_t* at = begin + 3;
  std::uint64_t column = 0;
  std::uint64_t width = 0;
  if (!ReadNumber(at, end, column) || at == end || *at++ != u',') return;
  if (!ReadNumber(at, end, width) || at != end) return;
  if (column >= std::uint64_t(columns_) || width > kMaxColumnWidth) return;
  out_.widths.emplace_back(int(column), int(width));
}

void PartParser::lateCell(int column, int row, const char16_t* text, const char16_t* end,
                          const char16_t* readable, bool plain) {
  const std::size_t offset = out_.cellBytes.size();
  if (plain)
    AppendPlainText(text, end, readable, out_.cellBytes);
  else
    AppendUnusualText(QStringView(text, end), out_.cellBytes);
  out_.cells.push_back({row, column, false, offset, out_.cellBytes.size() - offset});
}

void PartParser::startRun(int row) {
  commitRow();
  currentRow_ = row;
  ++runs_;
  if (runs_ == 1)
    out_.firstRunRow = row;
  else if (runs_ == 2)
    out_.secondRunRow = row;
  // The number as this program writes it, and its comma.
  char16_t digits[12];
  int size = 0;
  for (unsigned value = unsigned(row);; value /= 10) {
    digits[size++] = char16_t(u'0' + value % 10);
    if (value < 10) break;
  }
  rowDigitsSize_ = size < 8 ? size + 1 : 0;
  if (rowDigitsSize_ > 0) {
    std::reverse_copy(digits, digits + size, rowDigits_);
    rowDigits_[size] = u',';
  }
}

void PartParser::setCell(int column, int row, const char16_t* text, const char16_t* end,
                         const char16_t* readable, bool plain) {
  if (row > currentRow_) startRun(row);
  if (column < rowColumns_) inOrder_ = false;
  std::size_t offset = 0;
  if (inOrder_) {
    // Columns skipped are empty cells of the record.
    for (int c = rowColumns_; c < column; ++c) {
      *rowBytes_.extend(1) = 0;
      rowCells_[std::size_t(c)] = {rowBytes_.size(), 0};
    }
    const std::size_t lengthAt = rowBytes_.size();
    rowBytes_.extend(1);
    offset = rowBytes_.size();
    if (plain)
      AppendPlainText(text, end, readable, rowBytes_);
    else
      AppendUnusualText(QStringView(text, end), rowBytes_);
    const std::size_t length = rowBytes_.size() - offset;
    if (length < 0x80) {
      rowBytes_.data()[lengthAt] = char(length);
    } else {
      const std::size_t extra = RowRecord::VarintSize(length) - 1;
      rowBytes_.extend(extra);
      char* const bytes = rowBytes_.data();
      std::memmove(bytes + offset + extra, bytes + offset, length);
      RowRecord::PutVarint(length, bytes + lengthAt);
      offset += extra;
    }
  } else {
    offset = rowBytes_.size();
    if (plain)
      AppendPlainText(text, end, readable, rowBytes_);
    else
      AppendUnusualText(QStringView(text, end), rowBytes_);
  }
  Slice& slice = rowCells_[std::size_t(column)];
  slice = {offset, rowBytes_.size() - offset};
  if (column >= rowColumns_) {
    for (int c = rowColumns_; c < column; ++c) {
      if (!inOrder_) rowCells_[std::size_t(c)] = {};
    }
    rowColumns_ = column + 1;
  }
  if (runs_ == 1) {
    // Kept one by one: the run may go on a row of the part before.
    const std::size_t at = out_.cellBytes.size();
    if (slice.length > 0) {
      std::memcpy(out_.cellBytes.extend(slice.length), rowBytes_.data() + slice.offset,
                  slice.length);
    }
    out_.cells.push_back({row, column, true, at, slice.length});
  }
}

void PartParser::commitRow() {
  if (currentRow_ < 0) return;
  int count = rowColumns_;
  while (count > 0 && rowCells_[std::size_t(count - 1)].length == 0) --count;
  if (count > 0) {
    const std::size_t countSize = RowRecord::VarintSize(std::uint64_t(count));
    RecordRef ref;
    if (inOrder_) {
      // The cells are in record form already, up to the last one with text.
      const Slice& last = rowCells_[std::size_t(count - 1)];
      const std::size_t cellsSize = last.offset + last.length;
      char* out = writer_.place(countSize + cellsSize, ref);
      out += RowRecord::PutVarint(std::uint64_t(count), out);
      std::memcpy(out, rowBytes_.data(), cellsSize);
    } else {
      std::size_t size = countSize;
      for (int c = 0; c < count; ++c) {
        const std::size_t length = rowCells_[std::size_t(c)].length;
        size += RowRecord::VarintSize(length) + length;
      }
      char* out = writer_.place(size, ref);
      out += RowRecord::PutVarint(std::uint64_t(count), out);
      for (int c = 0; c < count; ++c) {
        const Slice& slice = rowCells_[std::size_t(c)];
        out += RowRecord::PutVarint(slice.length, out);
        if (slice.length > 0) std::memcpy(out, rowBytes_.data() + slice.offset, slice.length);
        out += slice.length;
      }
    }
    out_.rows.push_back({currentRow_, ref});
  }
  rowColumns_ = 0;
  inOrder_ = true;
  rowBytes_.clear();
}

void PartParser::finish() {
  commitRow();
  out_.lastRunRow = currentRow_;
}

std::optional<LogTable> TableOfSizeLine(QStringView line, const LogShape& current) {
  if (line.isEmpty()) return LogTable(current);
  const char16_t* const end = line.utf16() + line.size();
  const char16_t* at = line.utf16();
  std::uint64_t columns = 0;
  if (!ReadNumber(at, end, columns)) return std::nullopt;
  const qsizetype comma = line.indexOf(u',');
  std::uint64_t rows = 0;
  if (comma < 0) return std::nullopt;
  at = line.utf16() + comma + 1;
  if (!ReadNumber(at, end, rows)) return std::nullopt;
  if (columns < 1 || columns > std::uint64_t(kMaxLogColumns) || rows < 1 ||
      rows > std::uint64_t(kMaxLogRows)) {
    return std::nullopt;
  }
  return LogTable(int(columns), int(rows));
}

namespace {

struct LateCell {
  int row;
  int column;
  QByteArrayView utf8;
};

// Writes `cells` (by column, views that outlive the call) as row `row`.
void SetRowCells(LogTable& table, int row, std::vector<QByteArrayView>& cells,
                 std::vector<char>& record) {
  std::size_t count = cells.size();
  while (count > 0 && cells[count - 1].isEmpty()) --count;
  record.clear();
  if (count > 0) {
    RowRecord::AppendVarint(count, record);
    for (std::size_t c = 0; c < count; ++c) {
      RowRecord::AppendVarint(std::uint64_t(cells[c].size()), record);
      record.insert(record.end(), cells[c].begin(), cells[c].end());
    }
  }
  table.setRowRecord(row, QByteArrayView(record.data(), qsizetype(record.size())));
}

void CellsOfRow(const LogTable& table, int row, std::vector<QByteArrayView>& cells) {
  cells.assign(std::size_t(table.columnCount()), QByteArrayView());
  table.row(row).forEachCell(
      [&cells](int column, QByteArrayView utf8) { cells[std::size_t(column)] = utf8; });
}

}  // namespace

bool Assemble(LogTable& table, std::vector<Part>& parts, RecordChunkPool& pool) {
  table.adoptRecordChunks(pool.take());
  std::vector<LateCell> late;
  std::vector<QByteArrayView> cells;
  std::vector<char> record;
  int passed = -1;  // the highest row of a run so far
  for (const Part& part : parts) {
    for (const auto& [column, width] : part.widths) table.setColumnWidth(column, width);
    if (part.firstRunRow < 0) continue;
    const int first = part.firstRunRow;
    std::size_t runs = 0;  // of part.rows, the first run not yet handled
    if (first <= passed) {
      if (!part.rows.empty() && part.rows[0].row == first) runs = 1;
      // Later runs of the part would have been late too, cell by cell.
      if (first < passed && part.secondRunRow >= 0 && part.secondRunRow <= passed) return false;
    }
    if (first == passed) {
      // The row the part before ended in goes on.
      CellsOfRow(table, first, cells);
      for (const Part::Cell& cell : part.cells) {
        if (cell.firstRun) cells[std::size_t(cell.column)] = part.text(cell);
      }
      SetRowCells(table, first, cells, record);
    }
    for (const Part::Cell& cell : part.cells) {
      if (!cell.firstRun || first < passed)
        late.push_back({cell.row, cell.column, part.text(cell)});
    }
    for (; runs < part.rows.size(); ++runs) {
      table.setRowRecordRef(part.rows[runs].row, part.rows[runs].ref);
    }
    passed = std::max(passed, part.lastRunRow);
  }

  // Every late cell came after all cells its row had in runs, so applying them
  // in file order keeps the file's last text for each cell.
  std::stable_sort(late.begin(), late.end(),
                   [](const LateCell& a, const LateCell& b) { return a.row < b.row; });
  for (std::size_t i = 0; i < late.size();) {
    const int row = late[i].row;
    CellsOfRow(table, row, cells);
    for (; i < late.size() && late[i].row == row; ++i) {
      cells[std::size_t(late[i].column)] = late[i].utf8;
    }
    SetRowCells(table, row, cells, record);
  }
  return true;
}

}  // namespace orvex::parse
