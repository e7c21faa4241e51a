/*
 * Checks CBitSet's searches, combinations and cached state, which may say "all clear" or "unknown"
 * while the bits themselves lie in a byte buffer. Several tests aim at the moments when the state
 * could disagree with the bytes: after a clear, after a direct write to the buffer, and during a
 * scan by a second thread. Expected results are literal values or come from a std::set model.
 */
#include "common/base/CBitSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <random>
#include <set>

namespace orun {
namespace {

TEST(CBitSet, FindsTheLastBitOfALabelRowAndThenNone) {
  CBitSet set(20000);
  EXPECT_EQ(set.GetState(), CBitSet::kAllClear);
  EXPECT_TRUE(set.IsEmpty());
  set.SetBit(19999);
  set.SetBit(20000);  // beyond the size: ignored
  std::uint16_t pos = CBitSet::kNone;
  // Starting from kNone searches from bit 0; pos moves to the bit found, so the next call goes on
  // behind it.
  EXPECT_EQ(set.FindNextSetBit(pos), 19999);
  EXPECT_EQ(set.FindNextSetBit(pos), CBitSet::kNone);
  EXPECT_EQ(pos, CBitSet::kNone);
  EXPECT_FALSE(set.TestBit(20000));
}

TEST(CBitSet, FindsSetBitsFromAnyPositionWithoutChangingTheSet) {
  CBitSet set(1000);
  EXPECT_EQ(set.FindSetBitFrom(0), CBitSet::kNone);
  for (const std::uint16_t bit : {3, 8, 15, 999}) set.SetBit(bit);
  set.ClearBit(15);
  const CBitSet& reader = set;
  // The search includes its starting position, unlike FindNextSetBit, which goes on after pos.
  EXPECT_EQ(reader.FindSetBitFrom(0), 3);
  EXPECT_EQ(reader.FindSetBitFrom(3), 3);
  EXPECT_EQ(reader.FindSetBitFrom(4), 8);
  EXPECT_EQ(reader.FindSetBitFrom(9), 999);
  EXPECT_EQ(reader.FindSetBitFrom(1000), CBitSet::kNone);
  EXPECT_EQ(reader.FindSetBitFrom(CBitSet::kNone), CBitSet::kNone);
  EXPECT_EQ(set.GetState(), CBitSet::kUnknown) << "a reader leaves the state alone";
}

TEST(CBitSet, ClearingTheOnlyBitSettlesToEmptyAfterOneScan) {
  CBitSet set(1000);
  set.SetBit(7);
  set.ClearBit(7);
  // Clearing a bit does not tell whether others remain, so the state is unknown until IsEmpty
  // scans the bytes and records the answer.
  EXPECT_EQ(set.GetState(), CBitSet::kUnknown);
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ(set.GetState(), CBitSet::kAllClear);
}

TEST(CBitSet, BufferWrittenDirectlyIsScannedForState) {
  CBitSet set(96);
  std::memset(set.GetBuffer(), 0, set.GetByteCount());
  EXPECT_TRUE(set.IsEmpty());
  // The highest bit of byte 11 is bit 11 * 8 + 7 = 95. The write follows a scan that found the set
  // empty, so the test passes only if that answer is not simply reused.
  set.GetBuffer()[11] = 0x80;
  EXPECT_TRUE(set.IsAnySet());
  EXPECT_TRUE(set.TestBit(95));
}

TEST(CBitSet, ClearingEveryBitAfterSetAllLeavesAnEmptySet) {
  // Sizes such as 13 and 1050 end inside a byte: 13 bits leave 3 spare ones in the second byte,
  // and a spare bit left set by SetAll would keep the set from being empty.
  for (std::uint16_t bits : {1050, 1000, 96, 20000, 13}) {
    CBitSet set(bits);
    set.SetAll(true);
    for (std::uint16_t n = 0; n < bits; ++n) set.ClearBit(n);
    EXPECT_TRUE(set.IsEmpty()) << bits;
    std::uint16_t pos = CBitSet::kNone;
    EXPECT_EQ(set.FindNextSetBit(pos), CBitSet::kNone) << bits;
  }
}

TEST(CBitSet, AndOfEmptyWithFullReturnsTheEmptyOperand) {
  CBitSet empty(20000), full(20000);
  full.SetAll(true);
  // Comparing addresses proves that the operand itself is returned, not an equal copy.
  EXPECT_EQ(&BitSetAnd(empty, full), &empty);
  EXPECT_EQ(&BitSetOr(empty, full), &full);
}

TEST(CBitSet, CombinationsMatchAReferenceModel) {
  // A fixed seed makes each run draw the same bits.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    CBitSet a(1050), b(1050);
    std::set<int> ra, rb;
    for (int i = 0; i < 40; ++i) {
      int x = static_cast<int>(rng() % 1050), y = static_cast<int>(rng() % 1050);
      a.SetBit(static_cast<std::uint16_t>(x));
      ra.insert(x);
      b.SetBit(static_cast<std::uint16_t>(y));
      rb.insert(y);
    }
    CBitSet andSet(1050), orSet(1050), xorSet(1050);
    // The result may be a reference to an operand, so its bits are copied into a separate set.
    // XorWith works in place and therefore starts from a copy of a.
    andSet.CopyFrom(BitSetAnd(a, b));
    orSet.CopyFrom(BitSetOr(a, b));
    xorSet.CopyFrom(a);
    xorSet.XorWith(b);
    for (int i = 0; i < 1050; ++i) {
      const bool ia = ra.count(i), ib = rb.count(i);
      ASSERT_EQ(andSet.TestBit(static_cast<std::uint16_t>(i)), ia && ib) << "SEED=7 bit " << i;
      ASSERT_EQ(orSet.TestBit(static_cast<std::uint16_t>(i)), ia || ib);
      ASSERT_EQ(xorSet.TestBit(static_cast<std::uint16_t>(i)), ia != ib);
    }
    std::vector<int> found;
    // Bits are found in ascending order, the order in which std::set iterates, so the two lists
    // compare directly.
    for (std::uint16_t p = CBitSet::kNone; a.FindNextSetBit(p) != CBitSet::kNone;) found.push_back(p);
    EXPECT_EQ(found, std::vector<int>(ra.begin(), ra.end()));
  }
}

}  // namespace
}  // namespace orun

namespace orun {
namespace {

// A reader scanning an "unknown" set while the owner sets a bit must never
// leave the set claiming "all clear" over that bit.
TEST(CBitSet, ScanByAnotherThreadNeverHidesABitSetMeanwhile) {
  CBitSet set(1000);
  std::atomic<bool> done{false}, started{false};
  std::thread reader([&] {
    started.store(true, std::memory_order_release);
    while (!done.load(std::memory_order_acquire)) (void)set.IsEmpty();
  });
  while (!started.load(std::memory_order_acquire)) std::this_thread::yield();
  // The race window is narrow, hence the many rounds.
  for (int i = 0; i < 300000; ++i) {
    set.SetBit(500);
    set.ClearBit(500);  // state: unknown, bytes all clear
    // The critical step: the reader may have just found all bytes clear and be about to record
    // that.
    set.SetBit(500);
    if (!set.TestBit(500)) {
      done.store(true, std::memory_order_release);
      // FAIL returns from the test, and destroying a thread that is still joinable would end the
      // program, so the reader is stopped and joined first.
      reader.join();
      FAIL() << "bit hidden in round " << i;
    }
    set.ClearBit(500);
  }
  done.store(true, std::memory_order_release);
  reader.join();
}

}  // namespace
}  // namespace orun
