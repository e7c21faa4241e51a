#pragma once
// Counts the calling thread's heap allocations (C libraries included) by
// interposing glibc's malloc, calloc and realloc, for the tests that prove
// a real-time path allocates nothing. Sanitizer builds bring their own
// allocator: there counting is unavailable and those tests skip.
namespace orun::test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAllocationsCounted = false;
#else
inline constexpr bool kAllocationsCounted = true;
#endif

// Counts while it lives; Count() is the allocations so far.
class CAllocationCount {
 public:
  CAllocationCount();
  ~CAllocationCount();
  CAllocationCount(const CAllocationCount&) = delete;
  CAllocationCount& operator=(const CAllocationCount&) = delete;
  int Count() const;
};

// Whether the counting sees an allocation it makes itself (the interposer is linked and works).
bool AllocationCountingWorks();

}  // namespace orun::test
