#pragma once
// Whether this test binary runs under a sanitizer, and loop sizes fitted to
// it: a sanitizer multiplies the cost of each round many times, while a few
// dozen rounds still find what it looks for. Tests on GStreamer skip
// ThreadSanitizer.

// GStreamer and GLib are not built for ThreadSanitizer: inside them it reports
// their own locking (and the test source program, built with it in that tree,
// stops on them). Threads of our own beside them are checked by unit tests.
#if defined(__SANITIZE_THREAD__)
#define ORUN_SKIP_GSTREAMER_UNDER_TSAN() GTEST_SKIP() << "GStreamer is not run under ThreadSanitizer"
#else
#define ORUN_SKIP_GSTREAMER_UNDER_TSAN() static_cast<void>(0)
#endif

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
