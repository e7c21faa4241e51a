/*
 * Checks that a CThreadAffinity belongs to the first thread that asks IsOwner, that Release leaves
 * it to the next one asking, and that Bind claims it outright. Asking can itself claim ownership,
 * so the order of the calls matters.
 */
#include "common/base/CThreadAffinity.h"

#include <gtest/gtest.h>

#include <thread>

namespace orun {
namespace {

bool IsOwnerOnAnotherThread(CThreadAffinity& affinity) {
  // Starts as true so that only an answer of false from the other thread can pass.
  bool owner = true;
  std::thread([&] { owner = affinity.IsOwner(); }).join();
  return owner;
}

TEST(CThreadAffinity, TheFirstCallerOwnsUntilReleasedThenTheNextCallerDoes) {
  CThreadAffinity affinity;
  EXPECT_TRUE(affinity.IsOwner());
  EXPECT_TRUE(affinity.IsOwner()) << "the owner stays the owner";
  EXPECT_FALSE(IsOwnerOnAnotherThread(affinity));

  affinity.Release();  // a restarted thread takes over
  bool otherOwns = false;
  std::thread([&] { otherOwns = affinity.IsOwner() && affinity.IsOwner(); }).join();
  EXPECT_TRUE(otherOwns);
  EXPECT_FALSE(affinity.IsOwner()) << "the first thread no longer owns it";

  affinity.Bind();  // named outright, whoever held it
  EXPECT_TRUE(affinity.IsOwner());
  EXPECT_FALSE(IsOwnerOnAnotherThread(affinity));
}

}  // namespace
}  // namespace orun
