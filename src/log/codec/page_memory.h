#pragma once

#include <cstddef>

namespace orvex {

// Memory taken straight from the system in whole pages, zero-filled, and
// handed back to it when released. The log's storage lives here so that a
// table of a hundred megabytes, once dropped, leaves nothing behind in the
// C library's heap: after reopening a file, the process is as large as after
// the first open.
class PageMemory {
 public:
  // `size` bytes rounded up to whole pages; null when the system has none.
  // `prefault` maps every page at once (for memory about to be filled).
  static void* Allocate(std::size_t size, bool prefault = false);
  // Gives back the pages of an allocation of `size` bytes.
  static void Release(void* memory, std::size_t size);
  // Gives back the whole pages beyond `keep` bytes of an allocation of `size`
  // bytes; the first `keep` bytes stay as they are. Returns the size to
  // release the allocation with from now on (the pages given back may be
  // handed to someone else).
  static std::size_t Shrink(void* memory, std::size_t size, std::size_t keep);
  // Hands memory that the C library's heap holds free back to the system.
  static void TrimHeap();

  static std::size_t PageSize();
  static std::size_t RoundUp(std::size_t size);
};

}  // namespace orvex
