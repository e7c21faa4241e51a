// After the call a thread computes denormals as zero, and so do the threads
// it starts; other threads keep full precision.
#include "platform/FlushDenormals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <thread>

namespace orun {
namespace {

// A product below the normal range, computed at run time.
float TinyProduct() {
  volatile float a = FLT_MIN;
  volatile float b = 0.5f;
  return a * b;
}

TEST(FlushDenormals, AThreadAndTheThreadsItStartsFlushOthersDoNot) {
  std::thread([] {
    ASSERT_NE(TinyProduct(), 0.0f) << "denormals already flushed before the call";
    FlushDenormalsOnCurrentThread();
    EXPECT_EQ(TinyProduct(), 0.0f);
    std::thread([] { EXPECT_EQ(TinyProduct(), 0.0f); }).join();
  }).join();
  EXPECT_NE(TinyProduct(), 0.0f);
}

}  // namespace
}  // namespace orun
