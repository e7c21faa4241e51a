#pragma once
// Counts every malloc, calloc and realloc of the calling thread (C libraries
// included) by interposing glibc's allocator. Include it in exactly one file
// of a test program. Sanitizer builds bring their own allocator: there
// kCountsAllocations is false and tests skip their check.
#include <cstddef>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ORUN_COUNT_ALLOCATIONS 0
#else
#define ORUN_COUNT_ALLOCATIONS 1
#endif

namespace orun::test {
inline constexpr bool kCountsAllocations = ORUN_COUNT_ALLOCATIONS != 0;
inline thread_local bool t_countingAllocations = false;
inline thread_local int t_allocations = 0;
}  // namespace orun::test

#if ORUN_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
  if (orun::test::t_countingAllocations) ++orun::test::t_allocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  if (orun::test::t_countingAllocations) ++orun::test::t_allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  if (orun::test::t_countingAllocations) ++orun::test::t_allocations;
  return __libc_realloc(pointer, size);
}
}
#endif
