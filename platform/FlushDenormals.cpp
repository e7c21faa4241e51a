/*
 * Sets the flush bits in the calling thread's floating-point control register; on processors other
 * than these two the call does nothing.
 */
#include "platform/FlushDenormals.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace orun {

void FlushDenormalsOnCurrentThread() {
#if defined(__SSE__)
  constexpr unsigned kFlushToZero = 0x8000;      // results
  constexpr unsigned kDenormalsAreZero = 0x0040;  // operands
  // Or-ing into the value read keeps the rounding mode and exception masks.
  _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
  unsigned long control = 0;
  __asm__ volatile("mrs %0, fpcr" : "=r"(control));
  control |= 1UL << 24;  // FZ
  __asm__ volatile("msr fpcr, %0" : : "r"(control));
#endif
}

}  // namespace orun
