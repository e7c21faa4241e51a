/*
 * Sends hand-built datagrams through the receive path and checks the samples that reach the ring,
 * the counters and the output state. The RxPath struct joins a PCM codec, a ring and the path; its
 * sends move a manual clock forward and pass that time to Receive, so jitter and rate checks run
 * on the test's own numbers. Packets carry their id as sample values, so draining the ring shows
 * which were written and in what order, while concealed ones show in the counters.
 */
#include "audio/CAudioRxPath.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/tests/RxTestDatagrams.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/CPacketRingBuffer.h"

namespace orun {
namespace {

using test::FrameValues;
using test::PcmDatagram;

// The receive path with a PCM codec and a manual clock: datagrams go in,
// the ring is read out as the play step would.
struct RxPath {
  explicit RxPath(RxSequencerSettings settings = {}) {
    EXPECT_TRUE(codec.SetCodecAudioFormat(1, 2, test::kPcmRateHz));
    EXPECT_TRUE(codec.SetNativeAudioFormat(1, 2, test::kPcmRateHz));
    EXPECT_TRUE(codec.InitializeDecoder());
    // The output starts out stopped, so that a test can see the path start it once enough is held.
    ring.StopOutput();
    path.Start(codec, settings, test::kPcmRateHz * 2, nowMs);
  }
  RxDatagramResult Send(const std::vector<std::uint16_t>& ids, std::uint64_t advanceMs = 40) {
    std::vector<std::uint8_t> bytes = PcmDatagram(ids);
    return SendRaw(bytes, advanceMs);
  }
  RxDatagramResult SendRaw(std::vector<std::uint8_t> bytes, std::uint64_t advanceMs = 40) {
    nowMs += advanceMs;
    return path.Receive(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nowMs);
  }
  // What the ring holds (its output started or not), as frame values.
  std::vector<int> Drain() {
    ring.StartOutput();
    if (ring.GetFillLevel() < 2) return {};
    std::vector<std::int16_t> samples(ring.GetFillLevel() / 2);
    std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    ring.Read(samples.data(), bytes);
    return FrameValues(samples);
  }

  CAudioCodec codec{0};
  // path is built on ring, so ring stays declared above it: it is constructed before it and
  // destroyed after it.
  CPacketRingBuffer ring{50000, "Receive"};
  CAudioRxPath path{ring};
  std::uint64_t nowMs = 1000;
};

TEST(CAudioRxPath, DecodesPacketsIntoTheRingInIdOrder) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint16_t>> datagrams;  // {} is an audio stop
    // Ids come back as signed 16-bit samples, so an id above 32,767 is listed minus 65,536: 65534
    // reads as -2.
    std::vector<int> played;
    std::uint32_t received;
    std::uint32_t lost;
  };
  // From 1 to 9 the seven ids 2 to 8 are missing, more than the depth of 6, so 7 are lost and
  // playing goes on at 9. The late 3 and the second 6 count neither as received nor as lost.
  const Case cases[] = {
      {"1, 2, 3", {{1}, {2}, {3}}, {1, 2, 3}, 3, 0},
      {"1, 3, 2, 4", {{1}, {3}, {2}, {4}}, {1, 2, 3, 4}, 4, 0},
      {"a gap of 7 at depth 6", {{1}, {9}, {10}}, {1, 9, 10}, 3, 7},
      {"late ids are dropped", {{5}, {6}, {7}, {3}, {6}, {8}}, {5, 6, 7, 8}, 4, 0},
      {"65535 then 0", {{65534, 65535}, {0, 1}}, {65534 - 65536, -1, 0, 1}, 4, 0},
      {"a stop, then a stream at any id", {{1, 2}, {}, {500, 501}}, {1, 2, 500, 501}, 4, 0},
      {"a new thread joins at id 40,000", {{40000, 40001}, {40002, 40003}}, {40000 - 65536, 40001 - 65536, 40002 - 65536, 40003 - 65536}, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RxPath rx;
    for (const auto& ids : c.datagrams) {
      if (ids.empty()) {
        rx.SendRaw({7, 0});
      } else {
        rx.Send(ids);
      }
    }
    EXPECT_EQ(rx.Drain(), c.played);
    EXPECT_EQ(rx.path.PacketsReceived(), c.received);
    EXPECT_EQ(rx.path.PacketsLost(), c.lost);
  }
}

TEST(CAudioRxPath, ADatagramWithAWrongCrcIsCountedAndNotPlayed) {
  RxPath rx;
  std::vector<std::uint8_t> bytes = PcmDatagram({1, 2});
  // Offset 20 lies in the first packet's samples, behind the 8-byte header and the 4-byte
  // sub-packet head, so the structure stays valid and the CRC alone is wrong.
  bytes[20] ^= 0x40;
  EXPECT_EQ(rx.SendRaw(bytes), RxDatagramResult::CrcMismatch);
  EXPECT_EQ(rx.path.CrcErrors(), 1u);
  EXPECT_TRUE(rx.Drain().empty());
  // The same ids play now, so the rejected datagram did not move the sequence on; otherwise 1 and
  // 2 would be late and dropped.
  rx.Send({1, 2});
  EXPECT_EQ(rx.Drain(), (std::vector<int>{1, 2}));
}

TEST(CAudioRxPath, CountsPayloadDecodedAndWrittenBytes) {
  RxPath rx;
  rx.Send({1, 2});
  EXPECT_EQ(rx.path.BytesReceived(), 640u);
  EXPECT_EQ(rx.path.BytesDecoded(), 640u);
  EXPECT_EQ(rx.path.BytesWritten(), 640u);
}

TEST(CAudioRxPath, OutputStartsOnceTheRingHoldsTheTargetAndStopsAfterAnAudioStopWhenDrained) {
  RxSequencerSettings settings;
  settings.jitterMs = 60;
  RxPath rx(settings);
  rx.Send({1, 2});
  EXPECT_TRUE(rx.ring.IsOutputStopped()) << "40 ms held, 60 wanted";
  rx.Send({3, 4});
  EXPECT_FALSE(rx.ring.IsOutputStopped());
  rx.SendRaw({7, 0});
  EXPECT_FALSE(rx.ring.IsOutputStopped()) << "what is held still plays";
  std::vector<std::int16_t> samples(4 * test::kPcmFrameSamples + 1);
  std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
  rx.ring.Read(samples.data(), bytes);
  EXPECT_EQ(bytes, 4 * test::kPcmFrameSamples * 2);
  // The ring is empty now; this further read finds nothing and, after the audio stop, has to leave
  // the output stopped.
  bytes = 2;
  rx.ring.Read(samples.data(), bytes);
  EXPECT_TRUE(rx.ring.IsOutputStopped());
}

TEST(CAudioRxPath, AdaptiveTargetGrowsOnFourLatePacketsInAWindowAndShrinksAfterSixQuietWindows) {
  RxSequencerSettings settings;
  settings.adaptive = true;
  settings.frameMs = 20;
  settings.framesPerPacket = 1;
  RxPath rx(settings);
  std::uint16_t id = 1;
  EXPECT_EQ(rx.path.JitterMs(), 20);
  // One window of 100 with 4 datagrams 50 ms late: the target becomes 60 ms
  // (50 rounded up to whole frames).
  rx.Send({id++}, 20);
  // The datagrams at i = 0, 25, 50 and 75 come after 70 ms instead of 20, which makes the four
  // late ones.
  for (int i = 0; i < 100; ++i) rx.Send({id++}, i % 25 == 0 ? 70 : 20);
  EXPECT_EQ(rx.path.JitterMs(), 60);
  int peak = rx.path.TakePeakDeviationMs();
  EXPECT_EQ(peak, 50);
  EXPECT_EQ(rx.path.TakePeakDeviationMs(), 0) << "the peak is cleared when read";
  // Six windows of 5 ms jitter: back to one frame.
  for (int i = 0; i < 600; ++i) rx.Send({id++}, i % 2 ? 25 : 15);
  EXPECT_EQ(rx.path.JitterMs(), 20);
}

TEST(CAudioRxPath, RateStabilisationDropsOneFrameAtEachCheckFromTheSixthAboveTargetPlusAFrame) {
  RxPath rx;  // target 20 ms, frames of 20 ms: the limit is 40 ms
  // Nothing plays, so the ring only grows: checks at 1,000 ms and then
  // every 200 ms; the 6th, 7th and 8th drop.
  std::uint16_t id = 1;
  // t equals the milliseconds since Start. The 6th to 8th checks fall at 2,000, 2,200 and 2,400
  // ms, so the loop's last datagram brings the third drop.
  for (int t = 40; t <= 2400; t += 40) {
    rx.Send({id, static_cast<std::uint16_t>(id + 1)});
    id = static_cast<std::uint16_t>(id + 2);
  }
  EXPECT_EQ(rx.path.RateDrops(), 3u);
  // A dropped packet still counts as received: 60 datagrams of two make 120. The 117 frames
  // written are 37,440 bytes, which the 50,000-byte ring holds without being read.
  EXPECT_EQ(rx.path.PacketsReceived(), 120u);
  EXPECT_EQ(rx.path.BytesWritten(), (120u - 3u) * 320u) << "a dropped frame is concealed, not written";
}

TEST(CAudioRxPath, MalformedDatagramsAreRejectedWithoutCrashing) {
  // Bytes 2 and 3 hold the CRC, and zero there means it is not checked, so the fifth and sixth
  // rows get as far as the sub-packets: two bytes are too few for a head, and a length of 0xFFFF
  // runs past the end. The last row is well formed (8 is a 4-byte head plus 4 bytes) and fails on
  // its CRC.
  const struct {
    std::vector<std::uint8_t> bytes;
    RxDatagramResult result;
  } rows[] = {
      {{}, RxDatagramResult::Ignored},
      {{0}, RxDatagramResult::Ignored},
      {{1, 2, 3}, RxDatagramResult::Ignored},
      {{1, 2, 3, 4, 5, 6, 7}, RxDatagramResult::Ignored},
      {{7, 0, 0, 0, 0, 0, 0, 0, 2, 0}, RxDatagramResult::Malformed},
      {{7, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 1, 0}, RxDatagramResult::Malformed},
      {{7, 0, 0x12, 0x34, 0, 0, 0, 0, 8, 0, 1, 0, 9, 9, 9, 9}, RxDatagramResult::CrcMismatch},
  };
  RxPath rx;
  for (const auto& row : rows) EXPECT_EQ(rx.SendRaw(row.bytes), row.result) << row.bytes.size() << " bytes";
  EXPECT_EQ(rx.path.PacketsReceived(), 0u);
  EXPECT_EQ(rx.path.BytesReceived(), 0u);
  EXPECT_EQ(rx.path.BytesWritten(), 0u) << "nothing reached the ring";
  EXPECT_EQ(rx.path.CrcErrors(), 1u);

  std::uint32_t seed = 12345;
  SCOPED_TRACE(testing::Message() << "SEED=" << seed);
  std::srand(seed);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::rand() % 64));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(std::rand());
    if (bytes.size() > 4) bytes[2] = bytes[3] = 0;  // unchecked CRC, so the walk runs
    rx.SendRaw(bytes, 1);
  }
  // Whatever the noise decoded, the ring still holds whole samples: a stream
  // after a stop plays its frames as sent.
  rx.SendRaw({7, 0});
  (void)rx.Drain();
  // Drain takes whole samples, so a single stray byte left by the noise would show up here and
  // would shift the samples of the stream that follows.
  EXPECT_EQ(rx.ring.GetFillLevel(), 0u);
  rx.Send({1});
  rx.Send({2});
  EXPECT_EQ(rx.Drain(), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace orun
