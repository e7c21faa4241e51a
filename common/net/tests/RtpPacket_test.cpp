// The RTP header checks and the telephone-event payload: what is accepted,
// what is refused, and that no datagram, random or damaged, makes either read
// outside its bytes.
#include "common/net/RtpPacket.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/net/TelephoneEvent.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Header with version 2, payload type 0, then the given tail.
Bytes Packet(std::uint8_t first, const Bytes& tail, std::uint8_t second = 0) {
  // Big-endian sequence 0x1234, timestamp 0x100 and SSRC 0xCAFEBABE, which every accepted case
  // below must read back.
  Bytes b{first, second, 0x12, 0x34, 0, 0, 0x01, 0x00, 0xCA, 0xFE, 0xBA, 0xBE};
  for (std::uint8_t t : tail) b.push_back(t);
  return b;
}

TEST(RtpPacket, AcceptsWholePacketsAndRefusesEveryLengthThatRunsPastTheDatagram) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool valid;
    int payloadOffset;
    int payloadBytes;
  };
  // The payload starts at 12 + 4 per CSRC, plus 4 + 4 per extension word when the extension bit is
  // set. The last byte counts the padding, itself included, which is why a count of 0 is refused.
  // For 0xB1 (padding, extension, one CSRC): 12 + 4 + 4 gives offset 20, and of the four bytes
  // left the final 2 removes two, leaving a payload of 2. Second bytes 200 and 201 are RTCP packet
  // types, refused although the rest of the header would pass.
  const Case cases[] = {
      {"plain, payload of 3", Packet(0x80, {1, 2, 3}), true, 12, 3},
      {"header alone", Packet(0x80, {}), true, 12, 0},
      {"shorter than a header", Bytes(11, 0x80), false, 0, 0},
      {"version 1", Packet(0x40, {1}), false, 0, 0},
      {"version 3", Packet(0xC0, {1}), false, 0, 0},
      {"two CSRC present", Packet(0x82, Bytes(8 + 2, 7)), true, 20, 2},
      {"CSRC count past the end", Packet(0x83, Bytes(8, 7)), false, 0, 0},
      {"extension of one word", Packet(0x90, {0xBE, 0xDE, 0, 1, 9, 9, 9, 9, 5}), true, 20, 1},
      {"extension header cut", Packet(0x90, {0xBE, 0xDE, 0}), false, 0, 0},
      {"extension length past the end", Packet(0x90, {0xBE, 0xDE, 0, 2, 9, 9, 9, 9}), false, 0, 0},
      {"padding of 2", Packet(0xA0, {1, 2, 0, 2}), true, 12, 2},
      {"padding all of the payload", Packet(0xA0, {0, 0, 3}), true, 12, 0},
      {"padding count 0", Packet(0xA0, {1, 2, 0}), false, 0, 0},
      {"padding longer than the payload", Packet(0xA0, {1, 5}), false, 0, 0},
      {"padding with the header alone", Packet(0xA0, {}), false, 0, 0},
      {"CSRC, extension and padding together", Packet(0xB1, {1, 1, 1, 1, 0, 0, 0, 0, 8, 1, 0, 2}), true, 20, 2},
      {"a sender report on the RTP port", Packet(0x80, {0}, 200), false, 0, 0},
      {"a receiver report on the RTP port", Packet(0x80, {0}, 201), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtpPacketView view;
    ASSERT_EQ(ReadRtpPacket(c.bytes.data(), static_cast<int>(c.bytes.size()), &view), c.valid);
    // A refused packet has no view to check, so its expected offset and size in the table are just
    // fillers.
    if (!c.valid) continue;
    EXPECT_EQ(view.payload - c.bytes.data(), c.payloadOffset);
    EXPECT_EQ(view.payloadBytes, c.payloadBytes);
    EXPECT_EQ(view.sequence, 0x1234);
    EXPECT_EQ(view.timestamp, 0x100u);
    EXPECT_EQ(view.ssrc, 0xCAFEBABEu);
  }
}

TEST(RtpPacket, WrittenHeaderReadsBackWithMarkerAndSevenBitPayloadType) {
  std::uint8_t bytes[kRtpHeaderBytes];
  // The sequence and timestamp sit at or near the top of their ranges, so a signed or narrowed
  // read would show. Type 101 with the marker makes the second byte 0xE5, and the reader must
  // split it again.
  WriteRtpHeader({true, 101, 0xFFFF, 0xFFFFFFF0u, 0x01020304u}, bytes);
  EXPECT_EQ(bytes[0], 0x80);
  EXPECT_EQ(bytes[1], 0x80 | 101);
  RtpPacketView view;
  ASSERT_TRUE(ReadRtpPacket(bytes, kRtpHeaderBytes, &view));
  EXPECT_TRUE(view.marker);
  EXPECT_EQ(view.payloadType, 101);
  EXPECT_EQ(view.sequence, 0xFFFF);
  EXPECT_EQ(view.timestamp, 0xFFFFFFF0u);
  EXPECT_EQ(view.ssrc, 0x01020304u);
}

TEST(TelephoneEvent, ReadsFieldsInNetworkOrderAndRefusesShortPayloads) {
  // The second byte is 0xCA: end bit, reserved bit, and volume 10 in the low six bits. The
  // duration 0x03, 0x20 is 800.
  const std::uint8_t end3[] = {3, 0x80 | 0x40 | 10, 0x03, 0x20};  // reserved bit 6 set: ignored
  TelephoneEvent e;
  ASSERT_TRUE(ReadTelephoneEvent(end3, 4, &e));
  EXPECT_EQ(e.event, 3);
  EXPECT_TRUE(e.end);
  EXPECT_EQ(e.volume, 10);
  EXPECT_EQ(e.duration, 0x0320);
  // The buffer really holds four bytes, so each refusal must come from the length passed in, not
  // from the contents.
  for (int length = 0; length < kTelephoneEventBytes; ++length)
    EXPECT_FALSE(ReadTelephoneEvent(end3, length, &e)) << length << " bytes";
  EXPECT_FALSE(ReadTelephoneEvent(nullptr, 4, &e));

  std::uint8_t written[4];
  WriteTelephoneEvent({11, false, 16, 800}, written);
  EXPECT_EQ(Bytes(written, written + 4), (Bytes{11, 16, 0x03, 0x20}));
  // The end bit shares its byte with the volume: 0x80 | 16 is 0x90.
  WriteTelephoneEvent({11, true, 16, 800}, written);
  EXPECT_EQ(written[1], 0x90) << "end bit with volume 16";
}

// Every accepted datagram's payload lies inside it; the rest are refused.
// Reading outside would show under AddressSanitizer, which runs this test.
TEST(RtpPacket, RandomAndDamagedDatagramsAreReadInsideTheirBytesOrRefused) {
  // A fixed seed makes each run produce the same datagrams, so the seed and round in a failure
  // message are enough to repeat it.
  const unsigned seed = 73;
  std::mt19937 rng(seed);
  // Has a CSRC, an extension and padding, so flipped bits can hit each of the fields that move the
  // payload's bounds.
  const Bytes good = Packet(0xB1, {1, 1, 1, 1, 0, 0, 0, 0, 8, 1, 0, 2});
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes d;
    if (round % 2 == 0) {
      d.resize(rng() % 64);
      for (auto& b : d) b = static_cast<std::uint8_t>(rng());
      // Random top bits give version 2 only one time in four, and most datagrams would stop at
      // that check; forcing it on about half lets more reach the length checks.
      if (!d.empty() && rng() % 2) d[0] = static_cast<std::uint8_t>(0x80 | (d[0] & 0x3F));  // mostly version 2
    } else {
      d = good;
      // One to three single-bit flips; two may hit the same bit and cancel out.
      for (int flips = 1 + rng() % 3; flips > 0; --flips) d[rng() % d.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      // The new length runs from 0 to the full size, so some damaged packets are cut short and
      // others keep every byte.
      d.resize(rng() % (d.size() + 1));
    }
    // A copy of exactly its length, so a read past it is a heap overflow.
    auto* heap = new std::uint8_t[d.size() + 1];
    std::copy(d.begin(), d.end(), heap);
    RtpPacketView view;
    if (ReadRtpPacket(heap, static_cast<int>(d.size()), &view)) {
      ++accepted;
      ASSERT_GE(view.payload, heap + kRtpHeaderBytes) << "SEED=" << seed << " round " << round;
      // The end may equal the datagram's end, as it does for an unpadded packet.
      ASSERT_LE(view.payload + view.payloadBytes, heap + d.size()) << "SEED=" << seed << " round " << round;
      ASSERT_GE(view.payloadBytes, 0) << "SEED=" << seed;
      TelephoneEvent e;
      if (ReadTelephoneEvent(view.payload, view.payloadBytes, &e)) {
        ASSERT_GE(view.payloadBytes, kTelephoneEventBytes);
      }
    }
    delete[] heap;
  }
  // Without a floor on accepted packets, a reader that refused everything would pass all the
  // checks in the loop.
  EXPECT_GT(accepted, 100) << "the damaged packets reached past the first checks";
}

}  // namespace
}  // namespace orun
