/*
 * Checks how received frames reach several viewers through one queue. The sink copies a frame into
 * a pool buffer, the queue enters that one buffer in the ring of each registered reader, and a
 * source takes frames out of its own ring. The buffer returns to the pool when the last reader has
 * taken the frame or gone away, so the tests follow the pool's usage count to catch a lost buffer.
 * Drops, truncation and the end of a stream are checked on the same path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "server/links/CStreamQueue.h"
#include "server/links/CStreamQueueSink.h"
#include "server/links/CStreamQueueSource.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using TakeResult = CStreamQueueSource::TakeResult;

class StreamQueueTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kBuffers = 8;
  static constexpr std::uint32_t kBytes = 64;

  void SetUp() override { ASSERT_TRUE(m_pool.Create(kBuffers, kBytes)); }

  // What the pull does with one received frame.
  void Store(std::vector<std::uint8_t> bytes, std::int64_t seconds = 0, std::uint32_t micro = 0) {
    m_sink.StoreRTSPBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), seconds, micro);
  }
  std::uint32_t BuffersInUse() {
    std::uint32_t inUse = 0, allocated = 0;
    m_pool.GetUsage(inUse, allocated);
    return inUse;
  }
  static TakeResult Take(CStreamQueueSource& source, std::vector<std::uint8_t>& bytes,
                         CStreamQueueSource::Frame& frame, std::uint32_t max = kBytes) {
    bytes.assign(max, 0);
    const TakeResult result = source.Take(bytes.data(), max, frame);
    // Frame.size is the length after any cut to max, so the caller compares only bytes that were
    // delivered; other results leave the vector empty.
    bytes.resize(result == TakeResult::Frame ? frame.size : 0);
    return result;
  }

  // The order of these members matters: the queue is built on the pool and the lock, and the sink
  // on the queue, so each must be constructed before, and destroyed after, what uses it.
  CBufferPool m_pool;
  std::mutex m_lock;
  CStreamQueue m_queue{StreamKind::Video, m_pool, m_lock};
  CStreamQueueSink m_sink{m_queue, "rtsp://127.0.0.1/x", StreamFormat{"H264", "Z0IACpZTBYmI,aMljiA=="}};
};

TEST_F(StreamQueueTest, EveryReaderGetsEachFrameOnceAndTheLastGivesTheBufferBack) {
  // The queue is created without a format; the sink's constructor hands it on, before any frame is
  // stored.
  EXPECT_EQ(m_queue.CodecName(), "H264");
  EXPECT_EQ(m_queue.Sprop(), "Z0IACpZTBYmI,aMljiA==");
  std::vector<std::unique_ptr<CStreamQueueSource>> viewers;
  for (int i = 0; i < 3; ++i) viewers.push_back(std::make_unique<CStreamQueueSource>(m_queue, "video"));
  Store({1, 2, 3}, 7, 250);
  Store({4});
  EXPECT_EQ(BuffersInUse(), 2u);
  std::vector<std::uint8_t> bytes;
  CStreamQueueSource::Frame frame;
  for (std::size_t v = 0; v < viewers.size(); ++v) {
    ASSERT_EQ(Take(*viewers[v], bytes, frame), TakeResult::Frame);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(frame.presentationSeconds, 7);
    EXPECT_EQ(frame.presentationMicroseconds, 250u);
    // Viewers 0 and 1 empty their rings without freeing anything. When viewer 2 takes the first
    // frame the count falls from 2 to 1, since the second frame still waits for it.
    EXPECT_EQ(BuffersInUse(), v + 1 < viewers.size() ? 2u : 1u) << "back only after the last reader";
    ASSERT_EQ(Take(*viewers[v], bytes, frame), TakeResult::Frame);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{4});
    EXPECT_EQ(Take(*viewers[v], bytes, frame), TakeResult::Empty);
  }
  EXPECT_EQ(BuffersInUse(), 0u);

  // A frame longer than the viewer's buffer is cut to it.
  test::CTraceCapture trace;
  Store({9, 8, 7, 6});
  for (auto& viewer : viewers) {
    ASSERT_EQ(Take(*viewer, bytes, frame, 2), TakeResult::Frame);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{9, 8}));
  }
  // One line for each of the three viewers: the cut is made at each Take, while the shared buffer
  // keeps all 4 bytes.
  EXPECT_EQ(trace.Count("Stored Buffer Length of 4 > 2 ... Data truncated"), 3);
  EXPECT_EQ(BuffersInUse(), 0u);
}

TEST_F(StreamQueueTest, FramesWithoutReadersOrPoolBuffersAreDroppedAndCounted) {
  Store({1});
  EXPECT_EQ(BuffersInUse(), 0u);
  CStreamQueueSource viewer(m_queue, "video");
  // Ten frames for 8 buffers, and the viewer takes none meanwhile, so the last two find the pool
  // empty. The frame stored before the viewer existed counts under noReader instead.
  for (std::uint32_t i = 0; i < kBuffers + 2; ++i) Store({static_cast<std::uint8_t>(i)});
  const CStreamQueue::DropCounts drops = m_queue.Drops();
  EXPECT_EQ(drops.noReader, 1u);
  EXPECT_EQ(drops.noBuffer, 2u);
  EXPECT_EQ(BuffersInUse(), kBuffers);

  // A frame longer than a pool buffer is cut to its capacity.
  std::vector<std::uint8_t> bytes;
  CStreamQueueSource::Frame frame;
  // Empties the ring so that the pool has a buffer for the long frame below.
  for (std::uint32_t i = 0; i < kBuffers; ++i) ASSERT_EQ(Take(viewer, bytes, frame), TakeResult::Frame);
  test::CTraceCapture trace;
  Store(std::vector<std::uint8_t>(kBytes + 10, 0x55));
  // The viewer offers 128 bytes, so the cut from 74 to 64 can only come from the pool buffer's
  // capacity.
  ASSERT_EQ(Take(viewer, bytes, frame, 2 * kBytes), TakeResult::Frame);
  EXPECT_EQ(bytes.size(), kBytes);
  EXPECT_EQ(trace.Count("Received Buffer Length of 74 > 64 ... Data truncated"), 1);
}

TEST_F(StreamQueueTest, TheFiftyFirstReaderGetsNoneAndReadsNothing) {
  std::vector<std::unique_ptr<CStreamQueueSource>> viewers;
  for (int i = 0; i < CStreamQueue::kMaxReaders; ++i) {
    viewers.push_back(std::make_unique<CStreamQueueSource>(m_queue, "video"));
    ASSERT_TRUE(viewers.back()->HasReader());
  }
  CStreamQueueSource extra(m_queue, "video");
  EXPECT_FALSE(extra.HasReader());
  EXPECT_EQ(m_queue.ReaderCount(), CStreamQueue::kMaxReaders);
  Store({1});
  std::vector<std::uint8_t> bytes;
  CStreamQueueSource::Frame frame;
  EXPECT_EQ(Take(extra, bytes, frame), TakeResult::Empty);
  // Destroying a source gives up its place in the queue; the extra one stays without a reader.
  viewers.pop_back();
  EXPECT_TRUE(CStreamQueueSource(m_queue, "video").HasReader()) << "a freed place is taken again";
}

TEST_F(StreamQueueTest, AFullRingLosesTheFrameForThatReaderOnlyAndAFrameNobodyTookGoesBack) {
  // More buffers than ring slots, so that the ring fills before the pool runs out; the spare ones
  // also carry the frames for the second reader.
  ASSERT_TRUE(m_pool.Create(CStreamQueue::kVideoSlots + 4, kBytes));
  CManualClock clock;  // the trace's interval never passes
  SetProcessClock(&clock);
  CStreamQueueSource slow(m_queue, "video");
  std::vector<std::uint8_t> bytes;
  CStreamQueueSource::Frame frame;
  for (std::uint32_t i = 0; i < CStreamQueue::kVideoSlots; ++i) Store({static_cast<std::uint8_t>(i)});
  test::CTraceCapture trace;
  Store({0xAA, 0xBB});
  EXPECT_EQ(trace.Count("***ERROR***: Queue"), 1);
  EXPECT_EQ(trace.Count("# Buffers: 100, Index: 0, Length 2, Data: aa bb 00"), 1) << trace.All();
  EXPECT_EQ(BuffersInUse(), CStreamQueue::kVideoSlots) << "the refused frame's buffer went back at once";
  {
    CStreamQueueSource fast(m_queue, "video");
    Store({0xCC});
    Store({0xCD});
    EXPECT_EQ(trace.Count("***ERROR***: Queue"), 1) << "one line per second, the rest counted";
    // The slow reader's full ring refused three frames: AA BB, CC and CD. The fast reader still
    // received the last two, so a drop is counted per reader and not per frame.
    EXPECT_EQ(m_queue.Drops().ringFull, 3u);
    ASSERT_EQ(Take(fast, bytes, frame), TakeResult::Frame);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{0xCC});
  }
  EXPECT_EQ(BuffersInUse(), CStreamQueue::kVideoSlots) << "the removed reader's waiting frame went back";
  ASSERT_EQ(Take(slow, bytes, frame), TakeResult::Frame);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>{0});
  // The Take above freed one slot and one buffer, and this frame uses both, which brings the count
  // back to kVideoSlots.
  Store({0xDD});
  EXPECT_EQ(BuffersInUse(), CStreamQueue::kVideoSlots);
  // The clock is local to this test, so the process must stop using it before it goes out of
  // scope.
  SetProcessClock(nullptr);
}

TEST_F(StreamQueueTest, EndOfStreamReachesEveryReaderAndZeroLengthFramesGoBack) {
  CStreamQueueSource a(m_queue, "video");
  CStreamQueueSource b(m_queue, "video");
  test::CTraceCapture trace;
  Store({1});
  m_queue.PushEndOfStream();
  Store({});
  EXPECT_EQ(trace.Count("NULL DATA: len: 0"), 1);
  std::vector<std::uint8_t> bytes;
  CStreamQueueSource::Frame frame;
  for (CStreamQueueSource* viewer : {&a, &b}) {
    EXPECT_EQ(Take(*viewer, bytes, frame), TakeResult::Frame);
    EXPECT_EQ(Take(*viewer, bytes, frame), TakeResult::EndOfStream);
    EXPECT_EQ(Take(*viewer, bytes, frame), TakeResult::EndOfStream) << "a 0-byte frame ends the stream too";
    EXPECT_EQ(Take(*viewer, bytes, frame), TakeResult::Empty);
  }
  // Two readers each met two ends, the pushed one and the 0-byte frame, which makes four lines.
  EXPECT_EQ(trace.Count("CStreamQueueSource::doGetNextFrame: video, Stream Closed!!!"), 4);
  EXPECT_EQ(BuffersInUse(), 0u);
}

TEST_F(StreamQueueTest, ARemovedReaderGivesBackEveryBufferInItsRing) {
  auto a = std::make_unique<CStreamQueueSource>(m_queue, "video");
  auto b = std::make_unique<CStreamQueueSource>(m_queue, "video");
  for (std::uint8_t i = 0; i < 5; ++i) Store({i});
  m_queue.PushEndOfStream();
  a.reset();
  // Six entries wait in the remaining ring but only 5 buffers are in use: the end-of-stream mark
  // holds none.
  EXPECT_EQ(BuffersInUse(), 5u) << "still waiting for the other reader";
  b.reset();
  EXPECT_EQ(BuffersInUse(), 0u);
  EXPECT_EQ(m_queue.ReaderCount(), 0);
}

}  // namespace
}  // namespace orun
