#include "tests/support/AllocationCount.h"

#include <cstddef>
#include <cstdlib>

namespace {
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
}  // namespace

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// Linked into a test program only when it uses CAllocationCount (this file
// is one object of the support library), so other programs keep glibc's.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
  if (t_counting) ++t_allocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  if (t_counting) ++t_allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  if (t_counting) ++t_allocations;
  return __libc_realloc(pointer, size);
}
}
#endif

namespace orun::test {

CAllocationCount::CAllocationCount() {
  t_allocations = 0;
  t_counting = true;
}

CAllocationCount::~CAllocationCount() { t_counting = false; }

int CAllocationCount::Count() const { return t_allocations; }

bool AllocationCountingWorks() {
  const CAllocationCount count;
  void* volatile probe = std::malloc(16);  // volatile: the compiler may not drop the pair
  std::free(probe);
  return count.Count() == 1;
}

}  // namespace orun::test
