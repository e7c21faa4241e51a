#pragma once
// Memory for what one thread reads for every client every few milliseconds:
// the server's client sessions and the audio rings of every process. The
// mixer's cycle at 1,000 clients touches some 5,000 pages (each session's
// line, each ring's state and block, two rings a client); on 4 kB pages that
// is more than the processor's translation cache holds, and every cycle
// paid a page walk per page, the most costly part of it in a virtual
// machine. Blocks come from one region that asks for transparent huge
// pages, so those lines lie on a few dozen pages.
//
// Blocks start on a cache line and are not zeroed. A freed block is kept
// for the next request of the same size; the region is never given back.
// Where the region cannot be had (or is full, or holds too many sizes), and
// under AddressSanitizer (which checks only its own heap), the ordinary
// heap serves. Thread-safe; not for hot paths (one lock).
#include <cstddef>
#include <new>

namespace orun {

void* HugePageAllocate(std::size_t bytes);  // throws std::bad_alloc
void* HugePageAllocate(std::size_t bytes, const std::nothrow_t&) noexcept;
// p from HugePageAllocate(bytes), or null.
void HugePageFree(void* p, std::size_t bytes) noexcept;

// Class-level operator new and delete for a type whose objects live in
// huge pages (sized deletes: the size picks the block's free list).
#define ORUN_HUGE_PAGE_OBJECTS                                                                       \
  static void* operator new(std::size_t bytes) { return ::orun::HugePageAllocate(bytes); }          \
  static void* operator new(std::size_t bytes, const std::nothrow_t& tag) noexcept {                \
    return ::orun::HugePageAllocate(bytes, tag);                                                     \
  }                                                                                                  \
  static void operator delete(void* p, std::size_t bytes) noexcept { ::orun::HugePageFree(p, bytes); }

}  // namespace orun
