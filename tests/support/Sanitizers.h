#pragma once
// Whether this test binary runs under a sanitizer, and loop sizes fitted to
// it: a sanitizer multiplies the cost of each round many times, while a few
// dozen rounds still find what it looks for.

namespace orun::test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

constexpr int SanitizerRounds(int rounds, int sanitizedRounds) {
  return kUnderSanitizer ? sanitizedRounds : rounds;
}

}  // namespace orun::test
