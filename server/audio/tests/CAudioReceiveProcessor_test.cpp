#include "server/channel/CAudioReceiveProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "server/channel/CBufferPool.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "server/channel/CClientStatistics.h"

namespace orun {
namespace {

using test::CSessionWorld;

constexpr std::uint32_t kBytesPerMs = 16;  // 8,000 Hz, 16-bit

// Drives the session's (stopped) receive processor one buffer at a time.
class ReceiveProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pool.Create(8, kMaxAudioDatagramBytes));
    AudioReceiveSettings settings;
    settings.systemRateHz = 8000;
    settings.sequencer.jitterMs = 40;
    settings.sequencer.framesPerPacket = 1;
    Processor().Configure(settings, "CLIENT3");
  }
  CAudioReceiveProcessor& Processor() { return m_session.Audio().Receiver(); }
  CPacketRingBuffer& Ring() { return *m_session.Audio().ReceiveRing(); }
  void Deliver(const std::vector<std::uint8_t>& bytes) {
    PoolBuffer* b = m_pool.GetNextAvailable();
    ASSERT_NE(b, nullptr);
    std::memcpy(b->data, bytes.data(), bytes.size());
    b->length = static_cast<std::uint32_t>(bytes.size());
    ASSERT_TRUE(Processor().Queue().Push(b));
    EXPECT_TRUE(Processor().ProcessNext(m_nowMs));
    EXPECT_TRUE(b->IsFree()) << "released after use";
  }

  CSessionWorld m_world;
  CClientSession& m_session = test::AudioSession(m_world, 3);
  CBufferPool m_pool;
  std::uint64_t m_nowMs = 10000;
};

TEST_F(ReceiveProcessorTest, ChecksTheCrcBeforeAnythingElse) {
  auto good = test::Datagram(3, {1});
  auto bad = test::Datagram(3, {2});
  bad[20] ^= 0x40;  // one bit of the frame
  auto unchecked = test::Datagram(3, {2});
  unchecked[2] = unchecked[3] = 0;  // a 0 CRC field is not checked
  Deliver(good);
  Deliver(bad);
  Deliver(unchecked);
  EXPECT_EQ(test::FramesIn(Ring()), (std::vector<int>{1, 2}));
  EXPECT_FALSE(Processor().ProcessNext(m_nowMs)) << "nothing left";
}

TEST_F(ReceiveProcessorTest, StartsTheRingOnceItHoldsMoreThanTheJitterTarget) {
  Deliver(test::Datagram(3, {1}));
  Deliver(test::Datagram(3, {2}));
  EXPECT_TRUE(Ring().IsOutputStopped()) << "40 ms is not more than 40 ms";
  EXPECT_EQ(m_session.Audio().StateWord(), CSessionAudio::kPreparedState);
  Deliver(test::Datagram(3, {3}));
  EXPECT_FALSE(Ring().IsOutputStopped());
  EXPECT_EQ(m_session.Audio().StateWord(), 0u);

  // An audio stop lets the ring play out and waits for a new first packet.
  Deliver({3, 0});
  EXPECT_TRUE(Processor().Sequencer().IsWaitingForFirstPacket());
  std::vector<std::uint8_t> frame(320);
  std::uint32_t bytes = 320;
  Ring().Read(frame.data(), bytes);
  EXPECT_EQ(bytes, 320u) << "what it holds still plays";
  EXPECT_EQ(test::FramesIn(Ring()), (std::vector<int>{2, 3}));
}

TEST_F(ReceiveProcessorTest, FramesDecodedIntoTheRingKeepEveryByteRoundItsEnd) {
  // A frame is decoded where the ring has room for it in one piece, else
  // through the decode buffer; the ring (1,400 ms) holds 70 frames, so
  // 200 frames go round it almost three times, at every offset the
  // in-place room misses near the end.
  std::vector<std::uint8_t> frame(320);
  for (std::uint16_t id = 1; id <= 200; ++id) {
    Deliver(test::Datagram(3, {id}));
    if (Ring().IsOutputStopped()) continue;  // the jitter buffer fills first
    while (Ring().GetFillLevel() > 40 * kBytesPerMs) {  // leave it its target
      std::uint32_t bytes = 320;
      Ring().Read(frame.data(), bytes);
      ASSERT_EQ(bytes, 320u);
      EXPECT_EQ(frame, test::FrameOf(static_cast<std::int16_t>(id - 2))) << "after frame " << id;
    }
  }
  EXPECT_EQ(Ring().GetDroppedCount(), 0u);
  EXPECT_EQ(Ring().GetUnderrunCount(), 0u);
}

TEST_F(ReceiveProcessorTest, DropsFramesOnlyAfterFiveChecksInARowOverTarget) {
  m_session.Audio().SetReceiveEnabled(false);  // the ring's fill stays where the test puts it
  const std::vector<std::uint8_t> tick = {3, 0};  // a stop before audio: only the check runs
  struct Case {
    std::uint32_t fillMs;
    int checks;
    int budgetMs;
  } cases[] = {
      {70, 4, 0},   // threshold 40 + 20 = 60
      {70, 5, 20},
      {70, 7, 20},
      {60, 5, 0},   // exactly the threshold is not over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fillMs) + " ms, " + std::to_string(c.checks) + " checks");
    std::vector<std::uint8_t> audio(c.fillMs * kBytesPerMs);
    Ring().Reset();
    Ring().Write(audio.data(), static_cast<std::uint32_t>(audio.size()));
    for (int i = 0; i < c.checks; ++i) {
      m_nowMs += CAudioReceiveProcessor::kStabilisationPeriodMs;
      Deliver(tick);
    }
    EXPECT_EQ(Processor().Sequencer().DropBudgetMs(), c.budgetMs);
    // Empty the ring and let one check see it, so the next case starts from 0.
    Ring().Reset();
    m_nowMs += CAudioReceiveProcessor::kStabilisationPeriodMs;
    Deliver(tick);
  }
}

TEST_F(ReceiveProcessorTest, WritesItsFiguresIntoTheClientsStatisticsAsDatagramsArrive) {
  CClientStatistics& statistics = ProcessClientStatistics();
  statistics.ResetAllStatistics();
  Deliver(test::Datagram(3, {1}));
  Deliver(test::Datagram(3, {2}));
  ClientStatisticsRecord record{};
  ASSERT_TRUE(statistics.Copy(3, record));
  EXPECT_EQ(record.jitterBufferMs, 40) << "the first datagram writes the second's figures";
  EXPECT_EQ(record.receiveFillBlocks, 0) << "before the first datagram was decoded";
  m_nowMs += CAudioReceiveProcessor::kStabilisationPeriodMs;
  Deliver(test::Datagram(3, {3}));
  ASSERT_TRUE(statistics.Copy(3, record));
  EXPECT_EQ(record.receiveFillBlocks, 40) << "two 20 ms frames, in 1 ms blocks";
  statistics.ResetAllStatistics();
}

}  // namespace
}  // namespace orun
