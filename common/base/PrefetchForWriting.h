#pragma once
// A prefetch for writing that is one. GCC turns __builtin_prefetch(p, 1)
// into PREFETCHW only when the build allows that instruction (-mprfchw),
// and otherwise into the plain read prefetch: the line then arrives
// shared, and the store still waits for ownership. For a line another core
// read or wrote last (a ring's block the mixer took, a queue slot its
// consumer cleared) that is a second round trip at the store, and a locked
// operation after the store waits for it too. x86-64 processors without
// PREFETCHW run it as a no-op; it never faults, like any prefetch.
namespace orun {

inline void PrefetchForWriting(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

}  // namespace orun
