// Opus through the channel's frame paths: the coder sees the frames the
// device side gives it, converted once at most, and a station at a rate Opus
// has no mode for still hears and is heard. An encoder of mixes keeps to the
// transform layer.
#include "common/codec/COpusCodec.h"

#include <gtest/gtest.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/tests/ToneAnalysis.h"

namespace orun {
namespace {

constexpr int kFrames = 20;
constexpr std::size_t kMaxOpusPacket = 1500;

struct Deleter {
  void operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }
  void operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
};

// libopus called directly with the codec's settings.
std::unique_ptr<OpusEncoder, Deleter> ReferenceEncoder(std::uint32_t rateHz) {
  int error = OPUS_OK;
  std::unique_ptr<OpusEncoder, Deleter> encoder(opus_encoder_create(static_cast<opus_int32>(rateHz), 1, OPUS_APPLICATION_VOIP, &error));
  COpusCodec::ApplyEncoderSettings(encoder.get(), false);
  return encoder;
}

std::unique_ptr<CAudioCodec> OpusChannel(std::uint32_t codecRate, std::uint32_t deviceRate, int codec = kAudioCodecOpus5Ms,
                                        bool mixes = false) {
  auto channel = std::make_unique<CAudioCodec>(codec);
  EXPECT_TRUE(channel->SetCodecAudioFormat(1, 2, codecRate));
  EXPECT_TRUE(channel->SetNativeAudioFormat(1, 2, deviceRate));
  channel->SetEncodesMixes(mixes);
  EXPECT_TRUE(channel->InitializeEncoder());
  EXPECT_TRUE(channel->InitializeDecoder());
  return channel;
}

// Each of kFrames frames of samples at rateHz: two tones, so a converter's
// filter or a dropped conversion shows in the bytes.
std::vector<std::vector<std::int16_t>> Frames(std::uint32_t rateHz, std::size_t samples) {
  test::CToneGenerator low(440, rateHz, 6000), high(3100, rateHz, 3000);
  std::vector<std::vector<std::int16_t>> frames(kFrames, std::vector<std::int16_t>(samples));
  std::vector<std::int16_t> part(samples);
  for (auto& frame : frames) {
    low.Fill(frame.data(), samples);
    high.Fill(part.data(), samples);
    for (std::size_t i = 0; i < samples; ++i) frame[i] = static_cast<std::int16_t>(frame[i] + part[i]);
  }
  return frames;
}

// What a device-side frame becomes before the coder sees it: converted once
// (fromHz to toHz) or not at all.
std::vector<std::int16_t> ConvertOnce(CAudioConversion* converter, const std::vector<std::int16_t>& frame, std::size_t outSamples) {
  if (!converter) return frame;
  std::vector<std::int16_t> out(outSamples);
  EXPECT_EQ(converter->Convert(frame.data(), frame.size(), out.data(), out.size() * 2), 2 * outSamples);
  return out;
}

std::unique_ptr<CAudioConversion> Converter(std::uint32_t fromHz, std::uint32_t toHz) {
  if (fromHz == toHz) return nullptr;
  return std::make_unique<CAudioConversion>(ConversionKind::Linear16, static_cast<double>(toHz) / fromHz, 2048);
}

// Crossbar's sessions (device side at the bus's 48 kHz) and a station at 32
// kHz (both sides at its rate). The encoder runs at the codec rate's Opus
// rate; the decoder at the device rate when Opus has one, else 48 kHz.
TEST(COpusCodec, CodesWhatLibopusCodesFromTheDeviceFramesConvertedAtMostOnce) {
  struct Row {
    std::uint32_t codecRate, deviceRate, encoderRate, decoderRate;
  };
  for (const Row& row : {Row{48000, 48000, 48000, 48000}, Row{32000, 48000, 48000, 48000}, Row{16000, 48000, 16000, 48000},
                         Row{32000, 32000, 48000, 48000}}) {
    SCOPED_TRACE(testing::Message() << "codec " << row.codecRate << " Hz, device " << row.deviceRate << " Hz");
    auto channel = OpusChannel(row.codecRate, row.deviceRate);
    auto encoder = ReferenceEncoder(row.encoderRate);
    int error = OPUS_OK;
    std::unique_ptr<OpusDecoder, Deleter> decoder(opus_decoder_create(static_cast<opus_int32>(row.decoderRate), 1, &error));
    const auto toEncoder = Converter(row.deviceRate, row.encoderRate);
    const auto fromDecoder = Converter(row.decoderRate, row.deviceRate);
    const std::size_t deviceSamples = channel->GetNativeFrameSamples();
    const int encoderSamples = static_cast<int>(row.encoderRate / 200), decoderSamples = static_cast<int>(row.decoderRate / 200);
    std::vector<std::uint8_t> packet(kMaxOpusPacket), expected(kMaxOpusPacket);
    std::vector<std::int16_t> out(2 * deviceSamples), decoded(static_cast<std::size_t>(decoderSamples));
    for (const auto& frame : Frames(row.deviceRate, deviceSamples)) {
      std::size_t length = packet.size();
      channel->Encode(frame.data(), deviceSamples, packet.data(), length);
      const auto input = ConvertOnce(toEncoder.get(), frame, static_cast<std::size_t>(encoderSamples));
      const int expectedLength = opus_encode(encoder.get(), input.data(), encoderSamples, expected.data(),
                                             static_cast<opus_int32>(kMaxOpusPacket));
      ASSERT_EQ(length, static_cast<std::size_t>(expectedLength));
      ASSERT_TRUE(std::equal(packet.begin(), packet.begin() + expectedLength, expected.begin()));

      std::size_t count = 0;
      channel->Decode(packet.data(), length, out.data(), out.size() * 2, count);
      ASSERT_EQ(opus_decode(decoder.get(), expected.data(), expectedLength, decoded.data(), decoderSamples, 0), decoderSamples);
      const auto heard = ConvertOnce(fromDecoder.get(), decoded, deviceSamples);
      ASSERT_EQ(count, deviceSamples);
      ASSERT_TRUE(std::equal(heard.begin(), heard.end(), out.begin()));
    }
    // The statistics count codec-rate samples whatever rate the coder ran at.
    EXPECT_EQ(channel->BytesEncoded(), kFrames * row.codecRate / 100);
    EXPECT_EQ(channel->BytesDecoded(), kFrames * row.codecRate / 100);
  }
}

// A 32 kHz station against its session on a 48 kHz bus: each hears the
// other's tone at its own rate.
TEST(COpusCodec, AThirtyTwoKilohertzStationAndItsSessionHearEachOther) {
  auto station = OpusChannel(32000, 32000), session = OpusChannel(32000, 48000);
  struct Leg {
    CAudioCodec* from;
    CAudioCodec* to;
    std::uint32_t fromRate, toRate;
  };
  for (const Leg& leg : {Leg{station.get(), session.get(), 32000, 48000}, Leg{session.get(), station.get(), 48000, 32000}}) {
    SCOPED_TRACE(testing::Message() << leg.fromRate << " Hz to " << leg.toRate << " Hz");
    test::CToneGenerator tone(1000, leg.fromRate, 8000);
    const std::size_t inSamples = leg.fromRate / 200;
    std::vector<std::int16_t> frame(inSamples), out(2 * leg.toRate / 200), heard;
    std::vector<std::uint8_t> packet(kMaxOpusPacket);
    for (int i = 0; i < 4 * kFrames; ++i) {
      tone.Fill(frame.data(), inSamples);
      std::size_t length = packet.size(), count = 0;
      leg.from->Encode(frame.data(), inSamples, packet.data(), length);
      leg.to->Decode(packet.data(), length, out.data(), out.size() * 2, count);
      ASSERT_EQ(count, leg.toRate / 200);
      if (i >= kFrames) heard.insert(heard.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_GT(test::ToneEnergyFraction(heard, 1000, leg.toRate), 0.9);
    EXPECT_GT(test::Rms(heard), 8000 / std::sqrt(2.0) / 2);
  }
}

// The layer a packet was coded in, from its first byte's configuration.
enum class Layer { Speech, Hybrid, Transform };
Layer LayerOf(std::uint8_t toc) {
  const int config = toc >> 3;
  return config < 12 ? Layer::Speech : config < 16 ? Layer::Hybrid : Layer::Transform;
}

// Each channel's packets for the same frames (at 48 kHz, codec and device).
std::vector<std::vector<std::uint8_t>> Packets(CAudioCodec& channel) {
  const std::size_t samples = channel.GetNativeFrameSamples();
  std::vector<std::vector<std::uint8_t>> packets;
  for (const auto& frame : Frames(48000, samples)) {
    std::vector<std::uint8_t> packet(kMaxOpusPacket);
    std::size_t length = packet.size();
    channel.Encode(frame.data(), samples, packet.data(), length);
    packet.resize(length);
    packets.push_back(std::move(packet));
  }
  return packets;
}

// A session's encoder codes its listener's mix: 20 ms frames stay in the
// transform layer (the voice application alone starts in the hybrid one,
// about five times the processor time), again after a stream's stop
// re-initialised the encoder; 5 ms frames have no other layer, and their
// bytes are what any encoder of the system makes.
TEST(COpusCodec, AnEncoderOfMixesKeepsToTheTransformLayer) {
  auto mixes = OpusChannel(48000, 48000, kAudioCodecOpus20Ms, true);
  auto voice = OpusChannel(48000, 48000, kAudioCodecOpus20Ms, false);
  for (int stream = 0; stream < 2; ++stream) {
    for (const auto& packet : Packets(*mixes)) {
      ASSERT_FALSE(packet.empty());
      EXPECT_EQ(LayerOf(packet[0]), Layer::Transform);
    }
    ASSERT_TRUE(mixes->InitializeEncoder());
  }
  const auto spoken = Packets(*voice);
  ASSERT_FALSE(spoken.front().empty());
  EXPECT_NE(LayerOf(spoken.front()[0]), Layer::Transform);

  auto mixesFiveMs = OpusChannel(48000, 48000, kAudioCodecOpus5Ms, true);
  auto voiceFiveMs = OpusChannel(48000, 48000, kAudioCodecOpus5Ms, false);
  EXPECT_EQ(Packets(*mixesFiveMs), Packets(*voiceFiveMs));
}

}  // namespace
}  // namespace orun
