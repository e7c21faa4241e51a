/*
 * Drives CAudioCodec channels from device samples to packets and back, and checks sizes, voice
 * results, counters and sound quality. Most tests build a sending and a receiving channel with the
 * same formats, switch on the processing they need, initialise one or both sides and then pass
 * frames through Encode and Decode. Sound is judged by measures such as RMS level and the share of
 * energy at the tone's frequency, since lossy codecs do not return the same samples. Lengths
 * passed to Encode go both ways: room in bytes on entry, packet bytes on return.
 */
#include "common/codec/CAudioCodec.h"

#include <gtest/gtest.h>

#include <speex/speex.h>

#include <cstring>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CSpeexAudioCodec.h"
#include "common/codec/tests/ToneAnalysis.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Room for the largest packet made here: uncompressed 20 ms at 48000 Hz is 960 samples, or 1920
// bytes.
constexpr std::size_t kMaxPacket = 4000;

struct RoundTrip {
  int codec;
  int codecRate;
  int deviceRate;
  int encodedBytes;  // -1: varies
  // The share of the decoded energy that must lie at 440 Hz; the table asks less of the lossy
  // codecs than of plain PCM.
  double minToneFraction;
};

// GoogleTest prints a parameter through this operator, so a failing case names its codec and rates
// instead of showing raw bytes.
std::ostream& operator<<(std::ostream& out, const RoundTrip& c) {
  return out << "codec " << c.codec << " at " << c.codecRate << " Hz, device " << c.deviceRate << " Hz";
}

// A sending and a receiving channel of one codec, set up as the clients do.
struct ChannelPair {
  CAudioCodec sender;
  CAudioCodec receiver;
  ChannelPair(int codec, int codecRate, int deviceRate, int bytesPerSample = 2) : sender(codec), receiver(codec) {
    // Both ends get the same formats, so a frame decoded by the receiver has the shape of the one
    // the sender took. The checks are EXPECT because the fatal ASSERT macros cannot be used in a
    // constructor.
    for (CAudioCodec* c : {&sender, &receiver}) {
      EXPECT_TRUE(c->SetCodecAudioFormat(1, 2, static_cast<std::uint32_t>(codecRate)));
      EXPECT_TRUE(c->SetNativeAudioFormat(1, static_cast<std::uint16_t>(bytesPerSample), static_cast<std::uint32_t>(deviceRate)));
    }
  }
};

class CAudioCodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// A tone goes in, a tone of the same frequency and about the same level comes out.
TEST_P(CAudioCodecRoundTrip, KeepsTheToneAndTheFrameSizes) {
  const RoundTrip c = GetParam();
  ChannelPair pair(c.codec, c.codecRate, c.deviceRate);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  ASSERT_TRUE(pair.receiver.InitializeDecoder());
  const std::size_t deviceSamples = pair.sender.GetNativeFrameSamples();
  ASSERT_EQ(deviceSamples, static_cast<std::size_t>(DeviceFrameSamples(static_cast<std::uint32_t>(c.deviceRate), GetAudioCodecFrameDuration(c.codec))));
  test::CToneGenerator tone(440, c.deviceRate, 8000);
  // The 64 spare samples leave room for a decoded frame slightly longer than the device frame.
  std::vector<std::int16_t> frame(deviceSamples), decoded(deviceSamples + 64), all;
  std::vector<std::uint8_t> packet(kMaxPacket);
  // The duration sets the count: 1000 / 20 / 2 = 25 frames for a 20 ms codec, 1000 / 5 / 2 = 100
  // for a 5 ms one.
  const int frames = 1000 / GetAudioCodecFrameDuration(c.codec) / 2;  // half a second
  for (int i = 0; i < frames; ++i) {
    tone.Fill(frame.data(), deviceSamples);
    // Must be set again for every frame, because Encode replaces the room with the packet's
    // length.
    std::size_t length = packet.size();
    pair.sender.Encode(frame.data(), deviceSamples, packet.data(), length);
    ASSERT_GT(length, 0u) << "frame " << i;
    if (c.encodedBytes >= 0) {
      ASSERT_EQ(length, static_cast<std::size_t>(c.encodedBytes));
    }
    std::size_t count = 0;
    pair.receiver.Decode(packet.data(), length, decoded.data(), decoded.size() * 2, count);
    // A device frame with a spare sample (11025 Hz, 44100 Hz at 5 ms) gets the whole codec frame's worth.
    ASSERT_NEAR(static_cast<double>(count), static_cast<double>(deviceSamples), 1.0) << "frame " << i;
    // The first quarter is left out so that the coder's start-up does not weigh on the
    // measurement: of 25 frames, 25 / 4 = 6 are dropped and 19 kept.
    if (i >= frames / 4) all.insert(all.end(), decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(count));
  }
  EXPECT_GT(test::ToneEnergyFraction(all, 440, c.deviceRate), c.minToneFraction);
  // A sine of amplitude 8000 has an RMS of 8000 / sqrt(2), about 5657; with 35 % either way,
  // levels from about 3677 to 7637 pass.
  EXPECT_NEAR(test::Rms(all), 8000 / std::sqrt(2.0), 8000 / std::sqrt(2.0) * 0.35);
}

// A fixed packet size follows the codec's rate, not the device's: codec 0 at 32000 Hz has 640
// samples of two bytes in 20 ms, so 1280 bytes although the device runs at 48000 Hz. Codec 9 at
// 8000 Hz lasts 5 ms, so 40 samples give 80 bytes. Rows with -1 only need a packet that is not
// empty.
INSTANTIATE_TEST_SUITE_P(
    EveryCodecAndRate, CAudioCodecRoundTrip,
    ::testing::Values(RoundTrip{0, 8000, 8000, 320, 0.99}, RoundTrip{0, 16000, 16000, 640, 0.99}, RoundTrip{0, 32000, 48000, 1280, 0.95},
                      RoundTrip{0, 48000, 48000, 1920, 0.99}, RoundTrip{9, 16000, 16000, 160, 0.99}, RoundTrip{9, 16000, 44100, 160, 0.95},
                      RoundTrip{9, 8000, 48000, 80, 0.95}, RoundTrip{1, 8000, 8000, -1, 0.8}, RoundTrip{1, 16000, 16000, -1, 0.8},
                      RoundTrip{1, 32000, 32000, -1, 0.8}, RoundTrip{1, 16000, 48000, -1, 0.8}, RoundTrip{2, 16000, 16000, 160, 0.9},
                      RoundTrip{2, 16000, 48000, 160, 0.9}, RoundTrip{4, 8000, 8000, 160, 0.98}, RoundTrip{4, 8000, 44100, 160, 0.95},
                      RoundTrip{5, 8000, 8000, 160, 0.98}, RoundTrip{6, 8000, 8000, 33, 0.8}, RoundTrip{6, 8000, 16000, 33, 0.8},
                      RoundTrip{7, 8000, 8000, -1, 0.8}, RoundTrip{7, 16000, 16000, -1, 0.8}, RoundTrip{7, 32000, 32000, -1, 0.8},
                      RoundTrip{10, 8000, 8000, -1, 0.9}, RoundTrip{10, 16000, 16000, -1, 0.9}, RoundTrip{10, 32000, 32000, -1, 0.9},
                      RoundTrip{10, 48000, 48000, -1, 0.9}, RoundTrip{10, 16000, 44100, -1, 0.9}, RoundTrip{11, 8000, 8000, -1, 0.9},
                      RoundTrip{11, 16000, 16000, -1, 0.9}, RoundTrip{11, 32000, 32000, -1, 0.9}, RoundTrip{11, 48000, 48000, -1, 0.9}));

// With one byte per device sample, the 160 samples of a 20 ms frame at 8000 Hz are also 160 bytes,
// and PCMU again spends one byte on each sample, so frame and packet have the same length.
TEST(CAudioCodec, EightBitDeviceSamplesRoundTrip) {
  ChannelPair pair(kAudioCodecPcmu, 8000, 8000, 1);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  ASSERT_TRUE(pair.receiver.InitializeDecoder());
  EXPECT_EQ(pair.sender.GetNativeFrameSamples(), 160u);
  EXPECT_EQ(pair.sender.GetNativeFrameBytes(), 160u);
  std::vector<std::uint8_t> frame(160), decoded(200), packet(kMaxPacket);
  // Eight-bit samples are unsigned around 128, so this square wave switches between 168 and 88
  // every eight samples.
  for (int i = 0; i < 160; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(128 + (i % 16 < 8 ? 40 : -40));
  std::size_t length = packet.size(), bytes = 0;
  pair.sender.Encode(frame.data(), frame.size(), packet.data(), length);
  ASSERT_EQ(length, 160u);
  pair.receiver.DecodeToBytes(packet.data(), length, decoded.data(), decoded.size(), bytes);
  ASSERT_EQ(bytes, 160u);
  // The mu-law step does not return every value exactly, hence the tolerance of 2.
  for (std::size_t i = 0; i < 160; ++i) EXPECT_NEAR(decoded[i], frame[i], 2) << i;
}

struct RefusedCombination {
  int codec;
  int rate;
};

// Rates a codec has no mode for: the coder is not made, frames give nothing.
TEST(CAudioCodec, RefusesRatesTheCodecCannotRun) {
  const RefusedCombination refused[] = {{kAudioCodecG722, 8000}, {kAudioCodecG722, 32000}, {kAudioCodecPcmu, 16000}, {kAudioCodecPcma, 32000},
                                        {kAudioCodecGsm, 16000}, {kAudioCodecSpeex, 48000}, {kAudioCodecSpeex2, 48000},
                                        {kAudioCodecSpeex, 44100}};
  for (const RefusedCombination& r : refused) {
    SCOPED_TRACE(testing::Message() << "codec " << r.codec << " at " << r.rate);
    CAudioCodec channel(r.codec);
    // The format call accepts these rates; the refusal comes only when a coder is to be made.
    ASSERT_TRUE(channel.SetCodecAudioFormat(1, 2, static_cast<std::uint32_t>(r.rate)));
    EXPECT_FALSE(channel.InitializeEncoder());
    EXPECT_FALSE(channel.InitializeDecoder());
    // Sized from the codec's own format, because these channels are given no device format.
    std::vector<std::int16_t> frame(channel.Codec()->CodecFormat().frameSamples, 1000);
    std::vector<std::uint8_t> packet(kMaxPacket, 0x55);
    std::size_t length = packet.size();
    channel.Encode(frame.data(), frame.size(), packet.data(), length);
    EXPECT_EQ(length, 0u);
    // Starts at a value that no refused call may leave behind, so the 0 below proves that Decode
    // wrote it.
    std::size_t count = 99;
    channel.Decode(packet.data(), 100, frame.data(), frame.size() * 2, count);
    EXPECT_EQ(count, 0u);
  }
}

// The table every door asks says what the codec layer really makes, codec
// by rate; a codec is creatable when it is at some rate.
TEST(CAudioCodec, TheTableOfCreatableCodecsMatchesWhatIsMade) {
  // Runs to 12, one past the table's last codec number 11, so the answer for an unlisted number is
  // compared with the real channel as well.
  for (int number = 0; number <= 12; ++number) {
    bool atSomeRate = false;
    for (const int rate : kAudioCodecRatesHz) {
      CAudioCodec channel(number);
      ASSERT_TRUE(channel.SetCodecAudioFormat(1, 2, static_cast<std::uint32_t>(rate))) << number;
      // Both directions must come up for the codec to count as made at this rate.
      const bool made = channel.InitializeEncoder() && channel.InitializeDecoder();
      EXPECT_EQ(made, CanCreateAudioCodec(number, rate)) << "codec " << number << " at " << rate;
      atSomeRate = atSomeRate || made;
    }
    EXPECT_EQ(atSomeRate, CanCreateAudioCodec(number)) << number;
    // These rates must be refused for every number, even though 44100 Hz works as a device rate in
    // the round trips above.
    for (const int rate : {0, 11025, 22050, 44100}) EXPECT_FALSE(CanCreateAudioCodec(number, rate)) << rate;
  }
}

TEST(CAudioCodec, CodecsWithoutALibraryFailClearly) {
  for (int number : {kAudioCodecIlbc, kAudioCodecG7221}) {
    test::CTraceCapture trace;
    CAudioCodec channel(number);
    // The channel itself is usable and takes its format; only the two initialise calls fail.
    ASSERT_TRUE(channel.IsUsable());
    ASSERT_TRUE(channel.SetCodecAudioFormat(1, 2, number == kAudioCodecIlbc ? 8000 : 16000));
    EXPECT_FALSE(channel.InitializeEncoder());
    EXPECT_FALSE(channel.InitializeDecoder());
    // At least one line for the encoder and one for the decoder. The text is part of what
    // PjStatusText gives for kPjECodecUnavailable, which tells this case from an unknown codec
    // name.
    EXPECT_GE(trace.Count("not available in this build"), 2) << number;
    std::vector<std::int16_t> frame(channel.Codec()->CodecFormat().frameSamples, 1000);
    std::vector<std::uint8_t> packet(kMaxPacket);
    std::size_t length = packet.size();
    channel.Encode(frame.data(), frame.size(), packet.data(), length);
    EXPECT_EQ(length, 0u);
  }
}

// No format is set here, so the defaults show: 16000 Hz for 20 ms is 320 samples. The codec table
// gives 12 and 255 a duration of 0, while a channel built with them still works in 20 ms frames.
TEST(CAudioCodec, UnlistedNumbersAreUncompressedTwentyMillisecondPcm) {
  for (int number : {0, 12, 255, -1}) {
    CAudioCodec channel(number);
    EXPECT_EQ(channel.GetFrameDuration(), 20) << number;
    EXPECT_EQ(channel.Codec()->NativeFormat().sampleRateHz, 16000u);
    EXPECT_EQ(channel.GetNativeFrameSamples(), 320u);
  }
}

TEST(CAudioCodec, EncodeRefusesAFrameThatIsNotOneCodecFrame) {
  test::CTraceCapture trace;
  ChannelPair pair(kAudioCodecPcm20Ms, 16000, 16000);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  // One sample short of the 320 that 20 ms at 16000 Hz needs.
  std::vector<std::int16_t> frame(319);
  std::vector<std::uint8_t> packet(kMaxPacket);
  std::size_t length = packet.size();
  EXPECT_EQ(pair.sender.Encode(frame.data(), frame.size(), packet.data(), length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(trace.Count("ERROR: Sample Rate encode converted"), 1);
}

TEST(CAudioCodec, LostFramesConcealOnlyWhereTheCodecCan) {
  struct Case {
    int codec;
    int rate;
    bool conceals;
  };
  // The Opus and Speex rows must fill the gap with one whole device frame, for example 160 samples
  // for 5 ms at 32000 Hz; the other rows must give no samples at all.
  for (const Case& c : {Case{kAudioCodecOpus20Ms, 16000, true}, Case{kAudioCodecOpus5Ms, 32000, true}, Case{kAudioCodecSpeex, 16000, true},
                        Case{kAudioCodecPcmu, 8000, false}, Case{kAudioCodecG722, 16000, false}, Case{kAudioCodecPcm20Ms, 16000, false}}) {
    ChannelPair pair(c.codec, c.rate, c.rate);
    ASSERT_TRUE(pair.receiver.InitializeDecoder());
    std::vector<std::int16_t> out(2000);
    std::size_t count = 99;
    // A null payload of length 0 stands for a lost frame; the second call below makes the same
    // demand of a valid pointer with length 0.
    pair.receiver.Decode(nullptr, 0, out.data(), out.size() * 2, count);
    EXPECT_EQ(count, c.conceals ? pair.receiver.GetNativeFrameSamples() : 0u) << "codec " << c.codec;
    const std::uint8_t empty[1] = {};
    pair.receiver.Decode(empty, 0, out.data(), out.size() * 2, count);
    EXPECT_EQ(count, c.conceals ? pair.receiver.GetNativeFrameSamples() : 0u) << "codec " << c.codec << ", empty payload";
  }
}

TEST(CAudioCodec, CountsBytesAtTheCodecRate) {
  ChannelPair pair(kAudioCodecPcm20Ms, 16000, 48000);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  ASSERT_TRUE(pair.receiver.InitializeDecoder());
  // A device frame of 20 ms at 48000 Hz has 960 samples; at the codec's 16000 Hz it shrinks to 320
  // samples, or 640 bytes. The counters must show the 640, while the decoded count is back at 960
  // device samples.
  std::vector<std::int16_t> frame(960), out(1000);
  std::vector<std::uint8_t> packet(kMaxPacket);
  std::size_t length = packet.size(), count = 0;
  pair.sender.Encode(frame.data(), frame.size(), packet.data(), length);
  pair.receiver.Decode(packet.data(), length, out.data(), out.size() * 2, count);
  EXPECT_EQ(pair.sender.BytesEncoded(), 640u);
  EXPECT_EQ(pair.receiver.BytesDecoded(), 640u);
  EXPECT_EQ(count, 960u);
  pair.receiver.DecodeToBytes(packet.data(), length, out.data(), out.size() * 2, count);
  EXPECT_EQ(count, 1920u);  // the clients' form counts bytes
}

TEST(CAudioCodec, DecodeNeverWritesPastTheCallersBuffer) {
  ChannelPair pair(kAudioCodecPcm20Ms, 16000, 16000);
  ASSERT_TRUE(pair.receiver.InitializeDecoder());
  std::vector<std::uint8_t> packet(640, 0x11);
  // The fill differs from the 0x1111 samples that the packet holds, so a written sample would
  // show.
  std::vector<std::int16_t> out(400, 0x2222);
  std::size_t count = 99;
  // The stated room is 300 samples, or 600 bytes, although the vector holds 400 samples; the
  // decoded frame needs 640 bytes. Decode must then give nothing instead of a shortened frame.
  pair.receiver.Decode(packet.data(), packet.size(), out.data(), 300 * 2, count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(out[0], 0x2222);
}

// Voice-activity detection: a tone counts as voice, silence does not.
TEST(CAudioCodec, VoiceActivityTellsToneFromSilence) {
  ChannelPair pair(kAudioCodecOpus20Ms, 16000, 16000);
  pair.sender.EnableVoiceActivityDetection(true);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  std::vector<std::int16_t> frame(320, 0);
  std::vector<std::uint8_t> packet(kMaxPacket);
  int silentVoice = 0, toneVoice = 0;
  for (int i = 0; i < 20; ++i) {
    std::size_t length = packet.size();
    // Encode returns 1 for a voiced frame and 0 for a silent one, so the sum counts the frames
    // judged as voice.
    silentVoice += pair.sender.Encode(frame.data(), frame.size(), packet.data(), length);
  }
  test::CToneGenerator tone(300, 16000, 10000);
  test::CToneGenerator overtone(900, 16000, 4000);
  std::vector<std::int16_t> part(320);
  for (int i = 0; i < 20; ++i) {
    tone.Fill(frame.data(), 320);
    overtone.Fill(part.data(), 320);
    // The two amplitudes add up to at most 14000, well inside 16 bits, so the cast loses nothing
    // but the upper half of an int.
    for (std::size_t k = 0; k < 320; ++k) frame[k] = static_cast<std::int16_t>(frame[k] + part[k]);
    std::size_t length = packet.size();
    toneVoice += pair.sender.Encode(frame.data(), frame.size(), packet.data(), length);
  }
  EXPECT_EQ(silentVoice, 0);
  // Up to two of the 20 frames may be missed, which leaves the detector time to react after the
  // run of silence.
  EXPECT_GE(toneVoice, 18);
}

TEST(CAudioCodec, FiveMillisecondFramesCountAsVoiceAndReportTheDetectorOnce) {
  test::CTraceCapture trace;
  ChannelPair pair(kAudioCodecOpus5Ms, 16000, 16000);
  pair.sender.EnableVoiceActivityDetection(true);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  // The 80 samples are 5 ms at 16000 Hz, a length the WebRTC detector refuses. They are all zero,
  // so a result of 1 comes from that refusal and not from anything heard.
  std::vector<std::int16_t> frame(80, 0);
  std::vector<std::uint8_t> packet(kMaxPacket);
  for (int i = 0; i < 10; ++i) {
    std::size_t length = packet.size();
    EXPECT_EQ(pair.sender.Encode(frame.data(), frame.size(), packet.data(), length), 1);
  }
  // Ten frames are refused but one line is traced, which is what the detector's report-once flag
  // is for.
  EXPECT_EQ(trace.Count("ERROR: CAudioCodecBase::Preprocess: WebRtcVad_Process failed: Sample Rate: 16000, Sample Length: 80"), 1);
}

TEST(CAudioCodec, DecodeSideProcessingRunsDetectionOnDecodedFrames) {
  ChannelPair pair(kAudioCodecPcm20Ms, 16000, 16000);
  pair.receiver.SetDecodeSideProcessing(true);
  pair.receiver.EnableVoiceActivityDetection(true);
  // Both channels get the same switches, so the test shows that the setting moves the judgement
  // from Encode to Decode: silent frames still return 1 on the way out and return 0 when decoded.
  pair.sender.SetDecodeSideProcessing(true);
  pair.sender.EnableVoiceActivityDetection(true);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  ASSERT_TRUE(pair.receiver.InitializeDecoder());
  std::vector<std::int16_t> frame(320, 0), out(320);
  std::vector<std::uint8_t> packet(kMaxPacket);
  int encodeResult = 0, decodeResult = 0;
  for (int i = 0; i < 10; ++i) {
    std::size_t length = packet.size(), count = 0;
    encodeResult += pair.sender.Encode(frame.data(), frame.size(), packet.data(), length);
    decodeResult += pair.receiver.Decode(packet.data(), length, out.data(), out.size() * 2, count);
  }
  EXPECT_EQ(encodeResult, 10);  // the encode side does not judge
  EXPECT_EQ(decodeResult, 0);   // decoded silence is silence
}

TEST(CAudioCodec, GainControlLevelFollowsTheFrameDuration) {
  CAudioCodec fiveMs(kAudioCodecOpus5Ms), twentyMs(kAudioCodecOpus20Ms);
  fiveMs.EnableAutomaticGainControl(true, 20);
  twentyMs.EnableAutomaticGainControl(true, 20);
  // The same requested level of 20 becomes 15 for 5 ms frames and stays 20 for 20 ms frames; it
  // can be read without initialising a coder.
  EXPECT_EQ(fiveMs.Codec()->GainControlLevel(), 15);
  EXPECT_EQ(twentyMs.Codec()->GainControlLevel(), 20);
  // The expected values fit 8000 plus 1000 per level, held between 1 and 32768: level 2 gives
  // 10000, level 30 would give 38000 and level -9 would give -1000.
  EXPECT_EQ(CGainControl::TargetForLevel(0), 8000);
  EXPECT_EQ(CGainControl::TargetForLevel(30), 32768);
  EXPECT_EQ(CGainControl::TargetForLevel(-9), 1);
  EXPECT_EQ(CGainControl::TargetForLevel(2), 10000);
}

TEST(CAudioCodec, DecodeSideGainControlIsSetUpByTheCodecsThatHaveIt) {
  // The PCM row is false for the decode side only; PCM does apply gain control when encoding, as
  // the test of the caller's frame below shows.
  const struct {
    std::uint8_t codec;
    bool hasGainControl;
  } rows[] = {{kAudioCodecSpeex, true}, {kAudioCodecOpus20Ms, true}, {kAudioCodecPcm20Ms, false}};
  for (const auto& row : rows) {
    // Cast to int because a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(row.codec));
    ChannelPair pair(row.codec, 16000, 16000);
    pair.receiver.EnableAutomaticGainControl(true, 5);
    pair.receiver.SetDecodeSideProcessing(true);
    ASSERT_TRUE(pair.receiver.InitializeDecoder());
    EXPECT_EQ(pair.receiver.Codec()->HasGainControl(), row.hasGainControl);
  }
}

TEST(CAudioCodec, GainControlIsCreatedOnTheSideThatProcesses) {
  ChannelPair pair(kAudioCodecSpeex, 16000, 16000);
  pair.sender.EnableAutomaticGainControl(true, 5);
  pair.receiver.EnableAutomaticGainControl(true, 5);
  pair.receiver.SetDecodeSideProcessing(true);
  // Enabling only stores the wish; the gain control appears when the side that processes is
  // initialised.
  EXPECT_FALSE(pair.sender.Codec()->HasGainControl());
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  ASSERT_TRUE(pair.receiver.InitializeDecoder());
  EXPECT_TRUE(pair.sender.Codec()->HasGainControl());
  EXPECT_TRUE(pair.receiver.Codec()->HasGainControl());
  // Quiet syllables (a tone switched on and off) are raised towards the target.
  test::CToneGenerator tone(440, 16000, 300);
  std::vector<std::int16_t> frame(320), out(320), all;
  std::vector<std::uint8_t> packet(kMaxPacket);
  double inputRms = 0;
  for (int i = 0; i < 150; ++i) {
    tone.Fill(frame.data(), 320);
    // Each cycle of ten frames has six with the tone and four muted, 120 ms and 80 ms.
    if (i % 10 >= 6) std::fill(frame.begin(), frame.end(), std::int16_t{0});
    // Averages the per-frame RMS over the last 50 frames. The tone's RMS is about 212 and 30 of
    // the 50 frames carry it, so the sum ends near 127 and the output must exceed about 255. The
    // first 100 frames, two seconds, let the gain settle.
    if (i >= 100) inputRms += test::Rms(frame) / 50;
    std::size_t length = packet.size(), count = 0;
    pair.sender.Encode(frame.data(), frame.size(), packet.data(), length);
    pair.receiver.Decode(packet.data(), length, out.data(), out.size() * 2, count);
    if (i >= 100) all.insert(all.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
  }
  EXPECT_GT(test::Rms(all), inputRms * 2);
}

TEST(CAudioCodec, PcmEncodesTheCallersFrameAndNeverChangesIt) {
  // Without processing the frame is encoded where it lies (a server's send
  // ring); with gain control, which changes it, from a copy.
  for (const bool gain : {false, true}) {
    SCOPED_TRACE(gain ? "gain control" : "no processing");
    CAudioCodec sender(kAudioCodecPcm5Ms);
    // Codec and device share one rate, so no resampling can alter the samples and a difference in
    // the packet can come only from the processing.
    ASSERT_TRUE(sender.SetCodecAudioFormat(1, 2, 32000));
    ASSERT_TRUE(sender.SetNativeAudioFormat(1, 2, 32000));
    sender.EnableAutomaticGainControl(gain, 5);
    ASSERT_TRUE(sender.InitializeEncoder());
    test::CToneGenerator tone(440, 32000, 300);
    std::vector<std::int16_t> frame(160);
    std::vector<std::uint8_t> packet(kMaxPacket);
    bool changed = false;
    for (int i = 0; i < 200; ++i) {
      tone.Fill(frame.data(), 160);
      // Taken before Encode, as the reference both for the caller's frame and for the packet,
      // which holds plain 16-bit samples: 160 of them, 320 bytes.
      const std::vector<std::int16_t> before = frame;
      std::size_t length = packet.size();
      sender.Encode(frame.data(), frame.size(), packet.data(), length);
      ASSERT_EQ(length, 320u);
      ASSERT_EQ(frame, before) << "frame " << i;
      // One differing frame is enough, since the gain need not act from the first frame on.
      changed = changed || std::memcmp(packet.data(), before.data(), length) != 0;
    }
    EXPECT_EQ(changed, gain) << "gain control raises the quiet tone on its way out";
  }
}

TEST(CSpeexAudioCodec, RunsOfZeroFramesBecomeTheSilenceFrameFromTheSecondOn) {
  ChannelPair pair(kAudioCodecSpeex, 8000, 8000);
  ASSERT_TRUE(pair.sender.InitializeEncoder());
  ASSERT_TRUE(pair.receiver.InitializeDecoder());
  test::CToneGenerator tone(440, 8000, 8000);
  std::vector<std::int16_t> speech(160), zeros(160, 0), out(160);
  std::vector<std::uint8_t> packet(kMaxPacket);
  const std::vector<std::uint8_t> silence(kSpeexSilenceFrame.begin(), kSpeexSilenceFrame.end());
  auto encode = [&](const std::vector<std::int16_t>& frame) {
    std::size_t length = packet.size();
    pair.sender.Encode(frame.data(), frame.size(), packet.data(), length);
    // Cut to the returned length, so the comparison with the 6-byte silence frame covers size and
    // content.
    return std::vector<std::uint8_t>(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(length));
  };
  tone.Fill(speech.data(), 160);
  EXPECT_NE(encode(speech), silence);
  EXPECT_NE(encode(zeros), silence);  // the first zero frame is coded
  EXPECT_EQ(encode(zeros), silence);
  EXPECT_EQ(encode(zeros), silence);
  tone.Fill(speech.data(), 160);
  EXPECT_NE(encode(speech), silence);
  // The speech frame ended the run, so the next zero frame counts as a first one again and is
  // coded.
  EXPECT_NE(encode(zeros), silence);
  // The receiver decodes the silence frame as a frame.
  std::size_t count = 0;
  pair.receiver.Decode(silence.data(), silence.size(), out.data(), out.size() * 2, count);
  EXPECT_EQ(count, 160u);
}

TEST(CSpeexAudioCodec, QualityAndComplexityComeFromTheirOffsets) {
  // The results fit a base of 8 held between 1 and 10: offset -9 would give -1 and becomes 1,
  // offset 5 would give 13 and becomes 10.
  EXPECT_EQ(CSpeexAudioCodec::QualityForOffset(-9), 1);
  EXPECT_EQ(CSpeexAudioCodec::QualityForOffset(0), 8);
  EXPECT_EQ(CSpeexAudioCodec::QualityForOffset(5), 10);
  struct Case {
    std::int8_t offset;
    int complexity;
  };
  CAudioCodec reference(kAudioCodecSpeex);
  ASSERT_TRUE(reference.SetCodecAudioFormat(1, 2, 16000));
  ASSERT_TRUE(reference.InitializeEncoder());
  // Offset 0 must leave the encoder's complexity alone, so the value to expect is read from an
  // untouched encoder and not written down here. The cast holds because the channel was built with
  // the Speex number, and the read needs an encoder, hence the initialise call before it.
  const int untouched = static_cast<CSpeexAudioCodec*>(reference.Codec())->EncoderIntSetting(SPEEX_GET_COMPLEXITY);
  for (const Case& c : {Case{0, untouched}, Case{-5, 1}, Case{3, 5}}) {
    CAudioCodec channel(kAudioCodecSpeex);
    ASSERT_TRUE(channel.SetCodecAudioFormat(1, 2, 16000));
    channel.SetComplexity(c.offset);
    ASSERT_TRUE(channel.InitializeEncoder());
    EXPECT_EQ(static_cast<CSpeexAudioCodec*>(channel.Codec())->EncoderIntSetting(SPEEX_GET_COMPLEXITY), c.complexity) << int{c.offset};
  }
}

TEST(CSpeexAudioCodec, EchoFilterCoversTheTail) {
  CAudioCodec channel(kAudioCodecSpeex);
  ASSERT_TRUE(channel.SetCodecAudioFormat(1, 2, 16000));
  channel.EnableEchoCancellation(true, 100);
  // 20 ms at 16000 Hz is 320 samples and a 100 ms tail spans 100 / 20 = 5 such frames, so the
  // filter has 1600 samples.
  EXPECT_EQ(static_cast<CSpeexAudioCodec*>(channel.Codec())->EchoFilterSamples(), 320u * 5);
  channel.EnableEchoCancellation(true, 0);  // 0 keeps the tail
  EXPECT_EQ(channel.Codec()->EchoTailMs(), 100);
}

// The receiving channel hands its decoded frames to the sending channel's
// echo canceller, which removes the far end's echo from the microphone.
TEST(CSpeexAudioCodec, CancelsTheEchoOfTheFarEnd) {
  // The receiver uses PCM so that the noise below can be passed to Decode directly as a payload
  // and is played without coding loss.
  CAudioCodec sender(kAudioCodecSpeex), receiver(kAudioCodecPcm20Ms);
  for (CAudioCodec* c : {&sender, &receiver}) {
    ASSERT_TRUE(c->SetCodecAudioFormat(1, 2, 16000));
    ASSERT_TRUE(c->SetNativeAudioFormat(1, 2, 16000));
  }
  sender.EnableEchoCancellation(true, 100);
  receiver.EnableEchoCancellation(true, 100);
  receiver.SetEchoReference(&sender);
  ASSERT_TRUE(sender.InitializeEncoder());
  ASSERT_TRUE(receiver.InitializeDecoder());
  // A third channel decodes what the sender emits, so the remaining echo is measured as the far
  // end would hear it.
  CAudioCodec listener(kAudioCodecSpeex);
  ASSERT_TRUE(listener.SetCodecAudioFormat(1, 2, 16000));
  ASSERT_TRUE(listener.SetNativeAudioFormat(1, 2, 16000));
  ASSERT_TRUE(listener.InitializeDecoder());

  // A fixed seed, so that repeated runs use the same noise.
  std::srand(7);
  std::vector<std::int16_t> far(320), mic(320), played(320), heard(320), history(320 * 4, 0), late;
  std::vector<std::uint8_t> packet(kMaxPacket);
  for (int i = 0; i < 300; ++i) {
    for (auto& s : far) s = static_cast<std::int16_t>((std::rand() % 16000) - 8000);
    std::size_t count = 0;
    // Decoding comes before encoding in each round, so the played frame reaches the sender's echo
    // reference before the microphone frame that follows.
    receiver.Decode(reinterpret_cast<const std::uint8_t*>(far.data()), 640, played.data(), played.size() * 2, count);
    // The microphone hears what was played two frames ago, attenuated.
    history.erase(history.begin(), history.begin() + 320);
    // The window keeps four frames, newest last, and the microphone reads the first of them. That
    // frame was played three rounds earlier, so the delay is 60 ms, within the 100 ms tail; in the
    // first three rounds the microphone is silent.
    history.insert(history.end(), played.begin(), played.end());
    for (std::size_t k = 0; k < 320; ++k) mic[k] = static_cast<std::int16_t>(history[k] / 2);
    std::size_t length = packet.size();
    sender.Encode(mic.data(), mic.size(), packet.data(), length);
    listener.Decode(packet.data(), length, heard.data(), heard.size() * 2, count);
    // The first 250 frames, five seconds, give the canceller time to adapt; only the last second
    // is measured.
    if (i >= 250) late.insert(late.end(), heard.begin(), heard.end());
  }
  EXPECT_GT(static_cast<CSpeexAudioCodec*>(sender.Codec())->EchoRing().Held(), 0u);
  // Noise spread evenly over -8000 to 7999 has an RMS near 8000 / sqrt(3); halved at the
  // microphone that is about 2309. The canceller must bring it below half of this, about 1155.
  EXPECT_LT(test::Rms(late), 4000 / std::sqrt(3.0) / 2);
}

}  // namespace
}  // namespace orun
