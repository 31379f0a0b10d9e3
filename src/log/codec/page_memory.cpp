/*
 * Takes whole-page blocks straight from the system, with VirtualAlloc on Windows and mmap
 * elsewhere, and hands them back. Allocate, Release and Shrink all round sizes up to the cached
 * page size, so the same byte count always names the same mapping.
 */
#include "page_memory.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvex {

std::size_t PageMemory::PageSize() {
  static const std::size_t size = [] {
#ifdef Q_OS_WIN
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::size_t(info.dwPageSize);
#else
    return std::size_t(sysconf(_SC_PAGESIZE));
#endif
  }();
  return size;
}

std::size_t PageMemory::RoundUp(std::size_t size) {
  const std::size_t page = PageSize();
  // For example, with 4096-byte pages 5000 becomes 8192.
  return (size + page - 1) / page * page;
}

void* PageMemory::Allocate(std::size_t size, bool prefault) {
  if (size == 0) return nullptr;
#ifdef Q_OS_WIN
  Q_UNUSED(prefault);
  return VirtualAlloc(nullptr, RoundUp(size), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
  if (prefault) flags |= MAP_POPULATE;
#else
  Q_UNUSED(prefault);
#endif
  void* memory = mmap(nullptr, RoundUp(size), PROT_READ | PROT_WRITE, flags, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
#endif
}

void PageMemory::Release(void* memory, std::size_t size) {
  if (memory == nullptr) return;
#ifdef Q_OS_WIN
  Q_UNUSED(size);
  VirtualFree(memory, 0, MEM_RELEASE);
#else
  munmap(memory, RoundUp(size));
#endif
}

// With 4096-byte pages, keep 5000 and size 20000 return the pages from 8192 to 20480 and give
// 8192. The size stays unchanged when keep is 0 or no whole page lies beyond it.
std::size_t PageMemory::Shrink(void* memory, std::size_t size, std::size_t keep) {
  const std::size_t from = RoundUp(keep);
  const std::size_t to = RoundUp(size);
  if (memory == nullptr || from == 0 || from >= to) return size;
  char* tail = static_cast<char*>(memory) + from;
#ifdef Q_OS_WIN
  // The reservation stays whole until released (with its base address, any
  // size); its pages go back now.
  VirtualFree(tail, to - from, MEM_DECOMMIT);
#else
  munmap(tail, to - from);
#endif
  return from;
}

// Does nothing outside glibc.
void PageMemory::TrimHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace orvex
