#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace orvex {

// Cell texts are stored as UTF-8. These turn a stored text back into UTF-16
// keeping every character, a leading U+FEFF included: QString::fromUtf8 takes
// that one for a byte-order mark and drops it.
QString CellText(QByteArrayView utf8);
// Writes the UTF-16 code units of `utf8` to `out`, which has room for
// utf8.size() + 1 of them (the decoder's margin); returns the end.
char16_t* PutCellText(QByteArrayView utf8, char16_t* out);

// A growing byte buffer that leaves the bytes it grows into uninitialised,
// for building records without clearing memory first.
class ByteBuffer {
 public:
  // Room for `n` more bytes at the end; the caller writes all of them.
  char* extend(std::size_t n) {
    if (size_ + n > capacity_) grow(size_ + n);
    char* at = bytes_.get() + size_;
    size_ += n;
    return at;
  }
  void resize(std::size_t size) {
    if (size > capacity_) grow(size);
    size_ = size;
  }
  void clear() { size_ = 0; }
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  QByteArrayView view() const { return QByteArrayView(bytes_.get(), qsizetype(size_)); }

 private:
  void grow(std::size_t atLeast);

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The encoded cells of one row: a varint cell count, then per cell a varint
// byte length and the cell's UTF-8 text. Trailing empty cells are left out, so
// a row without text encodes to nothing.
class RowRecord {
 public:
  // Appends the record of `cells` to `out` (cleared first).
  static void Encode(std::span<const QString> cells, std::vector<char>& out);
  // The same for cells given as UTF-8.
  static void EncodeUtf8(std::span<const QByteArrayView> cells, std::vector<char>& out);

  explicit RowRecord(QByteArrayView bytes = {}) : bytes_(bytes) {}

  // The UTF-8 text of `column`, empty when the row holds none there.
  QByteArrayView cell(int column) const;

  // Walks the stored cells in column order; `visit(column, utf8)` is called for
  // every stored cell, empty ones included.
  template <typename Visit>
  void forEachCell(Visit&& visit) const {
    std::size_t pos = 0;
    const std::uint64_t count = ReadShortVarint(bytes_, pos);
    for (std::uint64_t column = 0; column < count && pos <= std::size_t(bytes_.size()); ++column) {
      const std::uint64_t length = ReadShortVarint(bytes_, pos);
      if (length > std::size_t(bytes_.size()) - pos) return;
      visit(int(column), bytes_.sliced(qsizetype(pos), qsizetype(length)));
      pos += length;
    }
  }

  bool isEmpty() const { return bytes_.isEmpty(); }
  QByteArrayView bytes() const { return bytes_; }

  static constexpr std::size_t kMaxVarintBytes = 10;
  // Writes `value` to `out` (room for kMaxVarintBytes); returns the bytes written.
  static std::size_t PutVarint(std::uint64_t value, char* out);
  static std::size_t VarintSize(std::uint64_t value);
  static void AppendVarint(std::uint64_t value, std::vector<char>& out);
  // Reads a varint at `pos` and advances it; a truncated varint reads as 0 with
  // `pos` at the end.
  static std::uint64_t ReadVarint(QByteArrayView bytes, std::size_t& pos);
  // The same, one-byte values (nearly every count and length) read in line.
  static std::uint64_t ReadShortVarint(QByteArrayView bytes, std::size_t& pos) {
    if (pos < std::size_t(bytes.size())) {
      const auto byte = std::uint8_t(bytes[qsizetype(pos)]);
      if (byte < 0x80) {
        ++pos;
        return byte;
      }
    }
    return ReadVarint(bytes, pos);
  }

 private:
  QByteArrayView bytes_;
};

// Hands memory that the C library's heap holds free back to the system, after
// a large table or the temporaries of reading one went (a table's own storage
// goes back at once).
void ReleaseFreedMemory();

// Where a row's record lies: a 1-based index into the store's chunks (0: the
// row has no record) and the offset of the record's length prefix there.
struct RecordRef {
  std::uint32_t chunk = 0;
  std::uint32_t offset = 0;
};

// Memory for row records, in whole pages taken from the system and given back
// to it when the last store, copy or writer using them lets go. Copies share
// the memory.
class RecordChunk {
 public:
  RecordChunk() = default;
  // Throws std::bad_alloc when the system has no memory.
  static RecordChunk Allocate(std::size_t size, bool prefault = false);

  char* bytes() const { return bytes_; }
  std::size_t size() const { return size_; }
  // Gives the pages beyond `keep` bytes back; only while nothing else shares
  // the chunk.
  void shrink(std::size_t keep);

 private:
  struct Pages;
  std::shared_ptr<Pages> pages_;
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// The chunks that several threads write records into at the same time, each
// through a RecordWriter of its own, for a store to adopt afterwards: a
// record's reference is valid in the store that adopts the pool's chunks.
// Thread-safe.
class RecordChunkPool {
 public:
  // Adds `chunk`; returns its 1-based index.
  std::uint32_t add(RecordChunk chunk);
  void shrink(std::uint32_t index, std::size_t keep);
  // The chunks in index order; the pool is empty afterwards.
  std::vector<RecordChunk> take();

 private:
  std::mutex mutex_;
  std::vector<RecordChunk> chunks_;
};

// Places records into chunks of a pool. One thread.
class RecordWriter {
 public:
  explicit RecordWriter(RecordChunkPool& pool) : pool_(pool) {}
  ~RecordWriter() { finish(); }
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Room for a record of `size` (> 0) bytes after its length prefix; `ref`
  // is where it lies. The caller writes all of it.
  char* place(std::size_t size, RecordRef& ref);
  // Gives the unused pages of the current chunk back.
  void finish();

 private:
  RecordChunkPool& pool_;
  RecordChunk current_;
  std::uint32_t currentIndex_ = 0;
  std::size_t used_ = 0;
};

// Row records by row index, for tables of millions of rows.
//
// Records live in an append-only arena of large chunks, and row references in
// fixed blocks of rows allocated on the first write into them. Storing a row
// never copies or moves another row; replacing a row leaves its old bytes
// behind, which only happens when a file lists a row's cells out of order.
// Rows never written cost nothing beyond one pointer per block of rows. All of
// it is page memory (PageMemory): a store that goes leaves no heap behind.
//
// A copy is cheap and shares the records and blocks with its original: a
// block is copied only when one side writes into it, and records are never
// changed in place. So a copy can be read on another thread while the
// original goes on changing on its own (a save or print of the rows as they
// were when it began). Otherwise a store belongs to one thread at a time.
class CellStore {
 public:
  static constexpr int kRowsPerBlock = 4096;

  CellStore() = default;
  CellStore(const CellStore& other);
  CellStore& operator=(const CellStore& other);
  CellStore(CellStore&&) noexcept = default;
  CellStore& operator=(CellStore&&) noexcept = default;

  // Stores `record` as row `row` (>= 0), replacing any earlier record; an empty
  // record makes the row empty.
  void setRecord(int row, QByteArrayView record);
  // Room for a record of `size` (> 0) bytes as row `row`, replacing any
  // earlier record; the caller writes all of it before the next call.
  char* allocateRecord(int row, std::size_t size);
  RowRecord record(int row) const;

  // Takes the chunks a RecordChunkPool's writers filled; only into a store
  // that holds no records yet. Then setRecordRef() points rows at them.
  void adoptChunks(std::vector<RecordChunk> chunks);
  void setRecordRef(int row, RecordRef ref);

  // One past the highest row that may hold a record; rows at or above it are empty.
  int rowLimit() const { return int(blocks_.size()) * kRowsPerBlock; }
  // Whether the block of rows holding `row` was ever written; lets a reader skip
  // large empty stretches.
  bool blockAllocated(int row) const;

  // Bytes held by the arena and the row blocks.
  std::size_t bytesAllocated() const;

 private:
  using Block = std::shared_ptr<RecordRef[]>;

  RecordRef* refOf(int row);
  char* place(std::size_t size, RecordRef& ref);

  std::vector<Block> blocks_;
  std::vector<RecordChunk> chunks_;
  std::size_t currentChunk_ = 0;  // 1-based; 0 until the first record of this store
  std::size_t currentUsed_ = 0;
};

}  // namespace orvex
