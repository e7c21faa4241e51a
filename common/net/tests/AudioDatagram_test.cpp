/*
 * Tests the audio datagram code: classifying by length, building with a writer or in place,
 * checking the CRC and walking the sub-packets. Most cases build or spell out a datagram and pass
 * it through Walk, which collects the sub-packets and the walker's final flags. The layout they
 * rely on is an 8-byte head, then sub-packets that each have a 4-byte head of length and id,
 * little-endian, before the frame.
 */
#include "common/net/AudioDatagram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace orun {
namespace {

std::vector<AudioSubPacket> Walk(const std::uint8_t* d, std::uint32_t n, bool* malformed = nullptr,
                                 bool* zeroLength = nullptr) {
  std::vector<AudioSubPacket> out;
  CAudioSubPacketWalker walker(d, n);
  AudioSubPacket p{};
  while (walker.Next(p)) out.push_back(p);
  // The flags are read after the loop, since they tell why the walk ended.
  if (malformed) *malformed = walker.Malformed();
  if (zeroLength) *zeroLength = walker.ZeroLength();
  return out;
}

// The lengths sit on both sides of each boundary: 7 and 8 for the smallest audio datagram, 1948
// and 1949 for the largest.
TEST(AudioDatagram, KindsFollowLengthAlone) {
  const struct {
    std::uint32_t n;
    AudioDatagramKind kind;
  } cases[] = {{0, AudioDatagramKind::Invalid},       {1, AudioDatagramKind::KeepAlive},
               {2, AudioDatagramKind::StopOrPathTest}, {3, AudioDatagramKind::Invalid},
               {7, AudioDatagramKind::Invalid},       {8, AudioDatagramKind::Audio},
               {1948, AudioDatagramKind::Audio},      {1949, AudioDatagramKind::TooLong}};
  for (const auto& c : cases) EXPECT_EQ(ClassifyAudioDatagram(c.n), c.kind) << c.n;
}

TEST(AudioDatagram, TwoFramesRoundTripWithCrcAndConsecutiveIds) {
  CAudioDatagramWriter writer(42);
  const std::uint8_t a[3] = {1, 2, 3}, b[2] = {9, 8};
  // Ids 65535 and 0 show that the 16-bit packet id may wrap inside one datagram.
  ASSERT_TRUE(writer.AddFrame(65535, a, 3));
  ASSERT_TRUE(writer.AddFrame(0, b, 2));
  const std::uint32_t n = writer.Finish();
  // The 8-byte head, then 4 + 3 and 4 + 2 bytes for the two sub-packets: 21 in all.
  ASSERT_EQ(n, 8u + 7u + 6u);
  std::vector<std::uint8_t> d(writer.Data(), writer.Data() + n);
  EXPECT_EQ(AudioClientIndexOf(d.data()), 42);
  // The CRC field must not be zero here, because a zero field is accepted unchecked and the check
  // below would prove nothing.
  EXPECT_NE(d[2] | d[3] << 8, 0);
  EXPECT_TRUE(CheckAudioDatagramCrc(d.data(), n).ok);
  const auto subs = Walk(d.data(), n);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].packetId, 65535);
  EXPECT_EQ(subs[1].packetId, 0);
  EXPECT_EQ(subs[1].frameBytes, 2);
  EXPECT_EQ(subs[1].frame[0], 9);

  // The first frame starts at 8 + 4 = 12, so byte 13 is its second byte and goes from 2 to 3.
  d[13] ^= 0x01;  // one flipped bit of the first frame
  const AudioCrcCheck bad = CheckAudioDatagramCrc(d.data(), n);
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.received, bad.computed);
  EXPECT_EQ(d[13], 2 ^ 0x01);  // the check leaves the bytes as received
}

TEST(AudioDatagram, ZeroCrcIsAcceptedUncheckedAndHeaderOnlyCarriesNothing) {
  // Client 5, a zero CRC field, then at byte 8 a sub-packet of length 4 with id 7, which is a head
  // without a frame.
  std::uint8_t d[12] = {5, 0, 0, 0, 0, 0, 0, 0, 4, 0, 7, 0};
  EXPECT_TRUE(CheckAudioDatagramCrc(d, sizeof d).ok);
  EXPECT_EQ(Walk(d, 8).size(), 0u);
  const auto subs = Walk(d, sizeof d);
  ASSERT_EQ(subs.size(), 1u);  // empty payload is allowed
  EXPECT_EQ(subs[0].frameBytes, 0);
  CAudioDatagramWriter writer(1);
  EXPECT_EQ(writer.Finish(), 0u);  // no frame: nothing to send
}

TEST(AudioDatagram, WriterKeepsWithinTheLargestDatagram) {
  CAudioDatagramWriter writer(1);
  std::uint8_t frame[1000] = {};
  ASSERT_TRUE(writer.AddFrame(1, frame, 1000));
  // A second 1000-byte frame would need 8 + 1004 + 1004 = 2016 bytes. The refusal must leave the
  // writer usable, as the next call adds a smaller frame.
  EXPECT_FALSE(writer.AddFrame(2, frame, 1000));
  // This comes to 932 bytes, which fills the datagram exactly.
  ASSERT_TRUE(writer.AddFrame(2, frame, 1948 - 8 - 1004 - 4));
  EXPECT_EQ(writer.Finish(), 1948u);
}

TEST(AudioDatagram, AFrameWrittenInPlaceMakesTheSameDatagramAsACopiedOne) {
  std::uint8_t frame[320];
  for (std::size_t i = 0; i < sizeof frame; ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::uint8_t copied[kMaxAudioDatagramBytes] = {};
  std::uint8_t inPlace[kMaxAudioDatagramBytes] = {};
  CAudioDatagramBuilder a(copied, 42);
  CAudioDatagramBuilder b(inPlace, 42);
  for (std::uint16_t id = 7; id < 9; ++id) {
    ASSERT_TRUE(a.AddFrame(id, frame, sizeof frame));
    std::uint32_t room = 0;
    std::uint8_t* space = b.FrameSpace(room);
    ASSERT_NE(space, nullptr);
    // The room already leaves out the next sub-packet's 4-byte head, and each committed frame
    // takes another 324 bytes from it.
    EXPECT_EQ(room, kMaxAudioDatagramBytes - 8 - 4 - (id - 7) * (4 + sizeof frame));
    std::memcpy(space, frame, sizeof frame);  // as a coder writes it
    ASSERT_TRUE(b.CommitFrame(id, sizeof frame));
  }
  const std::uint32_t length = a.Finish();
  ASSERT_EQ(b.Finish(), length);
  EXPECT_EQ(std::memcmp(copied, inPlace, length), 0);

  std::uint32_t room = 0;
  ASSERT_NE(b.FrameSpace(room), nullptr);
  EXPECT_FALSE(b.CommitFrame(9, static_cast<std::uint16_t>(room + 1))) << "more than the room";
  // The refused commit must not count as a frame.
  EXPECT_EQ(b.FrameCount(), 2);
}

TEST(AudioDatagram, MalformedSubPacketsNeverReadPastTheDatagram) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::size_t used;
    bool malformed;
    bool zeroLength;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 1, 0, 0xAA, 0xBB, 0, 0, 9, 9}, 1, false, true},  // 0 length ends the walk
      {{0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0}, 0, true, false},                          // length below the head
      {{0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 1, 0}, 0, true, false},                         // runs past the end
      {{0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 5}, 1, true, false},                       // one stray byte
      {{0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0}, 1, false, false},                         // ends where it should
  };
  for (const auto& c : cases) {
    bool malformed = false;
    bool zeroLength = false;
    EXPECT_EQ(Walk(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), &malformed, &zeroLength).size(), c.used);
    EXPECT_EQ(malformed, c.malformed);
    EXPECT_EQ(zeroLength, c.zeroLength);
  }
  // The seed is fixed, so a failing round can be repeated.
  const unsigned seed = 2024;
  std::mt19937 rng(seed);
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::uint8_t> d(8 + rng() % 200);
    // About a quarter of the bytes are drawn below 12, so that short, plausible length fields turn
    // up more often than in uniform noise.
    for (auto& b : d) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 12 : rng());
    // The running total starts after the head and adds each sub-packet's raw size; passing
    // d.size() would mean the walker claimed bytes outside the datagram.
    std::uint32_t total = 8;
    for (const auto& p : Walk(d.data(), static_cast<std::uint32_t>(d.size()))) {
      ASSERT_GE(p.raw, d.data() + 8) << "SEED=" << seed;
      total += p.rawBytes;
      ASSERT_LE(total, d.size()) << "SEED=" << seed << " round " << round;
    }
    // The result is ignored: random bytes have no expected outcome, so this only exercises the
    // check on arbitrary input.
    CheckAudioDatagramCrc(d.data(), static_cast<std::uint32_t>(d.size()));
  }
}

}  // namespace
}  // namespace orun
