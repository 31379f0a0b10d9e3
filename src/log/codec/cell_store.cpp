/*
 * Keeps encoded row records in page-memory chunks and maps row indices to them. RowRecord encodes
 * a row as a varint cell count, then a varint length and UTF-8 bytes per cell. CellStore::place
 * and RecordWriter::place both write a varint length prefix, return room for the record body and
 * report a RecordRef holding a 1-based chunk index and the prefix offset. CellStore keeps those
 * references in blocks of kRowsPerBlock entries, copied before a write whenever a store copy still
 * shares them, and record() reads the prefix back to slice out the body. RecordWriters on several
 * threads fill a mutex-guarded RecordChunkPool; a store takes its chunks with adoptChunks before
 * setRecordRef points rows at them.
 */
#include "log/cell_store.h"

#include "page_memory.h"

#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace orvex {

namespace {

QStringDecoder CellTextDecoder() {
  // Stateless: every call decodes a text of its own, so a U+FEFF at its start
  // is a character like any other, which ConvertInitialBom keeps.
  return QStringDecoder(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

// Arena chunks grow from a page (a small table stays small) to a megabyte,
// large enough that a chunk's slack stays small against the rows it holds. A
// record larger than a quarter of the largest chunk gets its own.
constexpr std::size_t kFirstChunkBytes = std::size_t(4) << 10;
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;
// 1 MiB / 4 = 262144 bytes: a record needing 300000 bytes with its prefix gets a chunk of its own.
constexpr std::size_t kOwnChunkThreshold = kChunkBytes / 4;

}  // namespace

// Reserves one code unit more than the UTF-8 byte count, decodes into it, then truncates to the
// end pointer: "é" is 2 bytes, so 3 units are reserved and 1 is kept. Empty input returns a null
// QString without building a decoder.
QString CellText(QByteArrayView utf8) {
  if (utf8.isEmpty()) return QString();
  QString text(utf8.size() + 1, Qt::Uninitialized);
  text.truncate(PutCellText(utf8, reinterpret_cast<char16_t*>(text.data())) -
                reinterpret_cast<const char16_t*>(text.constData()));
  return text;
}

char16_t* PutCellText(QByteArrayView utf8, char16_t* out) {
  QStringDecoder decoder = CellTextDecoder();
  return reinterpret_cast<char16_t*>(decoder.appendToBuffer(reinterpret_cast<QChar*>(out), utf8));
}

// The new capacity is the largest of the request, twice the old capacity and 256: with capacity
// 300 and a request for 350 it becomes 600. Only the first size_ bytes are copied; the rest stay
// uninitialised.
void ByteBuffer::grow(std::size_t atLeast) {
  const std::size_t capacity = std::max({atLeast, 2 * capacity_, std::size_t(256)});
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

// Counts 7-bit groups: 127 takes 1 byte, 128 takes 2, 16384 takes 3.
std::size_t RowRecord::VarintSize(std::uint64_t value) {
  std::size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

// Writes the low 7 bits first, setting the high bit while more groups follow: 300 becomes 0xAC
// 0x02.
std::size_t RowRecord::PutVarint(std::uint64_t value, char* out) {
  std::size_t n = 0;
  while (value >= 0x80) {
    out[n++] = char((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out[n++] = char(value);
  return n;
}

void RowRecord::AppendVarint(std::uint64_t value, std::vector<char>& out) {
  // Counts and lengths below 128 skip the stack buffer.
  if (value < 0x80) {
    out.push_back(char(value));
    return;
  }
  char bytes[kMaxVarintBytes];
  const std::size_t n = PutVarint(value, bytes);
  out.insert(out.end(), bytes, bytes + n);
}

// Reads at most ten bytes (shifts 0 to 63). When the input ends, or no byte without the high bit
// comes within them, pos moves to the end, so callers' loops stop.
std::uint64_t RowRecord::ReadVarint(QByteArrayView bytes, std::size_t& pos) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64 && pos < std::size_t(bytes.size()); shift += 7) {
    const auto byte = std::uint8_t(bytes[qsizetype(pos++)]);
    value |= std::uint64_t(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  pos = std::size_t(bytes.size());
  return 0;
}

// Trailing empty cells are trimmed before the count is written: {"a", "", ""} encodes as 01 01 61,
// and all-empty cells leave out empty.
void RowRecord::Encode(std::span<const QString> cells, std::vector<char>& out) {
  out.clear();
  std::size_t count = cells.size();
  while (count > 0 && cells[count - 1].isEmpty()) --count;
  if (count == 0) return;
  AppendVarint(count, out);
  for (std::size_t column = 0; column < count; ++column) {
    const QByteArray utf8 = cells[column].toUtf8();
    AppendVarint(std::uint64_t(utf8.size()), out);
    out.insert(out.end(), utf8.begin(), utf8.end());
  }
}

// Takes the bytes as given, without converting them or checking that they are UTF-8.
void RowRecord::EncodeUtf8(std::span<const QByteArrayView> cells, std::vector<char>& out) {
  out.clear();
  std::size_t count = cells.size();
  while (count > 0 && cells[count - 1].isEmpty()) --count;
  if (count == 0) return;
  AppendVarint(count, out);
  for (std::size_t column = 0; column < count; ++column) {
    AppendVarint(std::uint64_t(cells[column].size()), out);
    out.insert(out.end(), cells[column].begin(), cells[column].end());
  }
}

// Skips every earlier cell from the start, so the cost grows with `column`. A column at or past
// the count, or a length running past the bytes, gives an empty view.
QByteArrayView RowRecord::cell(int column) const {
  std::size_t pos = 0;
  const std::uint64_t count = ReadVarint(bytes_, pos);
  if (column < 0 || std::uint64_t(column) >= count) return {};
  for (int c = 0; pos < std::size_t(bytes_.size()); ++c) {
    const std::uint64_t length = ReadVarint(bytes_, pos);
    if (length > std::size_t(bytes_.size()) - pos) return {};
    if (c == column) return bytes_.sliced(qsizetype(pos), qsizetype(length));
    pos += length;
  }
  return {};
}

void ReleaseFreedMemory() { PageMemory::TrimHeap(); }

// Owns one mapping shared by every copy of a RecordChunk. The destructor releases `size`, which
// shrink() lowers, so what is released matches the pages still held.
struct RecordChunk::Pages {
  Pages(void* memory, std::size_t size) : memory(memory), size(size) {}
  ~Pages() { PageMemory::Release(memory, size); }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;
  void* memory;
  std::size_t size;
};

// The size is rounded to whole pages and the chunk reports the rounded size, so callers may fill
// the slack.
RecordChunk RecordChunk::Allocate(std::size_t size, bool prefault) {
  size = PageMemory::RoundUp(size);
  void* memory = PageMemory::Allocate(size, prefault);
  if (memory == nullptr) throw std::bad_alloc();
  RecordChunk chunk;
  chunk.pages_ = std::make_shared<Pages>(memory, size);
  chunk.bytes_ = static_cast<char*>(memory);
  chunk.size_ = size;
  return chunk;
}

// Clamps size_ so this handle never reports pages that were given back.
void RecordChunk::shrink(std::size_t keep) {
  if (!pages_) return;
  pages_->size = PageMemory::Shrink(pages_->memory, pages_->size, keep);
  size_ = std::min(size_, pages_->size);
}

std::uint32_t RecordChunkPool::add(RecordChunk chunk) {
  const std::lock_guard lock(mutex_);
  chunks_.push_back(std::move(chunk));
  // The size after the push is the new 1-based index, which keeps 0 free to mean "no record".
  return std::uint32_t(chunks_.size());
}

void RecordChunkPool::shrink(std::uint32_t index, std::size_t keep) {
  const std::lock_guard lock(mutex_);
  chunks_[index - 1].shrink(keep);
}

std::vector<RecordChunk> RecordChunkPool::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(chunks_, {});
}

// Lays records out as CellStore::place does, but each shared chunk is a full prefaulted 1 MiB. The
// pool holds a second handle on the same pages.
char* RecordWriter::place(std::size_t size, RecordRef& ref) {
  char prefix[RowRecord::kMaxVarintBytes];
  const std::size_t prefixSize = RowRecord::PutVarint(std::uint64_t(size), prefix);
  const std::size_t need = prefixSize + size;
  char* at = nullptr;
  if (need > kOwnChunkThreshold) {
    RecordChunk own = RecordChunk::Allocate(need);
    at = own.bytes();
    ref = {pool_.add(std::move(own)), 0};
  } else {
    // When the record does not fit, finish() gives back the unused tail of the full chunk before a
    // new one is taken.
    if (currentIndex_ == 0 || used_ + need > current_.size()) {
      finish();
      current_ = RecordChunk::Allocate(kChunkBytes, true);
      currentIndex_ = pool_.add(current_);
    }
    at = current_.bytes() + used_;
    ref = {currentIndex_, std::uint32_t(used_)};
    used_ += need;
  }
  std::memcpy(at, prefix, prefixSize);
  return at + prefixSize;
}

// Drops its own handle before shrinking, so the pool's handle is the only one left when pages are
// given back.
void RecordWriter::finish() {
  if (currentIndex_ == 0) return;
  current_ = RecordChunk();
  pool_.shrink(currentIndex_, used_);
  currentIndex_ = 0;
  used_ = 0;
}

namespace {

// 4096 references of two 32-bit fields each.
constexpr std::size_t kBlockBytes = sizeof(RecordRef) * CellStore::kRowsPerBlock;

// A block of row references in page memory, all rows empty.
std::shared_ptr<RecordRef[]> NewBlock() {
  void* memory = PageMemory::Allocate(kBlockBytes);
  if (memory == nullptr) throw std::bad_alloc();
  return std::shared_ptr<RecordRef[]>(static_cast<RecordRef*>(memory), [](RecordRef* block) {
    PageMemory::Release(block, kBlockBytes);
  });
}

}  // namespace

// currentChunk_ stays 0, so the copy's first write opens a chunk of its own.
CellStore::CellStore(const CellStore& other) : blocks_(other.blocks_), chunks_(other.chunks_) {}

CellStore& CellStore::operator=(const CellStore& other) {
  if (this != &other) {
    blocks_ = other.blocks_;
    chunks_ = other.chunks_;
    // A copy never writes into a chunk it shares: the original may go on
    // filling that one.
    currentChunk_ = 0;
    currentUsed_ = 0;
  }
  return *this;
}

RecordRef* CellStore::refOf(int row) {
  // Row 5000 falls in block 1 at slot 904; blocks_ grows to cover it.
  const auto index = std::size_t(row / kRowsPerBlock);
  if (index >= blocks_.size()) blocks_.resize(index + 1);
  Block& block = blocks_[index];
  if (!block) {
    block = NewBlock();
  } else if (block.use_count() > 1) {
    // Shared with a copy, which may be reading it on another thread.
    Block own = NewBlock();
    // The copy keeps the old block while this store writes into its own duplicate.
    std::memcpy(own.get(), block.get(), kBlockBytes);
    block = std::move(own);
  } else {
    // A copy that shared the block may just have let go on another thread:
    // its reads happen before these writes.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return &block[row % kRowsPerBlock];
}

bool CellStore::blockAllocated(int row) const {
  const auto block = std::size_t(row / kRowsPerBlock);
  return row >= 0 && block < blocks_.size() && blocks_[block] != nullptr;
}

char* CellStore::place(std::size_t size, RecordRef& ref) {
  char prefix[RowRecord::kMaxVarintBytes];
  const std::size_t prefixSize = RowRecord::PutVarint(std::uint64_t(size), prefix);
  const std::size_t need = prefixSize + size;

  char* at = nullptr;
  if (need > kOwnChunkThreshold) {
    chunks_.push_back(RecordChunk::Allocate(need));
    at = chunks_.back().bytes();
    ref = {std::uint32_t(chunks_.size()), 0};
  } else {
    if (currentChunk_ == 0 || currentUsed_ + need > chunks_[currentChunk_ - 1].size()) {
      const std::size_t previous = currentChunk_ == 0 ? 0 : chunks_[currentChunk_ - 1].size();
      // Chunk sizes double from 4 KiB up to 1 MiB (4K, 8K, 16K and so on), or match `need` if that
      // is larger. The tail left in the previous chunk stays unused.
      const std::size_t chunkSize =
          std::max({kFirstChunkBytes, std::min(2 * previous, kChunkBytes), need});
      chunks_.push_back(RecordChunk::Allocate(chunkSize));
      currentChunk_ = chunks_.size();
      currentUsed_ = 0;
    }
    at = chunks_[currentChunk_ - 1].bytes() + currentUsed_;
    ref = {std::uint32_t(currentChunk_), std::uint32_t(currentUsed_)};
    currentUsed_ += need;
  }
  std::memcpy(at, prefix, prefixSize);
  return at + prefixSize;
}

char* CellStore::allocateRecord(int row, std::size_t size) {
  RecordRef ref;
  // The record is placed before the row's reference is touched, so a failed allocation leaves the
  // old reference as it was.
  char* at = place(size, ref);
  *refOf(row) = ref;
  return at;
}

void CellStore::setRecord(int row, QByteArrayView record) {
  if (row < 0) return;
  // Clearing a row in a block never written allocates nothing.
  if (record.isEmpty()) {
    if (blockAllocated(row)) *refOf(row) = {};
    return;
  }
  std::memcpy(allocateRecord(row, std::size_t(record.size())), record.data(),
              std::size_t(record.size()));
}

void CellStore::adoptChunks(std::vector<RecordChunk> chunks) {
  Q_ASSERT(chunks_.empty());
  // The pool's chunks arrive in index order, so references written by the pool's writers stay
  // valid here. With currentChunk_ at 0, the next place() opens a fresh chunk instead of writing
  // into an adopted one.
  chunks_ = std::move(chunks);
  currentChunk_ = 0;
  currentUsed_ = 0;
}

void CellStore::setRecordRef(int row, RecordRef ref) {
  if (row >= 0) *refOf(row) = ref;
}

RowRecord CellStore::record(int row) const {
  if (!blockAllocated(row)) return RowRecord();
  const RecordRef& ref = blocks_[std::size_t(row / kRowsPerBlock)][row % kRowsPerBlock];
  if (ref.chunk == 0) return RowRecord();
  const RecordChunk& chunk = chunks_[ref.chunk - 1];
  const QByteArrayView rest(chunk.bytes() + ref.offset, qsizetype(chunk.size() - ref.offset));
  std::size_t pos = 0;
  // The prefix is read from at most ten bytes, capped at the chunk's end.
  const std::uint64_t length = RowRecord::ReadVarint(
      rest.first(std::min<qsizetype>(rest.size(), RowRecord::kMaxVarintBytes)), pos);
  return RowRecord(rest.sliced(qsizetype(pos), qsizetype(length)));
}

// Counts whole chunk sizes after rounding and shrinking, so chunks shared with a copy are counted
// in each store. Also counts written blocks and the pointer vector's capacity.
std::size_t CellStore::bytesAllocated() const {
  std::size_t bytes = 0;
  for (const RecordChunk& chunk : chunks_) bytes += chunk.size();
  for (const Block& block : blocks_) {
    if (block) bytes += kBlockBytes;
  }
  return bytes + blocks_.capacity() * sizeof(Block);
}

}  // namespace orvex
