/*
 * Decodes a log file's bytes to UTF-16 and parses its lines into a LogTable, either as a stream or
 * in parallel parts. LogReader holds the first three bytes until the byte-order mark is known. It
 * then passes only whole lines to State::process and keeps an unfinished last line in carry. The
 * first line is the size line, which creates the table and the PartParser that fills one Part.
 * ReadInParts reads the size line itself, splits the rest into byte ranges that start where lines
 * start, parses them on several threads into separate Parts and assembles them in order.
 */
#include "log/log_reader.h"

#include "log_parser.h"
#include "page_memory.h"

#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace orvex {

namespace parse {

// Bytes past the end of head count as zero, so a head too short for a mark never matches it. With
// no mark the result is the system encoding with a size of 0; the UTF-8 mark EF BB BF gives size
// 3.
ByteOrderMark ByteOrderMarkOf(QByteArrayView head) {
  const auto byte = [head](int i) { return i < head.size() ? std::uint8_t(head[i]) : 0; };
  if (byte(0) == 0xFF && byte(1) == 0xFE) return {QStringConverter::Utf16LE, 2};
  if (byte(0) == 0xFE && byte(1) == 0xFF) return {QStringConverter::Utf16BE, 2};
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return {QStringConverter::Utf8, 3};
  return {QStringConverter::System, 0};
}

// A unit is 2 bytes for either UTF-16 and 1 otherwise. Only UTF-16LE on a little-endian host is
// read in place, since its bytes already are char16_t units, and only then is no QStringDecoder
// created.
TextDecoder::TextDecoder(QStringConverter::Encoding encoding)
    : encoding_(encoding),
      unitBytes_(
          encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE ? 2 : 1),
      inPlace_(encoding == QStringConverter::Utf16LE &&
               QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
  if (!inPlace_) {
    // Text after a stripped mark is all content: a second mark is a
    // character. Stateless: each run of lines is decoded on its own.
    decoder_.emplace(encoding,
                     QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  }
}

// The range points either into the input itself, when it holds whole units at an address aligned
// for char16_t, or into units_, so it stays valid only until the next decode or until the input is
// freed.
std::pair<const char16_t*, const char16_t*> TextDecoder::decode(QByteArrayView bytes) {
  if (inPlace_) {
    // The file's own code units; a byte left over at the end of the input
    // stands for a character that could not be read.
    const qsizetype units = bytes.size() / 2;
    const bool odd = bytes.size() % 2 != 0;
    if (!odd && reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) == 0) {
      const auto* text = reinterpret_cast<const char16_t*>(bytes.data());
      return {text, text + units};
    }
    // For example, 7 bytes give 3 copied units plus one replacement character.
    units_.resize(std::size_t(units) + (odd ? 1 : 0));
    if (units > 0) std::memcpy(units_.data(), bytes.data(), std::size_t(units) * 2);
    if (odd) units_.back() = char16_t(QChar::ReplacementCharacter);
    return {units_.data(), units_.data() + units_.size()};
  }
  units_.resize(std::size_t(decoder_->requiredSpace(bytes.size())));
  const QChar* end = decoder_->appendToBuffer(reinterpret_cast<QChar*>(units_.data()), bytes);
  return {units_.data(), reinterpret_cast<const char16_t*>(end)};
}

// Reads the one unit at `at` and returns '\r' or '\n' when it is that character, else 0. In UTF-16
// the other byte must be zero, so the LE bytes 0D 00 give '\r' while 0D 01 give 0.
char16_t TextDecoder::breakAt(const char* at) const {
  char ch = at[0];
  if (unitBytes_ == 2) {
    const bool little = encoding_ == QStringConverter::Utf16LE;
    if (at[little ? 1 : 0] != 0) return 0;
    ch = at[little ? 0 : 1];
  }
  return ch == '\r' || ch == '\n' ? char16_t(ch) : 0;
}

}  // namespace parse

// ---------------------------------------------------------------------------
// The streaming reader: one part, lines parsed where they lie in each piece.

struct LogReader::State {
  explicit State(LogShape shape) : current(std::move(shape)), writer(pool) {}

  // Bytes of whole lines, or the end of the input when `final`.
  void process(QByteArrayView bytes, bool final);
  // Input after the byte-order mark.
  void consume(QByteArrayView bytes);
  // Returns the offset just past the last line break, or 0 when there is none. It scans backward
  // over whole units only, so with 2-byte units and 9 bytes it starts at offset 6 and ignores the
  // odd last byte.
  qsizetype afterLastBreak(QByteArrayView bytes) const;

  LogShape current;
  bool corrupt = false;
  bool bomKnown = false;
  QByteArray head;  // the first bytes, until the byte-order mark is known
  std::optional<parse::TextDecoder> decoder;
  QByteArray carry;  // the bytes of an unfinished last line
  bool lineFeedAfterSizeLine = false;
  std::optional<LogTable> table;
  RecordChunkPool pool;
  RecordWriter writer;
  parse::Part part;
  std::optional<parse::PartParser> parser;
};

qsizetype LogReader::State::afterLastBreak(QByteArrayView bytes) const {
  const int unit = decoder->unitBytes();
  for (qsizetype i = (bytes.size() / unit - 1) * unit; i >= 0; i -= unit) {
    if (decoder->isBreak(bytes.data() + i)) return i + unit;
  }
  return 0;
}

// An empty piece is skipped unless it is the last, which still has to reach the parser for a line
// left without a break.
void LogReader::State::process(QByteArrayView bytes, bool final) {
  if (bytes.isEmpty() && !final) return;
  auto [text, end] = decoder->decode(bytes);
  // No text, no line: a file without any line has no size line either.
  if (text == end) return;
  if (!table) {
    const char16_t* lineEnd = parse::FindLineBreak(text, end);
    table = parse::TableOfSizeLine(QStringView(text, lineEnd), current);
    if (!table) {
      corrupt = true;
      return;
    }
    parser.emplace(table->columnCount(), table->rowCount(), writer, part);
    text = lineEnd;
    if (lineEnd < end) {
      text = lineEnd + 1;
      // A CR ending this piece may be followed by an LF at the start of the next; skipLineFeed
      // tells the parser to drop it there.
      if (*lineEnd == u'\r') {
        if (text == end)
          parser->skipLineFeed();
        else if (*text == u'\n')
          ++text;
      }
    }
  }
  // The readable limit equals the end, so the parser reads nothing past the decoded text.
  parser->parse(text, end, end, final);
}

void LogReader::State::consume(QByteArrayView bytes) {
  const int unit = decoder->unitBytes();
  if (!carry.isEmpty()) {
    // An odd carry in UTF-16 means a unit was split between two inputs. One byte of the new input
    // completes it, and if that unit is a break the carried line is whole.
    if (carry.size() % unit != 0 && !bytes.isEmpty()) {
      // A unit cut in two: complete it.
      carry.append(bytes[0]);
      bytes = bytes.sliced(1);
      if (decoder->isBreak(carry.constData() + carry.size() - unit)) {
        process(carry, false);
        carry.clear();
      }
    }
    if (!carry.isEmpty()) {
      // The unfinished line goes on up to the first line break.
      qsizetype first = -1;
      for (qsizetype i = 0; i + unit <= bytes.size(); i += unit) {
        if (decoder->isBreak(bytes.data() + i)) {
          first = i + unit;
          break;
        }
      }
      // No break at all: the whole input belongs to the unfinished line and nothing is parsed yet.
      if (first < 0) {
        carry.append(bytes);
        return;
      }
      carry.append(bytes.first(first));
      process(carry, false);
      carry.clear();
      bytes = bytes.sliced(first);
    }
  }
  const qsizetype whole = afterLastBreak(bytes);
  process(bytes.first(whole), false);
  if (!corrupt) carry = bytes.sliced(whole).toByteArray();
}

LogReader::LogReader(LogShape current) : state_(std::make_unique<State>(std::move(current))) {}

LogReader::~LogReader() = default;

// Returns false once the input is found corrupt; while no mark is known, the bytes only collect in
// head, since three are needed to tell a UTF-8 mark apart.
bool LogReader::feed(QByteArrayView bytes) {
  State& s = *state_;
  if (s.corrupt) return false;
  if (!s.bomKnown) {
    s.head.append(bytes);
    if (s.head.size() < 3) return true;
    s.bomKnown = true;
    const parse::ByteOrderMark mark = parse::ByteOrderMarkOf(s.head);
    s.decoder.emplace(mark.encoding);
    const QByteArray head = std::exchange(s.head, QByteArray());
    s.consume(QByteArrayView(head).sliced(mark.size));
    return !s.corrupt;
  }
  s.consume(bytes);
  return !s.corrupt;
}

// An input shorter than three bytes in all has its mark decided here, on what arrived: FF FE alone
// gives UTF-16LE with nothing left to parse.
std::optional<LogTable> LogReader::finish() {
  State& s = *state_;
  if (!s.corrupt && !s.bomKnown) {
    s.bomKnown = true;
    const parse::ByteOrderMark mark = parse::ByteOrderMarkOf(s.head);
    s.decoder.emplace(mark.encoding);
    s.carry = s.head.sliced(std::min<qsizetype>(mark.size, s.head.size()));
    s.head.clear();
  }
  if (!s.corrupt) s.process(s.carry, true);
  s.carry.clear();
  // No table means either a bad size line or no text at all, as for an empty file.
  if (s.corrupt || !s.table) return std::nullopt;
  s.parser->finish();
  s.writer.finish();
  std::vector<parse::Part> parts;
  parts.push_back(std::move(s.part));
  std::optional<LogTable> table = std::move(s.table);
  s.table.reset();
  parse::Assemble(*table, parts, s.pool);  // a single part always fits
  return table;
}

std::optional<LogTable> ParseLog(QByteArrayView bytes, LogShape current) {
  LogReader reader(std::move(current));
  reader.feed(bytes);
  return reader.finish();
}

// ---------------------------------------------------------------------------
// Reading in parts.

namespace parse {

namespace {

// A growing buffer of page memory, with room to read a little beyond its
// contents.
class PageBuffer {
 public:
  PageBuffer() = default;
  ~PageBuffer() { PageMemory::Release(memory_, size_); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Returns room for at least size bytes plus kSlack. When it grows, the old block is released
  // first, so earlier contents are lost, and the new size is at least double the old one, rounded
  // up to whole pages. On failure the capacity drops to 0 and std::bad_alloc is thrown.
  char* reserve(std::size_t size) {
    const std::size_t need = size + kSlack;
    if (need > size_) {
      PageMemory::Release(memory_, size_);
      size_ = PageMemory::RoundUp(std::max(need, 2 * size_));
      memory_ = PageMemory::Allocate(size_);
      if (memory_ == nullptr) {
        size_ = 0;
        throw std::bad_alloc();
      }
    }
    return static_cast<char*>(memory_);
  }
  std::size_t capacity() const { return size_; }

 private:
  static constexpr std::size_t kSlack = 64;
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
  qint64 size() const override { return bytes_.size(); }
  bool read(qint64 at, char* out, qint64 count, QString&) override {
    if (count > 0) std::memcpy(out, bytes_.data() + at, std::size_t(count));
    return true;
  }

 private:
  QByteArrayView bytes_;
};

constexpr qint64 kProbeBytes = 4096;

// The first position at or after `at` (a unit boundary after the size line,
// before `size`) where a line starts; `size` when no line starts there.
qint64 LineStartAtOrAfter(ByteSource& source, const TextDecoder& text, qint64 at, qint64 size) {
  const int unit = text.unitBytes();
  char window[kProbeBytes + 8];
  // The unit before `at` ends a line, or the line goes on from there.
  qint64 from = at - unit;
  QString reason;
  for (;;) {
    const qint64 count = std::min<qint64>(kProbeBytes, size - from);
    if (!source.read(from, window, count, reason)) throw reason;
    for (qint64 i = 0; i + unit <= count; i += unit) {
      const char16_t ch = text.breakAt(window + i);
      if (ch == 0) continue;
      const qint64 next = from + i + unit;
      if (ch == u'\n' || next + unit > size) return next;
      // A CR: a LF right after it belongs to it.
      char following[2];
      if (!source.read(next, following, unit, reason)) throw reason;
      // An LF right after a CR is part of the same break, so the line starts after both.
      return text.breakAt(following) == u'\n' ? next + unit : next;
    }
    from += count / unit * unit;
    if (count < kProbeBytes || from + unit > size) return size;
  }
}

}  // namespace

// On a read failure readError holds the reason, on a bad size line corrupt is set, and on
// cancellation cancelled is set. In each of these cases the result holds no table.
PartedReading ReadInParts(ByteSource& source, const LogShape& current, qint64 partBytes,
                          int threads, const std::function<bool(qint64, qint64)>& progress) {
  PartedReading result;
  const qint64 size = source.size();
  try {
    if (progress && !progress(0, size)) {
      result.cancelled = true;
      return result;
    }
    char head[3] = {};
    const qint64 headSize = std::min<qint64>(3, size);
    if (!source.read(0, head, headSize, result.readError)) return result;
    const ByteOrderMark mark = ByteOrderMarkOf(QByteArrayView(head, headSize));
    TextDecoder text(mark.encoding);
    const int unit = text.unitBytes();

    // The size line, up to its line break.
    QByteArray sizeLine;
    qint64 body = size;
    char16_t sizeLineEnd = 0;
    // Reads 64 KiB at a time until a break is found; body becomes the offset just past it, or
    // stays size when the file is one line.
    for (qint64 at = mark.size; at < size && sizeLineEnd == 0;) {
      const qint64 count = std::min<qint64>(qint64(64) << 10, size - at);
      const qsizetype start = sizeLine.size();
      sizeLine.resize(start + count);
      if (!source.read(at, sizeLine.data() + start, count, result.readError)) return result;
      for (qsizetype i = start; i + unit <= sizeLine.size(); i += unit) {
        sizeLineEnd = text.breakAt(sizeLine.constData() + i);
        if (sizeLineEnd != 0) {
          body = mark.size + i + unit;
          sizeLine.truncate(i);
          break;
        }
      }
      at += count;
    }
    if (sizeLineEnd == u'\r' && body + unit <= size) {
      char following[2];
      if (!source.read(body, following, unit, result.readError)) return result;
      if (text.breakAt(following) == u'\n') body += unit;
    }
    {
      const auto [begin, end] = text.decode(sizeLine);
      // Without any text or line break, the file has not a single line.
      if (sizeLineEnd != 0 || begin != end)
        result.table = TableOfSizeLine(QStringView(begin, end), current);
    }
    if (!result.table) {
      result.corrupt = true;
      return result;
    }
    if (body >= size) return result;

    // partBytes is rounded down to whole units, with at least one unit: 1001 bytes with 2-byte
    // units gives 1000. partCount rounds up, so a body of 2500 bytes gives 3 parts, and lanes lies
    // between 1 and partCount.
    const qint64 step = std::max<qint64>(partBytes / unit * unit, unit);
    const qint64 partCount = (size - body + step - 1) / step;
    const int lanes = int(std::clamp<qint64>(threads, 1, partCount));
    const int columns = result.table->columnCount();
    const int rows = result.table->rowCount();
    std::vector<Part> parts(static_cast<std::size_t>(partCount));
    RecordChunkPool pool;
    // Each lane takes the next unparsed index from this counter until all are taken or stop is
    // set.
    std::atomic<qint64> nextPart{0};
    std::atomic<qint64> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable laneEnded;
    int lanesRunning = lanes;
    QString failure;

    const auto lane = [&] {
      try {
        RecordWriter writer(pool);
        TextDecoder decoder(mark.encoding);
        PageBuffer buffer;
        QString reason;
        for (qint64 index; !stop && (index = nextPart++) < partCount;) {
          const qint64 from = body + index * step;
          const qint64 to = std::min(from + step, size);
          // Both ends use the same line-start search, so the end of part i and the start of part
          // i+1 are the same offset. A line crossing a boundary is parsed only by the part it
          // starts in, and a part lying inside one long line stays empty.
          const qint64 start = index == 0 ? body : LineStartAtOrAfter(source, text, from, size);
          const qint64 end =
              index == partCount - 1 ? size : LineStartAtOrAfter(source, text, to, size);
          if (start < end) {
            char* bytes = buffer.reserve(std::size_t(end - start));
            if (!source.read(start, bytes, end - start, reason)) throw reason;
            const auto [begin, last] = decoder.decode(QByteArrayView(bytes, end - start));
            // Units beyond the text may be read where they lie in the buffer.
            const char16_t* readable =
                begin == reinterpret_cast<const char16_t*>(bytes)
                    ? reinterpret_cast<const char16_t*>(bytes + buffer.capacity()) - 8
                    : last;
            PartParser parser(columns, rows, writer, parts[std::size_t(index)]);
            parser.parse(begin, last, std::max(readable, last), true);
            parser.finish();
          }
          // Counts the part's nominal range, so done sums to the body's size once every part is
          // taken.
          done += to - from;
        }
      } catch (const QString& reason) {
        const std::lock_guard lock(mutex);
        if (failure.isEmpty()) failure = reason;
        stop = true;
      } catch (const std::bad_alloc&) {
        const std::lock_guard lock(mutex);
        if (failure.isEmpty()) failure = QStringLiteral("Out of memory");
        stop = true;
      }
      const std::lock_guard lock(mutex);
      --lanesRunning;
      laneEnded.notify_all();
    };

    std::vector<std::thread> others;
    for (int i = 1; i < lanes; ++i) others.emplace_back(lane);
    // With progress, the own lane runs on a further thread. This thread reports done about every
    // 50 milliseconds and whenever a lane ends, and stops all lanes when progress returns false.
    if (progress) {
      // This thread parses too and, between its parts and after them, tells
      // how far the reading got.
      std::thread own(lane);
      std::unique_lock lock(mutex);
      while (lanesRunning > 0) {
        laneEnded.wait_for(lock, std::chrono::milliseconds(50));
        lock.unlock();
        if (!stop && !progress(done, size)) {
          stop = true;
          result.cancelled = true;
        }
        lock.lock();
      }
      lock.unlock();
      own.join();
    } else {
      lane();
    }
    for (std::thread& other : others) other.join();

    if (result.cancelled || !failure.isEmpty()) {
      result.table.reset();
      result.readError = failure;
      return result;
    }
    if (!Assemble(*result.table, parts, pool)) {
      // Rows out of order across parts: the file read as one part.
      parts.clear();
      // The reading, and its progress reports, start over from the beginning.
      return ReadInParts(source, current, size, 1, progress);
    }
    return result;
  } catch (const std::bad_alloc&) {
    result.table.reset();
    result.readError = QStringLiteral("Out of memory");
    return result;
  }
}

}  // namespace parse

std::optional<LogTable> ParseLogInParts(QByteArrayView bytes, qsizetype partBytes, int threads,
                                        LogShape current) {
  parse::MemorySource source(bytes);
  return parse::ReadInParts(source, current, partBytes, threads, {}).table;
}

}  // namespace orvex
