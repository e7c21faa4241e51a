/*
 * Checks the Delec frame encoder and the byte-wise parser, largely by feeding one into the other.
 * A frame is FF, a length counting the escaped wire bytes from FF on, the sequence, an LRC, C0,
 * the id and the payload. Inside a frame FF travels as FE 01 and FE as FE 00, so a bare FF marks a
 * start and lets the parser find its place again. PushByte returns true when a byte completes a
 * frame, and Frame() is read before the next byte goes in. A frame with a wrong LRC is still
 * delivered, with lrcOk false.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "server/links/CDelecFrameParser.h"
#include "server/links/DelecFrame.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(std::uint8_t sequence, std::uint8_t id, const Bytes& payload) {
  std::uint8_t out[kDelecMaxFrameBytes];
  const std::size_t n = EncodeDelecFrame(sequence, id, payload.data(), payload.size(), out, sizeof out);
  // A refused frame has n = 0 and comes back as empty Bytes.
  return Bytes(out, out + n);
}

// Every frame the parser finds in the bytes, pushed in reads of `step` bytes.
std::vector<DelecFrameView> ParseAll(CDelecFrameParser& parser, const Bytes& bytes, std::vector<Bytes>& payloads) {
  std::vector<DelecFrameView> frames;
  for (std::uint8_t b : bytes) {
    if (!parser.PushByte(b)) continue;
    frames.push_back(parser.Frame());
    // The payload is copied before the next byte is pushed; the tests compare these copies, not
    // the views' payload pointers, once the parser has moved on.
    payloads.emplace_back(parser.Frame().payload, parser.Frame().payload + parser.Frame().payloadBytes);
  }
  return frames;
}

// The LRC is the XOR of C0, the id and the unescaped payload, without length or sequence: the
// acknowledgement gives C0 ^ FC ^ 07 ^ 00 = 3B.
TEST(DelecFrame, EncodesAsTheMatrixExpects) {
  struct Case {
    const char* what;
    std::uint8_t sequence, id;
    Bytes payload, wire;
  } cases[] = {
      {"matrix ping, no payload", 1, 0x11, {}, {0xFF, 0x06, 0x01, 0xD1, 0xC0, 0x11}},
      {"acknowledgement", 0, 0xFC, {0x07, 0x00}, {0xFF, 0x08, 0x00, 0x3B, 0xC0, 0xFC, 0x07, 0x00}},
      {"FF and FE escaped, length over escaped bytes", 2, 0x31, {0xFF, 0xFE},
       {0xFF, 0x0A, 0x02, 0xF0, 0xC0, 0x31, 0xFE, 0x01, 0xFE, 0x00}},
      {"an LRC of FE is escaped too", 3, 0x3E, {}, {0xFF, 0x07, 0x03, 0xFE, 0x00, 0xC0, 0x3E}},
      {"key message", 5, 0x04, {0x00, 0x00, 0x01, 0x10}, {0xFF, 0x0A, 0x05, 0xD5, 0xC0, 0x04, 0x00, 0x00, 0x01, 0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Encode(c.sequence, c.id, c.payload), c.wire);
    CDelecFrameParser parser;
    std::vector<Bytes> payloads;
    const auto frames = ParseAll(parser, c.wire, payloads);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].sequence, c.sequence);
    EXPECT_EQ(frames[0].id, c.id);
    EXPECT_TRUE(frames[0].lrcOk);
    EXPECT_EQ(payloads[0], c.payload);
  }
}

TEST(DelecFrame, SequenceCountsOneToTwoHundredThenZero) {
  std::uint8_t sequence = 0;
  std::vector<int> seen;
  // seen[i] is (i + 1) % 201, so 202 steps cover one full turn and the first value of the next.
  for (int i = 0; i < 202; ++i) seen.push_back(sequence = NextDelecSequence(sequence));
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[199], 200);
  EXPECT_EQ(seen[200], 0);
  EXPECT_EQ(seen[201], 1);
}

TEST(DelecFrame, RefusesWhatDoesNotFitTheLengthByte) {
  const Bytes ones(125, 0xFF);  // 250 escaped bytes + 6: over 254
  std::uint8_t out[512];
  EXPECT_EQ(EncodeDelecFrame(1, 0x07, ones.data(), ones.size(), out, sizeof out), 0u);
  EXPECT_EQ(EncodeDelecFrame(1, 0x07, ones.data(), 10, out, 8), 0u) << "room too small";
  // A null payload is refused with a count of 3, while the empty payloads above, whose data() may
  // be null, must still encode.
  EXPECT_EQ(EncodeDelecFrame(1, 0x07, nullptr, 3, out, sizeof out), 0u);
}

TEST(DelecFrameParser, FindsFramesWhateverTheReadsBring) {
  const Bytes a = Encode(1, 0x00, {0x00, 0x01, 0x00, 0x80});
  const Bytes b = Encode(2, 0x31, {0x00, 0x01, 0xFF, 0x10, 0x00, 0x06});
  // Bytes before a start are skipped uncounted. A new start inside a frame, a length under 6 or an
  // escape cut off by the length counts as one malformed frame; a frame still waiting for bytes
  // does not.
  struct Case {
    const char* what;
    Bytes stream;
    std::size_t frames;
    std::uint32_t malformed;
  } cases[] = {
      {"two frames in one read", [&] { Bytes s = a; s.insert(s.end(), b.begin(), b.end()); return s; }(), 2, 0},
      {"garbage before a start", [&] { Bytes s{0x12, 0xC0, 0x00}; s.insert(s.end(), a.begin(), a.end()); return s; }(), 1, 0},
      {"truncated frame, then a whole one", [&] { Bytes s(a.begin(), a.end() - 2); s.insert(s.end(), b.begin(), b.end()); return s; }(), 1, 1},
      {"length below the shortest frame", {0xFF, 0x03, 0x01, 0x02, 0x03}, 0, 1},
      {"escape as the last byte", {0xFF, 0x07, 0x01, 0xD1, 0xC0, 0x11, 0xFE}, 0, 1},
      {"start and length only", {0xFF, 0x06}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDelecFrameParser parser;
    std::vector<Bytes> payloads;
    EXPECT_EQ(ParseAll(parser, c.stream, payloads).size(), c.frames);
    EXPECT_EQ(parser.MalformedCount(), c.malformed);
  }
}

TEST(DelecFrameParser, ReportsAWrongLrcAndReadsEscapesBack) {
  Bytes wire = Encode(9, 0x31, {0x00, 0x02, 0xFF, 0x10});
  CDelecFrameParser parser;
  std::vector<Bytes> payloads;
  auto frames = ParseAll(parser, wire, payloads);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(payloads[0], (Bytes{0x00, 0x02, 0xFF, 0x10}));
  // The LRC here is C0 ^ 31 ^ 02 ^ FF ^ 10 = 1C. The flip makes it 1D, which needs no escape, so
  // the frame keeps its shape and fails on the check alone.
  wire[3] ^= 0x01;  // the LRC byte
  payloads.clear();
  frames = ParseAll(parser, wire, payloads);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_FALSE(frames[0].lrcOk);
}

// Random bytes and random cuts of real frames: the parser never reads out
// of bounds, every frame it gives is whole, and real frames come back.
TEST(DelecFrameParser, BoundedRandomInput) {
  std::mt19937 random(80);
  CDelecFrameParser parser;
  std::size_t found = 0;
  for (int round = 0; round < 2000; ++round) {
    Bytes stream(random() % 64);
    for (auto& b : stream) b = static_cast<std::uint8_t>(random());
    Bytes payload(random() % 40);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    // Even with each byte escaped, 39 payload bytes stay far below the length limit, so Encode
    // never refuses here. The parser is shared by the rounds and carries its state from one to the
    // next.
    const Bytes frame = Encode(static_cast<std::uint8_t>(round % 201), static_cast<std::uint8_t>(random()), payload);
    stream.insert(stream.end(), frame.begin(), frame.end());
    bool matched = false;
    for (std::uint8_t b : stream) {
      if (!parser.PushByte(b)) continue;
      const DelecFrameView& f = parser.Frame();
      ASSERT_GE(f.wireBytes, kDelecMinFrameBytes);
      ASSERT_LE(f.payloadBytes + 4, f.wireBytes);
      if (f.lrcOk && f.payloadBytes == payload.size() &&
          std::equal(payload.begin(), payload.end(), f.payload))
        matched = true;
    }
    found += matched;
  }
  EXPECT_EQ(found, 2000u) << "a start byte always ends random garbage before a real frame";
}

}  // namespace
}  // namespace orun
