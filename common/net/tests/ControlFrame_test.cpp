/*
 * Checks the byte layout of control frames and how the reader judges complete, partial and damaged
 * ones. Frame produces the input through the real writer; the first tests compare its output with
 * literal bytes, which anchors the layout independently of the reader. The reader tests then pass
 * such frames on whole, cut short, altered or mixed with noise, together with a buffer size that
 * limits the length a frame may claim. The last test closes the circle by writing each accepted
 * frame again and comparing it with what was read.
 */
#include "common/net/ControlFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "common/net/ControlFrameReader.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The output has exactly the size FrameBytes gives, so the writer must fill it completely. EXPECT
// is used because ASSERT cannot return from a function with a result.
Bytes Frame(FrameForm form, std::uint16_t id, std::uint16_t parameter, const Bytes& payload) {
  Bytes out(FrameBytes(form, static_cast<std::uint32_t>(payload.size())));
  EXPECT_EQ(WriteFrame(form, MakeIdWord(id, parameter), payload.data(), static_cast<std::uint32_t>(payload.size()),
                       out.data(), out.size()),
            out.size());
  return out;
}

TEST(ControlFrame, EmptyFrameAndKeepAliveHaveTheirExactWireBytes) {
  // Numbers are little-endian: the start marker, the length 0x14 = 20 for the whole frame, a zero
  // word, the id, the parameter and the stop marker.
  EXPECT_EQ(Frame(FrameForm::Framed, 0x1234, 0xABCD, {}),
            (Bytes{0x55, 0xAA, 0x00, 0xFF, 0x14, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x00, 0xAA, 0x55}));
  Bytes keepAlive(20);
  // The value goes into the parameter: 3500 is 0x0DAC, on the wire AC 0D. With room for 19 bytes
  // the writer returns 0 below.
  ASSERT_EQ(WriteKeepAliveFrame(3500, keepAlive.data(), keepAlive.size()), 20u);
  EXPECT_EQ(keepAlive,
            (Bytes{0x55, 0xAA, 0x00, 0xFF, 0x14, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xAC, 0x0D, 0xFF, 0x00, 0xAA, 0x55}));
  EXPECT_EQ(WriteKeepAliveFrame(3500, keepAlive.data(), 19), 0u);
}

TEST(ControlFrame, PayloadSitsBetweenHeadAndStopMarkerAndLegacyFormHasNoMarkers) {
  EXPECT_EQ(Frame(FrameForm::Framed, 5000, 0, {0x10, 0x27, 0, 0}),
            (Bytes{0x55, 0xAA, 0x00, 0xFF, 0x18, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13, 0, 0, 0x10, 0x27, 0, 0, 0xFF, 0x00,
                   0xAA, 0x55}));
  // The legacy form puts id and parameter before the length and has no zero word. Its length also
  // covers the head: 8 + 1 = 9.
  EXPECT_EQ(Frame(FrameForm::Legacy, 2, 0x0102, {0xEE}), (Bytes{0x02, 0x00, 0x02, 0x01, 0x09, 0, 0, 0, 0xEE}));
}

TEST(ControlFrameReader, ReadsBackWhatTheWriterWrote) {
  for (FrameForm form : {FrameForm::Framed, FrameForm::Legacy}) {
    const Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const Bytes frame = Frame(form, 2005, 77, payload);
    const ReceivedFrame r = ReadFrame(form, frame.data(), frame.size(), 100000);
    ASSERT_EQ(r.status, FrameReadStatus::Complete);
    EXPECT_EQ(r.id, 2005);
    EXPECT_EQ(r.parameter, 77);
    EXPECT_EQ(r.frameBytes, frame.size());
    EXPECT_EQ(Bytes(r.payload, r.payload + r.payloadBytes), payload);
  }
}

TEST(ControlFrameReader, WaitsForTheRestOfATruncatedFrame) {
  const Bytes frame = Frame(FrameForm::Framed, 1, 2, Bytes(30, 0x5A));
  // The frame has 16 + 30 + 4 = 50 bytes. The loop stops at 49, so no step may report it complete.
  for (std::size_t n = 0; n < frame.size(); ++n) {
    const ReceivedFrame r = ReadFrame(FrameForm::Framed, frame.data(), n, 100000);
    EXPECT_EQ(r.status, n < kFrameHeadBytes ? FrameReadStatus::NeedHead : FrameReadStatus::Incomplete) << n;
  }
}

TEST(ControlFrameReader, RejectsBadMarkersAndLengths) {
  const std::size_t kBuffer = 100000;
  // Changes the length field alone and leaves the number of bytes as it was, so the claim and the
  // data disagree.
  auto withLength = [](Bytes f, std::uint32_t length) {
    PutLe32(f.data() + 4, length);
    return f;
  };
  const Bytes good = Frame(FrameForm::Framed, 7, 0, {1, 2, 3, 4});
  Bytes badStart = good, badStop = good;
  badStart[0] ^= 0x01;
  badStop[good.size() - 1] ^= 0x80;
  // The markers and head take 20 bytes, so this frame is exactly 100000 long, the largest the
  // limit admits.
  Bytes exactlyBuffer = Frame(FrameForm::Framed, 7, 0, Bytes(kBuffer - 20, 0));
  struct Case {
    const char* name;
    FrameForm form;
    Bytes bytes;
    FrameReadStatus expected;
  };
  // A length outside the limits must be refused from the head alone: good has 24 bytes, yet a
  // claim of 100001 gives BadLength, not Incomplete. With length 21 the stop marker is looked for
  // at bytes 17 to 20, which hold 2, 3, 4 and 0xFF.
  const Case cases[] = {
      {"wrong start marker", FrameForm::Framed, badStart, FrameReadStatus::BadStartMarker},
      {"wrong stop marker", FrameForm::Framed, badStop, FrameReadStatus::BadStopMarker},
      {"length 19", FrameForm::Framed, withLength(good, 19), FrameReadStatus::BadLength},
      {"length 0", FrameForm::Framed, withLength(good, 0), FrameReadStatus::BadLength},
      {"length above the buffer", FrameForm::Framed, withLength(good, kBuffer + 1), FrameReadStatus::BadLength},
      {"length 0xFFFFFFFF", FrameForm::Framed, withLength(good, 0xFFFFFFFFu), FrameReadStatus::BadLength},
      {"length exactly the buffer", FrameForm::Framed, exactlyBuffer, FrameReadStatus::Complete},
      {"stop marker not at length - 4", FrameForm::Framed, withLength(good, 21), FrameReadStatus::BadStopMarker},
      {"legacy length 7", FrameForm::Legacy, Bytes{1, 0, 0, 0, 7, 0, 0, 0}, FrameReadStatus::BadLength},
      {"legacy length above the buffer", FrameForm::Legacy, Bytes{1, 0, 0, 0, 0xA1, 0x86, 0x01, 0},
       FrameReadStatus::BadLength},
  };
  for (const Case& c : cases) {
    const ReceivedFrame r = ReadFrame(c.form, c.bytes.data(), c.bytes.size(), kBuffer);
    EXPECT_EQ(r.status, c.expected) << c.name;
    EXPECT_EQ(IsFrameError(r.status), IsFrameError(c.expected)) << c.name;
    if (r.status != FrameReadStatus::Complete) {
      EXPECT_EQ(r.payload, nullptr) << c.name;
    }
  }
}

// Random and mutated input: the reader never reads past what it was given,
// and whatever it calls complete is a frame the writer could have written
// (apart from the zero word, which readers ignore).
TEST(ControlFrameReader, SurvivesRandomAndMutatedInput) {
  // The seed differs on each run, so it is printed and repeated in the failure messages; put it in
  // here to replay a failure.
  const unsigned seed = std::random_device{}();
  std::printf("ControlFrameReader fuzz SEED=%u\n", seed);
  std::mt19937 rng(seed);
  const Bytes valid = Frame(FrameForm::Framed, 3001, 9, Bytes(40, 0x33));
  for (int round = 0; round < 20000; ++round) {
    Bytes data;
    switch (rng() % 3) {
      case 0:  // noise
        data.resize(rng() % 80);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        break;
      case 1:  // a valid frame with a few bytes changed
        data = valid;
        for (int k = 0; k < 1 + static_cast<int>(rng() % 3); ++k)
          data[rng() % data.size()] = static_cast<std::uint8_t>(rng());
        break;
      default:  // a valid frame cut or extended
        data = valid;
        // The valid frame has 60 bytes, so this leaves 0 to 119, with 0xAB filling whatever lies
        // beyond the original.
        data.resize(rng() % (valid.size() * 2), 0xAB);
        break;
    }
    const FrameForm form = rng() % 4 == 0 ? FrameForm::Legacy : FrameForm::Framed;
    // Limits run from 16 to 115, so the intact 60-byte frame is sometimes too large for the
    // buffer.
    const std::size_t buffer = 16 + rng() % 100;
    const ReceivedFrame r = ReadFrame(form, data.data(), data.size(), buffer);
    if (r.status != FrameReadStatus::Complete) continue;
    ASSERT_LE(r.frameBytes, data.size()) << "SEED=" << seed;
    ASSERT_LE(r.frameBytes, buffer) << "SEED=" << seed;
    Bytes rewritten = Frame(form, r.id, r.parameter, Bytes(r.payload, r.payload + r.payloadBytes));
    // Bytes after frameBytes are not part of this frame, so they are left out of the comparison.
    Bytes seen(data.begin(), data.begin() + r.frameBytes);
    if (form == FrameForm::Framed) std::fill(seen.begin() + 8, seen.begin() + 12, 0);  // the zero word is not checked
    ASSERT_EQ(rewritten, seen) << "SEED=" << seed;
  }
}

}  // namespace
}  // namespace orun
