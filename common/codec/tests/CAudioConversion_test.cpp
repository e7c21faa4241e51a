/*
 * Checks sample format and rate conversion through Convert, which takes a count of input samples
 * and an output capacity in bytes and returns the bytes written, or 0 when it refuses a frame. The
 * ratio is output rate over input rate. Small hand-made frames pin exact values and sizes, while
 * tones and square waves sent through one converter frame after frame test the resampled signal.
 * Further cases fix which resampling engine a ratio gets.
 */
#include "common/codec/CAudioConversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/codec/tests/ToneAnalysis.h"

namespace orun {
namespace {

TEST(CAudioConversion, RepeatsAndDropsSamplesForRatiosTwoAndHalf) {
  CAudioConversion up(ConversionKind::Linear16, 2.0, 1000);
  const std::int16_t pair[] = {1, -1};
  std::int16_t out[8] = {};
  // Two samples become four, and four 16-bit samples are 8 bytes.
  EXPECT_EQ(up.Convert(pair, 2, out, sizeof out), 8u);
  EXPECT_EQ(std::vector<std::int16_t>(out, out + 4), (std::vector<std::int16_t>{1, 1, -1, -1}));

  CAudioConversion down(ConversionKind::Linear16, 0.5, 1000);
  const std::int16_t five[] = {1, 2, 3, 4, 5};
  std::int16_t half[4] = {9, 9, 9, 9};
  // Half of five is cut down to two samples, 4 bytes: those at indexes 0 and 2. The nines mark
  // what must stay untouched.
  EXPECT_EQ(down.Convert(five, 5, half, sizeof half), 4u);
  // Only the reported samples are written.
  EXPECT_EQ(std::vector<std::int16_t>(half, half + 4), (std::vector<std::int16_t>{1, 3, 9, 9}));
}

TEST(CAudioConversion, WidensAndNarrowsEightBitSamplesAtRatioOne) {
  CAudioConversion widen(ConversionKind::Widen8To16, 1.0, 1000);
  const std::uint8_t bytes[] = {0, 128, 255};
  std::int16_t wide[3] = {};
  EXPECT_EQ(widen.Convert(bytes, 3, wide, sizeof wide), 6u);
  // Widening spreads a byte over the full 16-bit range as byte * 257 - 32768, so 128 gives 32896 -
  // 32768 = 128 and not 0.
  EXPECT_EQ(wide[0], -32768);
  EXPECT_EQ(wide[1], 128);
  EXPECT_EQ(wide[2], 32767);

  CAudioConversion narrow(ConversionKind::Narrow16To8, 1.0, 1000);
  const std::int16_t samples[] = {-32768, 32767};
  std::uint8_t narrowed[2] = {};
  EXPECT_EQ(narrow.Convert(samples, 2, narrowed, sizeof narrowed), 2u);
  // The way back is (sample + 32768) / 257, which takes 65535 to 255.
  EXPECT_EQ(narrowed[0], 0);
  EXPECT_EQ(narrowed[1], 255);
}

struct RatePair {
  int from;
  int to;
};

// GoogleTest prints a parameter through this operator; without it a failure would show only the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RatePair& r) { return out << r.from << " Hz to " << r.to << " Hz"; }

class CAudioConversionRates : public ::testing::TestWithParam<RatePair> {};

// Every pair of system rates keeps frame lengths and the tone.
TEST_P(CAudioConversionRates, KeepsFrameLengthAndTone) {
  const RatePair rates = GetParam();
  // The cast keeps the division out of integers, where 8000 / 16000 would be 0.
  CAudioConversion converter(ConversionKind::Linear16, static_cast<double>(rates.to) / rates.from, 1000);
  // Frames of 20 ms: a fiftieth of each rate, a whole number even at 44100 Hz (882 samples).
  const std::size_t in = static_cast<std::size_t>(rates.from / 50), expected = static_cast<std::size_t>(rates.to / 50);
  test::CToneGenerator tone(440, rates.from, 8000);
  std::vector<std::int16_t> frame(in), out(expected + 8), all;
  for (int i = 0; i < 20; ++i) {
    tone.Fill(frame.data(), in);
    // Full length is required from the first frame on, so a resampler's start-up delay may not
    // shorten the output.
    ASSERT_EQ(converter.Convert(frame.data(), in, out.data(), out.size() * 2), 2 * expected) << "frame " << i;
    // The first two frames are left out of the analysis because the filter is still settling
    // there.
    if (i >= 2) all.insert(all.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected));
  }
  EXPECT_GT(test::ToneEnergyFraction(all, 440, rates.to), 0.95);
  // A sine of amplitude 8000 has an RMS of about 5657, so the level may drift by roughly a tenth.
  EXPECT_NEAR(test::Rms(all), 8000 / std::sqrt(2.0), 600);
}

INSTANTIATE_TEST_SUITE_P(SystemRates, CAudioConversionRates,
                         ::testing::Values(RatePair{8000, 16000}, RatePair{16000, 8000}, RatePair{16000, 32000}, RatePair{32000, 16000},
                                           RatePair{32000, 48000}, RatePair{48000, 32000}, RatePair{16000, 48000}, RatePair{48000, 16000},
                                           RatePair{8000, 48000}, RatePair{48000, 8000}, RatePair{44100, 16000}, RatePair{8000, 44100}));

TEST(CAudioConversion, SixteenToFortyEightKilohertzTurnsAFrameOf320Into960) {
  CAudioConversion converter(ConversionKind::Linear16, 3.0, 1000);
  std::vector<std::int16_t> in(320, 100), out(1000);
  EXPECT_EQ(converter.Convert(in.data(), in.size(), out.data(), out.size() * 2), 1920u);
}

TEST(CAudioConversion, LargeRatiosFitTheirBuffers) {
  // A 192 kHz device against an 8 kHz codec, both ways, 20 ms frames.
  CAudioConversion down(ConversionKind::Linear16, 8000.0 / 192000, 3840);
  CAudioConversion up(ConversionKind::Linear16, 192000.0 / 8000, 1000);
  std::vector<std::int16_t> big(3840, 1000), small(200), back(4000);
  // 3840 / 24 = 160 samples, or 320 bytes. The ratio 1/24 has no exact binary form, yet the count
  // may not come out one short.
  EXPECT_EQ(down.Convert(big.data(), big.size(), small.data(), small.size() * 2), 320u);
  EXPECT_EQ(up.Convert(small.data(), 160, back.data(), back.size() * 2), 7680u);
}

TEST(CAudioConversion, RefusesFramesThatDoNotFitTheOutput) {
  CAudioConversion converter(ConversionKind::Linear16, 3.0, 1000);
  std::vector<std::int16_t> in(320), out(100);
  // 960 samples need 1920 bytes and only 200 are there; the whole frame is refused, not cut to
  // fit.
  EXPECT_EQ(converter.Convert(in.data(), in.size(), out.data(), out.size() * 2), 0u);
  CAudioConversion repeat(ConversionKind::Linear16, 2.0, 1000);
  // Ratio 2 repeats samples without a resampler, so its size check is tested separately: 1280
  // bytes against 200.
  EXPECT_EQ(repeat.Convert(in.data(), in.size(), out.data(), out.size() * 2), 0u);
  std::vector<std::int16_t> huge(5000);
  EXPECT_EQ(converter.Convert(huge.data(), huge.size(), out.data(), out.size() * 2), 0u);
}

TEST(CAudioConversion, FullScaleOvershootClipsInsteadOfWrapping) {
  // Left to itself the converter picks one engine per ratio, so each is named here to have both
  // clip.
  for (const ResamplerEngine engine : {ResamplerEngine::Sinc, ResamplerEngine::Speex}) {
    SCOPED_TRACE(engine == ResamplerEngine::Sinc ? "libsamplerate" : "speexdsp");
    CAudioConversion converter(ConversionKind::Linear16, 1.5, 1000, engine);
    // A requested engine can be replaced by another, which would leave one of the two untested.
    ASSERT_EQ(converter.Engine(), engine);
    std::vector<std::int16_t> square(320), out(500);
    int lowest = 0, highest = 0;
    // A frame of 320 samples holds eight whole periods of 40, so successive frames join without a
    // break in the wave.
    for (int frame = 0; frame < 10; ++frame) {
      // A full-scale square wave rings past both rails in the filter.
      for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? 32767 : -32768;
      const std::size_t bytes = converter.Convert(square.data(), square.size(), out.data(), out.size() * 2);
      ASSERT_EQ(bytes, 960u);
      for (std::size_t i = 0; i < 480; ++i) {
        // Wrapping would put a sample next to a rail on the other side (a
        // step of about 65,000); a steep edge alone stays well below that.
        if (i > 0) {
          EXPECT_LT(std::abs(out[i] - out[i - 1]), 56000) << "frame " << frame << " sample " << i;
        }
        lowest = std::min<int>(lowest, out[i]);
        highest = std::max<int>(highest, out[i]);
      }
    }
    // Reaching both rails exactly shows that the overshoot was clipped and the signal not merely
    // scaled down.
    EXPECT_EQ(highest, 32767);
    EXPECT_EQ(lowest, -32768);
  }
}

// The ratios of the system rates among themselves go to SpeexDSP, the rest
// (44.1 kHz devices) to libsamplerate; 2 and 0.5 of 16-bit samples need neither.
TEST(CAudioConversion, SmallWholeNumberRatiosUseSpeexAndOthersTheSincConverter) {
  // Automatic as the expected engine stands for a conversion that needs no resampler. Ratio 2 with
  // widening still gets SpeexDSP, since plain repetition serves 16-bit samples only, and a ratio
  // of 24 goes to libsamplerate although it is whole.
  const struct {
    ConversionKind kind;
    double ratio;
    ResamplerEngine engine;
  } cases[] = {
      {ConversionKind::Linear16, 32000.0 / 8000, ResamplerEngine::Speex},  {ConversionKind::Linear16, 8000.0 / 32000, ResamplerEngine::Speex},
      {ConversionKind::Linear16, 48000.0 / 16000, ResamplerEngine::Speex}, {ConversionKind::Linear16, 32000.0 / 48000, ResamplerEngine::Speex},
      {ConversionKind::Linear16, 48000.0 / 8000, ResamplerEngine::Speex},  {ConversionKind::Widen8To16, 2.0, ResamplerEngine::Speex},
      {ConversionKind::Linear16, 16000.0 / 44100, ResamplerEngine::Sinc},  {ConversionKind::Linear16, 192000.0 / 8000, ResamplerEngine::Sinc},
      {ConversionKind::Linear16, 2.0, ResamplerEngine::Automatic},         {ConversionKind::Linear16, 1.0, ResamplerEngine::Automatic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
    const CAudioConversion converter(c.kind, c.ratio, 1000);
    EXPECT_EQ(converter.Engine(), c.engine);
    EXPECT_TRUE(converter.IsUsable());
  }
  // An explicit request for SpeexDSP gives way when the ratio does not suit it.
  EXPECT_EQ(CAudioConversion(ConversionKind::Linear16, 16000.0 / 44100, 1000, ResamplerEngine::Speex).Engine(), ResamplerEngine::Sinc)
      << "SpeexDSP is asked only for whole-number rates";
}

TEST(CAudioConversion, EightBitDevicesResampleBothWays) {
  CAudioConversion widen(ConversionKind::Widen8To16, 2.0, 1000);
  std::vector<std::uint8_t> silence(160, 128);
  std::vector<std::int16_t> wide(400);
  EXPECT_EQ(widen.Convert(silence.data(), silence.size(), wide.data(), wide.size() * 2), 640u);
  // Byte 128 widens to 128, and the tolerance is little more than one 8-bit step of 257. Sample
  // 300 of 320 lies well past the filter's start.
  EXPECT_NEAR(wide[300], 128, 300);
  CAudioConversion narrow(ConversionKind::Narrow16To8, 0.5, 1000);
  std::vector<std::uint8_t> bytes(200);
  std::vector<std::int16_t> zeros(320, 0);
  EXPECT_EQ(narrow.Convert(zeros.data(), zeros.size(), bytes.data(), bytes.size()), 160u);
  EXPECT_EQ(bytes[100], 127);  // (0 + 32768) / 257
}

}  // namespace
}  // namespace orun
