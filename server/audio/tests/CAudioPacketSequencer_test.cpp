/*
 * Feeds hand-built datagrams to one client's audio packet sequencer and checks which frames reach
 * the receive ring, what is counted as received or lost, and what is traced. Packets pass from the
 * datagram walk through the reordering to the decoder, and the tests look at the ring and the
 * counters at the far end. Configure makes the sequencer wait for a first packet again, so tables
 * of cases call it before each row. Arrival times are arguments, so jitter and trace intervals do
 * not depend on how fast the test runs.
 */
#include "server/channel/CAudioPacketSequencer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "server/channel/AudioPathCounters.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::CSessionWorld;

struct SequenceCase {
  const char* name;
  std::vector<std::vector<std::uint16_t>> datagrams;  // packet ids, one list per datagram
  std::vector<int> decoded;                           // frames in the ring, in order
  std::uint32_t received;
  std::uint32_t lost;
};

class SequencerTest : public ::testing::Test {
 protected:
  // The order of these members matters: the session lives in the world, and the sequencer is built
  // on the session's audio.
  CSessionWorld m_world;
  CClientSession& m_session = test::AudioSession(m_world, 3);
  CAudioPacketSequencer m_sequencer{m_session.Audio(), "CLIENT3"};

  // One call is one datagram, with a sub-packet for each id. Tests in which timing plays no part
  // leave the arrival time at its default.
  void Feed(const std::vector<std::uint16_t>& ids, std::uint32_t arrivalMs = 1000) {
    const auto d = test::Datagram(3, ids);
    m_sequencer.ProcessDatagram(d.data(), static_cast<std::uint32_t>(d.size()), arrivalMs);
  }
};

TEST_F(SequencerTest, RestoresOrderCountsLossesAndRestarts) {
  // In the jump row, 2 is due when 11 arrives, so 2 to 10 are the nine lost. Packets dropped
  // before the stream starts, or as old or repeated, count neither as received nor as lost: 7 and
  // 8 in the third row leave only 3 and 4 counted.
  const SequenceCase cases[] = {
      {"in order", {{1}, {2}, {3}}, {1, 2, 3}, 3, 0},
      {"two frames per datagram", {{1, 2}, {3, 4}}, {1, 2, 3, 4}, 4, 0},
      {"first packet above 4 waits for one of 4 or less", {{7}, {8}, {3}, {4}}, {3, 4}, 2, 0},
      {"rest of a datagram dropped with its late first packet", {{7, 3}, {3}}, {3}, 1, 0},
      {"a held packet waits for the missing one", {{1}, {3}, {2}, {4}}, {1, 2, 3, 4}, 4, 0},
      {"10 12 11 13 with depth 4", {{4}, {5}, {6}, {7}, {8}, {9}, {10}, {12}, {11}, {13}},
       {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 10, 0},
      {"a jump beyond the depth restarts at the new packet", {{1}, {11}}, {1, 11}, 2, 9},
      // 20 itself stays held: it does not follow 4, so it waits for the next restart.
      {"a jump with held packets restarts at the nearest held one", {{1}, {3}, {4}, {20}}, {1, 3, 4}, 3, 17},
      {"old and repeated packets are dropped", {{1}, {2}, {2}, {1}, {3}}, {1, 2, 3}, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_sequencer.Configure(SequencerSettings{});
    // These counters belong to the session, not to the sequencer, so they are cleared separately
    // for each row.
    m_session.Audio().PacketsReceived() = 0;
    m_session.Audio().PacketsLost() = 0;
    for (const auto& ids : c.datagrams) Feed(ids);
    EXPECT_EQ(test::FramesIn(*m_session.Audio().ReceiveRing()), c.decoded);
    EXPECT_EQ(m_session.Audio().PacketsReceived().load(), c.received);
    EXPECT_EQ(m_session.Audio().PacketsLost().load(), c.lost);
  }
}

TEST_F(SequencerTest, AfterAnAudioStopAnyIdStartsTheStream) {
  m_sequencer.Configure(SequencerSettings{});
  EXPECT_FALSE(m_sequencer.OnAudioStop()) << "a stop before any audio changes nothing";
  Feed({2});
  EXPECT_TRUE(m_sequencer.OnAudioStop());
  EXPECT_TRUE(m_sequencer.IsWaitingForFirstPacket());
  // As the first packet of a newly configured stream this id would be refused for being above 4;
  // the audio stop lifts that limit.
  Feed({65535});
  Feed({0});  // in order across the wrap
  // Frames are read back as signed 16-bit numbers, so packet 65535 shows as -1.
  EXPECT_EQ(test::FramesIn(*m_session.Audio().ReceiveRing()), (std::vector<int>{2, -1, 0}));
  EXPECT_EQ(m_session.Audio().PacketsLost().load(), 0u);
}

TEST_F(SequencerTest, DropBudgetDropsFramesButTheStreamGoesOn) {
  m_sequencer.Configure(SequencerSettings{});
  // A frame is 20 ms, so the budget covers exactly one: frame 1 is dropped and uses it up, and
  // frame 2 is decoded.
  m_sequencer.SetDropBudgetMs(20);
  Feed({1, 2});
  EXPECT_EQ(test::FramesIn(*m_session.Audio().ReceiveRing()), (std::vector<int>{2}));
  EXPECT_EQ(m_sequencer.DroppedFrames(), 1u);
  EXPECT_EQ(m_sequencer.DropBudgetMs(), 0);
}

TEST_F(SequencerTest, NothingIsDecodedWhileTheClientIsNotHeard) {
  m_sequencer.Configure(SequencerSettings{});
  m_session.Audio().SetReceiveEnabled(false);
  Feed({1});
  Feed({2});
  EXPECT_TRUE(test::FramesIn(*m_session.Audio().ReceiveRing()).empty());
  EXPECT_EQ(m_session.Audio().PacketsReceived().load(), 2u) << "the order is still followed";
}

TEST_F(SequencerTest, ArrivalJitterIsMeasuredPerDatagram) {
  SequencerSettings settings;
  // With one 20 ms frame per packet a datagram is due every 20 ms. The gaps of 20, 35 and 15 ms
  // below deviate by 0, 15 and 5.
  settings.framesPerPacket = 1;
  m_sequencer.Configure(settings);
  Feed({1}, 1000);
  Feed({2}, 1020);
  Feed({3}, 1055);  // 15 ms late
  Feed({4}, 1070);  // 5 ms early
  EXPECT_EQ(m_sequencer.TakeLargestDeviationMs(), 15);
  // Taking the value clears it, so a second call finds nothing new.
  EXPECT_EQ(m_sequencer.TakeLargestDeviationMs(), 0);
}

TEST_F(SequencerTest, ABurstOfLateFirstPacketsOrLossesIsTracedOncePerIntervalWithItsCount) {
  constexpr std::uint32_t kStartMs = 5000;
  constexpr std::uint16_t kBurst = 50;
  std::atomic<std::uint32_t>& lost = m_session.Audio().PacketsLost();
  std::atomic<std::uint64_t>& early = AudioPathStatistics().beforeFirstPacket;
  const struct {
    const char* name;
    std::vector<std::uint16_t> prelude;  // what starts the stream before the burst
    std::uint16_t firstId, step;         // the burst's ids
    const char* text;
    std::function<std::uint64_t()> counter;
    // In the loss row each id is 10 above the last, so every datagram skips 9; in the other row
    // each refused packet counts once.
    std::uint64_t perDatagram;
  } rows[] = {
      {"a stream taken up in its middle", {}, 10, 1,
       "[CLIENT3] Received erroneous Audio Packet while waiting for first packet! ... Packet ID: ",
       [&] { return early.load(); }, 1},
      {"a loss in every datagram", {1}, 11, 10, "[CLIENT3]: ERROR: Packet(s) assumed lost at packet ID ",
       [&] { return std::uint64_t{lost.load()}; }, 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    m_sequencer.Configure(SequencerSettings{});
    lost = 0;
    for (std::uint16_t id : row.prelude) Feed({id}, kStartMs);
    // Taken after the prelude, and compared as a difference because the early-packet counter is
    // not cleared between rows.
    const std::uint64_t before = row.counter();
    test::CTraceCapture trace;
    std::uint16_t id = row.firstId;
    // The datagrams come 1 ms apart, inside one trace interval: the first is traced at once and
    // the other 49 are only counted.
    for (std::uint32_t i = 0; i < kBurst; ++i, id = static_cast<std::uint16_t>(id + row.step)) Feed({id}, kStartMs + i);
    // This one is traced with the 49 held back plus itself, which gives the 50 expected below.
    Feed({id}, kStartMs + CTraceThrottle::kIntervalMs);  // the interval is over
    // The burst and the datagram after it make 51, so the loss row counts 51 * 9 = 459.
    EXPECT_EQ(row.counter() - before, (kBurst + 1) * row.perDatagram) << "every datagram counted";
    m_sequencer.Configure(SequencerSettings{});  // a new login traces its first event at once
    for (std::uint16_t id2 : row.prelude) Feed({id2}, kStartMs);
    // Only 1 ms after the last traced line, so it would be held back if Configure had not also
    // reset the throttle.
    Feed({row.firstId}, kStartMs + CTraceThrottle::kIntervalMs + 1);
    std::vector<std::string> lines;
    for (const std::string& line : trace.Lines()) {
      const std::size_t count = line.find("Occurrences");
      // Keeps the line from its count onwards, because the packet IDs before it differ from row to
      // row.
      if (line.find(row.text) != std::string::npos && count != std::string::npos) lines.push_back(line.substr(count));
    }
    const std::vector<std::string> expected{"Occurrences: 1", "Occurrences: " + std::to_string(kBurst), "Occurrences: 1"};
    EXPECT_EQ(lines, expected) << trace.All();
  }
}

TEST_F(SequencerTest, EachWayAWalkEndsEarlyHasItsTrace) {
  m_sequencer.Configure(SequencerSettings{});
  constexpr const char* kZero = "[CLIENT3]: ERROR: Audio Packet Size is zero; processing terminated!! ... Bytes Received: ";
  constexpr const char* kBad = "[CLIENT3]: ERROR: Audio Packet Size below 4 bytes or past the end";
  // After the 8 header bytes a sub-packet starts with two length bytes, low byte first, and two id
  // bytes. The length includes these four, so 2 is too short, and 0xFF, 0x7F is 32767, far past
  // the end. The row with a lone 4 lacks half its length field; the last row ends right after the
  // header, which is no error.
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* trace;  // nullptr: neither line
  } rows[] = {
      {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, kZero},
      {{3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0}, kBad},
      {{3, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 1, 0, 1, 2}, kBad},
      {{3, 0, 0, 0, 0, 0, 0, 0, 4}, kBad},
      {{3, 0, 0, 0, 0, 0, 0, 0}, nullptr},
  };
  std::uint32_t nowMs = 1000;
  for (const auto& row : rows) {
    test::CTraceCapture trace;
    m_sequencer.ProcessDatagram(row.bytes.data(), static_cast<std::uint32_t>(row.bytes.size()), nowMs);
    // Moves past the trace interval, so that the next row's line is not held back by this one.
    nowMs += CTraceThrottle::kIntervalMs;
    const int zero = trace.Count(kZero);
    const int bad = trace.Count(kBad);
    // Compares pointers, not text, which works because the rows hold kZero and kBad themselves.
    EXPECT_EQ(zero, row.trace == kZero ? 1 : 0) << trace.All();
    EXPECT_EQ(bad, row.trace == kBad ? 1 : 0) << trace.All();
  }
  // A flood of them within the interval is counted into the next line.
  test::CTraceCapture trace;
  auto feed = [&](const std::vector<std::uint8_t>& bytes, std::uint32_t atMs) {
    m_sequencer.ProcessDatagram(bytes.data(), static_cast<std::uint32_t>(bytes.size()), atMs);
  };
  for (int i = 0; i < 20; ++i) feed(rows[0].bytes, nowMs);
  // Both kinds of error share one throttle: the first zero-length datagram is traced and 19 are
  // held back, then this other kind reports 19 + 1 = 20.
  feed(rows[1].bytes, nowMs + CTraceThrottle::kIntervalMs);
  ASSERT_EQ(trace.Count(kZero) + trace.Count(kBad), 2) << trace.All();
  EXPECT_EQ(trace.Count("Occurrences: 20"), 1) << trace.All();
}

TEST_F(SequencerTest, MalformedAndRandomDatagramsNeverCrash) {
  m_sequencer.Configure(SequencerSettings{});
  const std::vector<std::vector<std::uint8_t>> malformed = {
      {3, 0, 0, 0, 0, 0, 0, 0},                          // header only
      {3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0},              // sub-packet shorter than its head
      {3, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 1, 0, 1, 2},  // length running past the end
      {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},              // zero length ends the walk
      {3, 0, 0, 0, 0, 0, 0, 0, 4},                       // a lone length byte
  };
  for (const auto& d : malformed) m_sequencer.ProcessDatagram(d.data(), static_cast<std::uint32_t>(d.size()), 1000);
  EXPECT_TRUE(test::FramesIn(*m_session.Audio().ReceiveRing()).empty());

  // The seed differs from run to run and is put into the failure output, so a failing sequence can
  // be repeated.
  const unsigned seed = static_cast<unsigned>(std::random_device{}());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(kMaxAudioDatagramBytes);
  for (int round = 0; round < 2000; ++round) {
    // From 8 to one less than the buffer's size, so the header is present in every round.
    const auto length = static_cast<std::uint32_t>(8 + random() % (bytes.size() - 8));
    for (std::uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(random());
    // Small lengths and ids make the walker and the resequencer do real work.
    if (round % 2) bytes[8] = static_cast<std::uint8_t>(4 + random() % 40), bytes[9] = 0, bytes[11] = 0;
    // Nothing is expected of the result; the test is that the call returns.
    m_sequencer.ProcessDatagram(bytes.data(), length, static_cast<std::uint32_t>(round));
    // The frames are read only to empty the ring now and then, so that later rounds find room to
    // decode into.
    if (round % 50 == 0) test::FramesIn(*m_session.Audio().ReceiveRing());
  }
}

}  // namespace
}  // namespace orun
