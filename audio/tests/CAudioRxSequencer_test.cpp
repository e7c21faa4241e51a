/*
 * Feeds datagrams, written by CAudioDatagramWriter or given as raw bytes, to the receive sequencer
 * and checks what it decodes, counts and traces. A recording decoder stands where the codec would
 * be and notes ids and concealments in the order they are asked for, so the sequence itself can be
 * compared. The id due next, the stored packets and the jitter target carry over from one send to
 * the next, so the order of the sends decides the results, and an audio stop is what lets a new
 * numbering begin. Time is whatever arrival value a test passes in.
 */
#include "audio/CAudioRxSequencer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/IRxFrameDecoder.h"
#include "common/log/CTraceThrottle.h"
#include "common/net/AudioDatagram.h"
#include "common/net/CPacketResequencer.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Ids run from 0 to 65535, so -1 cannot be mistaken for one.
constexpr int kLoss = -1;

// Records what the sequencer decodes: the packet id, or kLoss for a concealment.
class RecordingDecoder : public IRxFrameDecoder {
 public:
  void DecodeAudioReceivePacket(const std::uint8_t* subPacket) override {
    // A null sub-packet is the request to conceal a loss.
    decoded.push_back(subPacket ? CPacketResequencer::IdOf(subPacket) : kLoss);
  }
  std::vector<int> decoded;
};

struct Fixture {
  explicit Fixture(RxSequencerSettings settings = {}) { sequencer.Start(settings); }
  // One datagram holding the given ids, one 10-byte frame each.
  RxDatagramResult Send(std::vector<std::uint16_t> ids, std::uint32_t arrivalMs = 0, bool dropOne = false) {
    CAudioDatagramWriter writer(7);
    const std::uint8_t frame[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::uint16_t id : ids) EXPECT_TRUE(writer.AddFrame(id, frame, sizeof frame));
    std::uint8_t bytes[kMaxAudioDatagramBytes];
    const std::uint32_t length = writer.Finish();
    std::copy(writer.Data(), writer.Data() + length, bytes);
    return sequencer.Receive(bytes, length, arrivalMs, dropOne);
  }
  RxDatagramResult SendRaw(std::vector<std::uint8_t> bytes, std::uint32_t arrivalMs = 0) {
    return sequencer.Receive(bytes.data(), static_cast<std::uint32_t>(bytes.size()), arrivalMs, false);
  }
  RxDatagramResult Stop() { return SendRaw({7, 0}); }
  // The sequencer is built on this decoder, so the decoder is declared first and outlives it.
  RecordingDecoder decoder;
  CAudioRxSequencer sequencer{decoder};
};

TEST(CAudioRxSequencer, PutsPacketsInOrderAndCountsLosses) {
  struct Case {
    const char* name;
    int depth;
    std::vector<std::vector<std::uint16_t>> datagrams;
    std::vector<int> decoded;
    std::uint32_t received;
    std::uint32_t lost;
  };
  // A gap larger than the depth is given up: after 1, id 9 leaves 2 to 8 missing, 7 against 6,
  // which gives one concealment however many ids are gone. With 8 just 6 are missing, so it waits
  // in the store and is not yet counted as received. Across the wrap, 65534 to 3 misses 65535, 0,
  // 1 and 2. At a depth of 50 the 28 ids missing before 30 would be waited for; giving them up at
  // once shows the clamp.
  const Case cases[] = {
      {"in order", 6, {{1}, {2}, {3}}, {1, 2, 3}, 3, 0},
      {"several per datagram", 6, {{1, 2}, {3, 4}}, {1, 2, 3, 4}, 4, 0},
      {"1 3 2 4: the store is read only out of turn", 6, {{1}, {3}, {2}, {4}}, {1, 2, 3, 4}, 4, 0},
      {"a gap of 7 at depth 6", 6, {{1}, {9}, {10}}, {1, kLoss, 9, 10}, 3, 7},
      {"a gap of 6 at depth 6 waits", 6, {{1}, {8}, {2}}, {1, 2}, 2, 0},
      {"a late packet is dropped", 6, {{1}, {2}, {3}, {2}, {4}}, {1, 2, 3, 4}, 4, 0},
      {"65535 then 0 is in order", 6, {{65534}, {65535}, {0}, {1}}, {65534, 65535, 0, 1}, 4, 0},
      {"a gap across the wrap", 2, {{65534}, {3}}, {65534, kLoss, 3}, 2, 4},
      {"stored packets resume the stream after a loss", 2, {{1}, {3}, {9}, {4}}, {1, kLoss, 3, 4}, 3, 7},
      {"a new stream joins at any id", 6, {{40000}, {40001}}, {40000, 40001}, 2, 0},
      {"depth above the store's slots is clamped", 50, {{1}, {30}}, {1, kLoss, 30}, 2, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RxSequencerSettings settings;
    settings.resequencerDepth = c.depth;
    Fixture f(settings);
    for (const auto& ids : c.datagrams) f.Send(ids);
    EXPECT_EQ(f.decoder.decoded, c.decoded);
    EXPECT_EQ(f.sequencer.PacketsReceived(), c.received);
    EXPECT_EQ(f.sequencer.PacketsLost(), c.lost);
  }
}

TEST(CAudioRxSequencer, GapLargerThanDepthTakesTheNearestStoredPacketAndTakesItsFollowersOffTheLost) {
  RxSequencerSettings settings;
  settings.resequencerDepth = 3;
  Fixture f(settings);
  f.Send({1});
  f.Send({3});   // stored
  f.Send({4});   // stored
  f.Send({20});  // gap 18 from 2: conceal, restart at 3, then 4
  EXPECT_EQ(f.decoder.decoded, (std::vector<int>{1, kLoss, 3, 4}));
  EXPECT_EQ(f.sequencer.PacketsLost(), 17u) << "18 counted (2 ... 19), 4 taken off";
  // The restart ran on through 4, so 5 is the next id due and is decoded at once although 20 came
  // before it.
  f.Send({5});
  EXPECT_EQ(f.decoder.decoded.back(), 5);
}

TEST(CAudioRxSequencer, AfterAStopAStreamStartsAtAnyId) {
  Fixture f;
  f.Send({500});
  f.Send({501});
  // The stop forgets that 502 was due; without it 1 would be late and dropped.
  EXPECT_EQ(f.Stop(), RxDatagramResult::AudioStop);
  f.Send({1});  // a restarted sender; not "late" by 32,000 packets
  f.Send({2});
  EXPECT_EQ(f.decoder.decoded, (std::vector<int>{500, 501, 1, 2}));
  EXPECT_EQ(f.sequencer.PacketsLost(), 0u);
}

TEST(CAudioRxSequencer, ShortDatagramsChangeNothingAndBadOnesAreDropped) {
  Fixture f;
  f.Send({1});
  EXPECT_EQ(f.SendRaw({0}), RxDatagramResult::Ignored);            // keep-alive
  EXPECT_EQ(f.SendRaw({1, 2, 3, 4, 5}), RxDatagramResult::Ignored);  // 3-7 bytes
  // A flipped payload byte no longer matches the CRC.
  CAudioDatagramWriter writer(7);
  const std::uint8_t frame[4] = {1, 2, 3, 4};
  ASSERT_TRUE(writer.AddFrame(2, frame, sizeof frame));
  std::vector<std::uint8_t> bytes(writer.Data(), writer.Data() + writer.Finish());
  bytes.back() ^= 0x40;
  EXPECT_EQ(f.SendRaw(bytes), RxDatagramResult::CrcMismatch);
  // Id 2 is still due: the rejected datagram carried it too but did not move the sequence on.
  f.Send({2});
  EXPECT_EQ(f.decoder.decoded, (std::vector<int>{1, 2}));
}

TEST(CAudioRxSequencer, AFloodOfBadDatagramsIsTracedOncePerIntervalWithItsCount) {
  CAudioDatagramWriter writer(7);
  const std::uint8_t frame[4] = {1, 2, 3, 4};
  ASSERT_TRUE(writer.AddFrame(1, frame, sizeof frame));
  std::vector<std::uint8_t> badCrc(writer.Data(), writer.Data() + writer.Finish());
  badCrc.back() ^= 0x40;
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* text;
  } rows[] = {
      {badCrc, "Audio datagram CRC mismatch"},
      {{7, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0}, "ERROR: Audio Packet Size is zero"},  // a length below the head
  };
  for (const auto& row : rows) {
    Fixture f;
    test::CAllTracesOn on;
    test::CTraceCapture trace;
    // With one arrival time for the 50 sends the interval cannot pass, so the first is traced and
    // 49 are merely counted.
    for (int i = 0; i < 50; ++i) f.SendRaw(row.bytes, 1000);
    EXPECT_EQ(trace.Count(row.text), 1) << trace.All();
    f.SendRaw(row.bytes, 1000 + CTraceThrottle::kIntervalMs);
    EXPECT_EQ(trace.Count(row.text), 2) << trace.All();
    EXPECT_EQ(trace.Count("Occurrences: 50"), 1) << "49 counted, then the one after the interval: " << trace.All();
  }
}

TEST(CAudioRxSequencer, RateStabilisationConcealsTheFirstInOrderPacketOfTheDatagram) {
  Fixture f;
  f.Send({1});
  // The drop falls on 2, the packet due; 3 decodes as usual, and the dropped one still counts as
  // received.
  f.Send({2, 3}, 0, true);
  EXPECT_EQ(f.decoder.decoded, (std::vector<int>{1, kLoss, 3}));
  EXPECT_EQ(f.sequencer.PacketsReceived(), 3u);
}

TEST(CAudioRxSequencer, AdaptsItsTargetToArrivalJitterAndReportsThePeakOnce) {
  RxSequencerSettings settings;
  settings.adaptive = true;
  Fixture f(settings);
  EXPECT_EQ(f.sequencer.JitterMs(), 20) << "one frame";
  // Datagrams 40 ms apart; a late one delays those after it too.
  std::uint32_t t = 1000;
  std::uint16_t id = 1;
  f.Send({id++}, t);
  auto window = [&](int late) {
    // The first late datagrams of a window come 65 ms after the one before instead of 40, so 25 ms
    // late. The 100 sends match the sequencer's window, and the one datagram sent before the
    // windows gives the first gap something to be measured from.
    for (int i = 0; i < 100; ++i) {
      t += 40 + (i < late ? 25 : 0);
      f.Send({id++}, t);
    }
  };
  window(3);
  EXPECT_EQ(f.sequencer.JitterMs(), 20) << "3 late in 100 are not enough";
  window(4);
  EXPECT_EQ(f.sequencer.JitterMs(), 40) << "25 ms late rounds up to two frames";
  EXPECT_EQ(f.sequencer.TakePeakDeviationMs(), 25);
  EXPECT_EQ(f.sequencer.TakePeakDeviationMs(), 0) << "cleared when read";
  for (int w = 0; w < 5; ++w) window(0);
  EXPECT_EQ(f.sequencer.JitterMs(), 40);
  window(0);
  EXPECT_EQ(f.sequencer.JitterMs(), 20) << "six quiet windows";
}

TEST(CAudioRxSequencer, MalformedDatagramsAreRejectedAndKeepOnlyTheSubPacketsBeforeTheFault) {
  // A sub-packet's length, low byte first, includes its 4-byte head: in the last row 5 covers 5,
  // 0, 1, 0 and 9, which decodes as id 1, and the final byte is too little for another head.
  const struct {
    std::vector<std::uint8_t> bytes;
    RxDatagramResult result;
    std::vector<int> decoded;
  } rows[] = {
      {{}, RxDatagramResult::Ignored, {}},
      {{7, 0, 0}, RxDatagramResult::Ignored, {}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, RxDatagramResult::Audio, {}},                   // a header alone
      {{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0}, RxDatagramResult::Malformed, {}},     // length below the head
      {{0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 1, 0, 9}, RxDatagramResult::Malformed, {}},  // length past the end
      {{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 1, 0, 9, 1}, RxDatagramResult::Malformed, {1}},  // one byte left after a sub-packet
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes.size());
    Fixture f;
    EXPECT_EQ(f.SendRaw(row.bytes), row.result);
    EXPECT_EQ(f.decoder.decoded, row.decoded);
    EXPECT_EQ(f.sequencer.PacketsReceived(), row.decoded.size());
  }

  // Well-formed datagrams of 1 to 4 sub-packets whose last one is then cut
  // short or given a length below its head: the walk decodes those before it
  // and rejects the datagram; what follows a stop decodes as ever.
  std::mt19937 random(27);
  std::uniform_int_distribution<int> count(1, 4), frameBytes(0, 40), cut(1, 3);
  Fixture f;
  std::uint16_t id = 1;
  std::vector<int> expected;
  for (int i = 0; i < 500; ++i) {
    CAudioDatagramWriter writer(7);
    const int packets = count(random);
    std::size_t end = kAudioHeaderBytes;
    std::size_t lastAt = end;  // where the last sub-packet starts
    for (int k = 0; k < packets; ++k) {
      std::vector<std::uint8_t> frame(static_cast<std::size_t>(frameBytes(random)), 0x5A);
      lastAt = end;
      end += kAudioSubPacketHeadBytes + frame.size();
      ASSERT_TRUE(writer.AddFrame(static_cast<std::uint16_t>(id + k), frame.data(), static_cast<std::uint16_t>(frame.size())));
    }
    std::vector<std::uint8_t> bytes(writer.Data(), writer.Data() + writer.Finish());
    bytes[2] = bytes[3] = 0;  // unchecked CRC
    if (i % 2 == 0) {
      // At most 3 bytes go and the last sub-packet has at least its 4-byte head, so a part of it
      // remains and the datagram cannot pass for a shorter, well-formed one.
      bytes.resize(bytes.size() - static_cast<std::size_t>(cut(random)));  // past the end
    } else {
      bytes[lastAt] = static_cast<std::uint8_t>(cut(random));  // below the head
      bytes[lastAt + 1] = 0;
    }
    ASSERT_EQ(f.SendRaw(bytes), RxDatagramResult::Malformed) << "datagram " << i;
    for (int k = 0; k + 1 < packets; ++k) expected.push_back(id + k);
    ASSERT_EQ(f.decoder.decoded, expected) << "datagram " << i;
    // The last packet was not decoded, so its id is still due and opens the next datagram: three
    // packets from id 1 decode 1 and 2, and the next datagram starts at 3.
    id = static_cast<std::uint16_t>(id + packets - 1);
  }
  // Random bytes (unchecked CRC, so the walk runs) leave a working sequencer.
  std::uniform_int_distribution<int> byte(0, 255), size(0, 64);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size(random)));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    if (bytes.size() > 3) bytes[2] = bytes[3] = 0;
    f.SendRaw(bytes);
  }
  // The noise may have left some other id due and packets stored; the stop clears the way for 300,
  // and the list is then emptied of what the noise decoded.
  ASSERT_EQ(f.Stop(), RxDatagramResult::AudioStop);
  f.decoder.decoded.clear();
  f.Send({300});
  f.Send({301});
  EXPECT_EQ(f.decoder.decoded, (std::vector<int>{300, 301}));
}

}  // namespace
}  // namespace orun
