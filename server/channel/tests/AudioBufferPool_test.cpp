/*
 * Follows pool buffers on their way round: taken from the pool, referenced by a queue, released by
 * the reader and free to go out again. A buffer just taken has no reference and yet isn't free; it
 * becomes free when its last reference is released, which is why the pool tests pair AddReference
 * with Release. The queue tests share a fixture that plays both the writer and the reader.
 */
#include <gtest/gtest.h>

#include <set>

#include "server/channel/CAudioReceiveQueue.h"
#include "server/channel/CBufferPool.h"

namespace orun {
namespace {

TEST(CBufferPool, HandsOutEveryFreeBufferOnceThenNoneUntilOneIsReleased) {
  CBufferPool pool;
  ASSERT_TRUE(pool.Create(3, 16));
  // A set drops duplicates, so a size of 3 proves that three different buffers went out.
  std::set<PoolBuffer*> taken;
  for (int i = 0; i < 3; ++i) taken.insert(pool.GetNextAvailable());
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_FALSE(taken.count(nullptr));
  EXPECT_EQ(pool.GetNextAvailable(), nullptr);
  std::uint32_t inUse = 0, allocated = 0;
  pool.GetUsage(inUse, allocated);
  EXPECT_EQ(inUse, 3u);
  EXPECT_EQ(allocated, 3u);

  PoolBuffer* b = *taken.begin();
  b->AddReference();  // as a queue does
  b->Release();       // as the receive thread does
  EXPECT_TRUE(b->IsFree());
  EXPECT_EQ(pool.GetNextAvailable(), b);
  EXPECT_EQ(b->capacity, 16u);
}

TEST(CBufferPool, AfterARewindTheFirstFreeBufferGoesOutAgainBeforeTheUntouchedOnes) {
  CBufferPool pool;
  ASSERT_TRUE(pool.Create(8, 16));
  PoolBuffer* first = pool.GetNextAvailable();
  PoolBuffer* second = pool.GetNextAvailable();
  PoolBuffer* third = pool.GetNextAvailable();
  for (PoolBuffer* b : {first, third}) {
    b->AddReference();  // queued and drained, as the intake's buffers are
    b->Release();
  }
  pool.Rewind();
  EXPECT_EQ(pool.GetNextAvailable(), first) << "the lowest free buffer, not the fourth";
  EXPECT_EQ(pool.GetNextAvailable(), third) << "the one still held is passed over";
  EXPECT_NE(pool.GetNextAvailable(), second);
}

TEST(CBufferPool, AReleaseOfAnUnreferencedBufferLeavesItAlone) {
  CBufferPool pool;
  ASSERT_TRUE(pool.Create(1, 8));
  PoolBuffer* b = pool.GetNextAvailable();
  // There is no reference to drop: the count must stay at 0 instead of going to -1, and the buffer
  // must not become free.
  b->Release();
  EXPECT_EQ(b->references.load(), 0);
  EXPECT_FALSE(b->IsFree()) << "still held by its taker";
}

class ReceiveQueueTest : public ::testing::Test {
 protected:
  // More buffers than slots, so that a full queue refuses a push before the pool runs dry. The
  // order test takes kSlots + 2: one refused while disabled, one for each slot and one extra.
  void SetUp() override { ASSERT_TRUE(m_pool.Create(CAudioReceiveQueue::kSlots + 5, 8)); }
  PoolBuffer* Take(std::uint8_t tag) {
    PoolBuffer* b = m_pool.GetNextAvailable();
    b->data[0] = tag;
    b->length = 1;
    return b;
  }
  // What the receive thread does with each buffer.
  std::vector<int> Drain() {
    std::vector<int> tags;
    while (PoolBuffer* b = m_queue.Front()) {
      tags.push_back(b->data[0]);
      // Popped before it is released: once free, the buffer may go out again, so the queue must no
      // longer hold it.
      m_queue.PopFront();
      b->Release();
    }
    return tags;
  }
  CBufferPool m_pool;
  CAudioReceiveQueue m_queue;
};

TEST_F(ReceiveQueueTest, KeepsOrderAndRefusesWhenDisabledOrFull) {
  PoolBuffer* b = Take(1);
  EXPECT_FALSE(m_queue.Push(b)) << "disabled until the receive thread enables it";
  // A refused push must leave no reference behind, as no reader would ever release it.
  EXPECT_EQ(b->references.load(), 0);
  m_queue.Enable();
  for (int i = 0; i < static_cast<int>(CAudioReceiveQueue::kSlots); ++i) ASSERT_TRUE(m_queue.Push(Take(static_cast<std::uint8_t>(i))));
  PoolBuffer* extra = Take(200);
  EXPECT_FALSE(m_queue.Push(extra)) << "every slot taken";
  EXPECT_EQ(extra->references.load(), 0);
  const std::vector<int> tags = Drain();
  ASSERT_EQ(tags.size(), CAudioReceiveQueue::kSlots);
  // Tags are single bytes, so this comparison holds only while kSlots is at most 256.
  for (int i = 0; i < static_cast<int>(tags.size()); ++i) EXPECT_EQ(tags[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(m_queue.Push(extra)) << "room again after the reader went round";
  EXPECT_EQ(Drain(), std::vector<int>{200});
}

TEST_F(ReceiveQueueTest, FlushReleasesEverythingAndAReEnabledQueueFollowsTheWriter) {
  m_queue.Enable();
  PoolBuffer* a = Take(1);
  PoolBuffer* b = Take(2);
  ASSERT_TRUE(m_queue.Push(a));
  ASSERT_TRUE(m_queue.Push(b));
  m_queue.Flush();
  EXPECT_EQ(a->references.load(), 0);
  EXPECT_EQ(Drain(), std::vector<int>{});
  m_queue.Enable();
  ASSERT_TRUE(m_queue.Push(Take(3)));
  // Only the new buffer comes out; the two flushed entries before it must not show up again.
  EXPECT_EQ(Drain(), std::vector<int>{3});
}

}  // namespace
}  // namespace orun
