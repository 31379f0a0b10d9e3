#include "log/log_writer.h"

#include <QBuffer>
#include <QFileDevice>
#include <QSysInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orvex {

namespace {

// Room for a cell line's column, row, commas and line end.
constexpr std::size_t kLineFrame = 48;
// Rows encoded as one piece by one thread: about 3 MB of text for logged rows.
constexpr int kRowsPerStretch = 2 * CellStore::kRowsPerBlock;
// Pieces encoded ahead of the one being written, at most.
constexpr qint64 kStretchesAhead = 6;
// On Linux, the disk starts writing what was handed over once this much has
// gathered, rather than all of it at the end.
constexpr qint64 kWritebackBytes = qint64(16) << 20;

char16_t* PutNumber(char16_t* out, std::uint64_t value) {
  char16_t digits[20];
  int n = 0;
  do {
    digits[n++] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

char16_t* PutLatin1(char16_t* out, const char* text) {
  while (*text != 0) *out++ = char16_t(std::uint8_t(*text++));
  return out;
}

char16_t* PutLineEnd(char16_t* out) {
  *out++ = u'\r';
  *out++ = u'\n';
  return out;
}

// UTF-16 code units, grown as needed.
class Units {
 public:
  // Room for `n` more units; write them, then commit() the end.
  char16_t* reserve(std::size_t n) {
    if (used_ + n > units_.size()) units_.resize(std::max(used_ + n, 2 * units_.size()));
    return units_.data() + used_;
  }
  void commit(const char16_t* end) { used_ = std::size_t(end - units_.data()); }
  void clear() { used_ = 0; }
  QByteArrayView bytes() const {
    return QByteArrayView(reinterpret_cast<const char*>(units_.data()),
                          qsizetype(used_ * sizeof(char16_t)));
  }
  void toLittleEndian() {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
      for (std::size_t i = 0; i < used_; ++i) units_[i] = qToLittleEndian(units_[i]);
    }
  }

 private:
  std::vector<char16_t> units_;
  std::size_t used_ = 0;
};

// Writes a cell's text. Plain ASCII without CR and LF goes across a byte a
// unit; other texts are decoded character for character. A text with a line
// break gets CR as U+0009, LF as U+0008 and U+0000 as U+0001, so that it stays
// on its line and the reader, seeing U+0008, restores it. `out` has room for
// utf8.size() + 1 units.
char16_t* PutCellLineText(char16_t* out, QByteArrayView utf8) {
  // Copied first and checked on the way, without a branch per byte: nearly
  // every text is plain.
  std::uint64_t special = 0;
  char16_t* const text = out;
  const char* in = utf8.data();
  const char* const end = in + utf8.size();
  // Eight bytes at a time: a byte of 0x80 or more, CR or LF sets its top bit
  // in `special`.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  const auto hasByte = [](std::uint64_t word, std::uint8_t byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return (x - kOnes) & ~x & kTops;
  };
  for (; end - in >= 8; in += 8, out += 8) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    special |= (word & kTops) | hasByte(word, '\r') | hasByte(word, '\n');
#ifdef __SSE2__
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
    for (int i = 0; i < 8; ++i) out[i] = char16_t(std::uint8_t(in[i]));
#endif
  }
  for (; in != end; ++in) {
    const auto b = std::uint8_t(*in);
    special |= std::uint64_t(b >= 0x80) | std::uint64_t(b == '\r') | std::uint64_t(b == '\n');
    *out++ = char16_t(b);
  }
  if (special == 0) return out;
  out = PutCellText(utf8, text);
  const auto lineBreak = [](char16_t ch) { return ch == u'\r' || ch == u'\n'; };
  if (std::any_of(text, out, lineBreak)) {
    for (char16_t* ch = text; ch != out; ++ch) {
      if (*ch == u'\r')
        *ch = u'\t';
      else if (*ch == u'\n')
        *ch = u'\b';
      else if (*ch == u'\0')
        *ch = u'\x01';
    }
  }
  return out;
}

// "<column>," for every column, written once per stretch rather than per cell.
class ColumnPrefixes {
 public:
  explicit ColumnPrefixes(int columns) : prefixes_(std::size_t(std::max(columns, 0))) {
    for (std::size_t column = 0; column < prefixes_.size(); ++column) {
      Prefix& prefix = prefixes_[column];
      char16_t* at = PutNumber(prefix.units, std::uint64_t(column));
      *at++ = u',';
      prefix.size = std::uint8_t(at - prefix.units);
    }
  }
  // The prefix of `column`, or nothing beyond the table's columns.
  char16_t* put(char16_t* out, int column) const {
    if (std::size_t(column) >= prefixes_.size()) {
      out = PutNumber(out, std::uint64_t(column));
      *out++ = u',';
      return out;
    }
    // A loop rather than a call to memmove for these few units.
    const Prefix& prefix = prefixes_[std::size_t(column)];
    for (std::uint8_t i = 0; i < prefix.size; ++i) *out++ = prefix.units[i];
    return out;
  }

 private:
  struct Prefix {
    char16_t units[22];
    std::uint8_t size = 0;
  };
  std::vector<Prefix> prefixes_;
};

// Appends the cell lines of rows [from, to) of `table`.
void EncodeRows(const LogTable& table, int from, int to, Units& out) {
  const ColumnPrefixes columns(table.columnCount());
  for (int row = table.nextStoredRow(from); row < to; ++row) {
    if (row % CellStore::kRowsPerBlock == 0) {
      row = table.nextStoredRow(row);
      if (row >= to) break;
    }
    const RowRecord record = table.row(row);
    if (record.isEmpty()) continue;
    char16_t rowDigits[24];
    char16_t* rowEnd = PutNumber(rowDigits, std::uint64_t(row));
    *rowEnd++ = u',';
    const auto rowSize = std::size_t(rowEnd - rowDigits);
    // Every cell takes at least one byte of the record (its length), and its
    // line at most a frame more than its UTF-8 bytes (UTF-8 never takes fewer
    // bytes than UTF-16 takes code units): room for the whole row at once.
    char16_t* at = out.reserve(std::size_t(record.bytes().size()) * (kLineFrame + 1));
    record.forEachCell([&](int column, QByteArrayView utf8) {
      if (utf8.isEmpty()) return;
      at = columns.put(at, column);
      for (std::size_t i = 0; i < rowSize; ++i) *at++ = rowDigits[i];
      at = PutLineEnd(PutCellLineText(at, utf8));
    });
    out.commit(at);
  }
}

// Hands written bytes to the disk early, so that the file's final flush has
// little left to wait for.
class Writeback {
 public:
  explicit Writeback(QIODevice& out) {
#ifdef Q_OS_LINUX
    if (auto* file = qobject_cast<QFileDevice*>(&out)) handle_ = file->handle();
#else
    Q_UNUSED(out);
#endif
  }
  void written(qint64 bytes) {
    end_ += bytes;
#ifdef Q_OS_LINUX
    if (handle_ >= 0 && end_ - start_ >= kWritebackBytes) {
      sync_file_range(handle_, start_, end_ - start_, SYNC_FILE_RANGE_WRITE);
      start_ = end_;
    }
#endif
  }

 private:
  int handle_ = -1;
  qint64 start_ = 0;
  qint64 end_ = 0;
};

}  // namespace

bool WriteLog(const LogTable& table, QIODevice& out, const LogProgress& progress) {
  Writeback writeback(out);
  const auto write = [&out, &writeback](Units& units) {
    units.toLittleEndian();
    if (!WriteAll(out, units.bytes())) return false;
    writeback.written(units.bytes().size());
    return true;
  };
  const int rows = table.rowCount();
  const auto report = [&progress, rows](int done) { return !progress || progress(done, rows); };
  if (!report(0)) return false;

  Units head;
  char16_t* at = head.reserve(kLineFrame);
  *at++ = u'\xFEFF';
  at = PutNumber(at, std::uint64_t(table.columnCount()));
  *at++ = u',';
  at = PutNumber(at, std::uint64_t(rows));
  head.commit(PutLineEnd(at));
  for (int column = 0; column < table.columnCount(); ++column) {
    at = PutLatin1(head.reserve(kLineFrame), "cw ");
    at = PutNumber(at, std::uint64_t(column));
    *at++ = u',';
    at = PutNumber(at, std::uint64_t(table.columnWidth(column)));
    head.commit(PutLineEnd(at));
  }

  const int stretches = (rows + kRowsPerStretch - 1) / kRowsPerStretch;
  const int lanes = std::clamp(QThread::idealThreadCount(), 1, std::max(stretches - 1, 1));
  if (lanes == 1) {
    // Small tables: no threads.
    for (int stretch = 0; stretch < stretches; ++stretch) {
      EncodeRows(table, stretch * kRowsPerStretch, std::min(rows, (stretch + 1) * kRowsPerStretch),
                 head);
      if (!write(head) || !report(std::min(rows, (stretch + 1) * kRowsPerStretch))) return false;
      head.clear();
    }
    return write(head);
  }
  if (!write(head)) return false;

  // Threads encode stretches of rows, a few ahead of the one this thread
  // writes, each into a buffer of its own; this thread writes them in order.
  std::vector<Units> encoded(static_cast<std::size_t>(kStretchesAhead));
  std::vector<char> ready(static_cast<std::size_t>(stretches), 0);
  std::mutex mutex;
  std::condition_variable changed;
  int next = 0;     // the next stretch to encode
  int written = 0;  // stretches written
  bool stop = false;
  bool failed = false;
  const auto lane = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock,
                   [&] { return stop || next >= stretches || next < written + kStretchesAhead; });
      if (stop || next >= stretches) return;
      const int stretch = next++;
      Units& units = encoded[std::size_t(stretch % kStretchesAhead)];
      lock.unlock();
      bool ok = true;
      try {
        units.clear();
        EncodeRows(table, stretch * kRowsPerStretch,
                   std::min(rows, (stretch + 1) * kRowsPerStretch), units);
        units.toLittleEndian();
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      lock.lock();
      if (!ok) {
        failed = true;
        stop = true;
      }
      ready[std::size_t(stretch)] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < lanes; ++i) threads.emplace_back(lane);
  bool ok = true;
  for (int stretch = 0; stretch < stretches && ok; ++stretch) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return stop || ready[std::size_t(stretch)] != 0; });
    if (stop) {
      ok = false;
      break;
    }
    lock.unlock();
    const Units& units = encoded[std::size_t(stretch % kStretchesAhead)];
    ok = WriteAll(out, units.bytes());
    if (ok) {
      writeback.written(units.bytes().size());
      ok = report(std::min(rows, (stretch + 1) * kRowsPerStretch));
    }
    lock.lock();
    written = stretch + 1;
    if (!ok) stop = true;
    changed.notify_all();
  }
  {
    const std::lock_guard lock(mutex);
    stop = true;
    changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  if (failed) throw std::bad_alloc();
  return ok;
}

bool WriteAll(QIODevice& out, QByteArrayView bytes) {
  const char* data = bytes.data();
  qint64 left = bytes.size();
  while (left > 0) {
    const qint64 written = out.write(data, left);
    if (written <= 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

QByteArray EncodeLog(const LogTable& table) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  WriteLog(table, buffer);
  return bytes;
}

}  // namespace orvex
