/*
 * Tests the payload cipher by itself and then inside codec channels. The direct tests pass known
 * bytes through Transform and compare the result with a stored keystream or with the input. The
 * channel tests let one CAudioCodec encode a frame and another decode it, so the samples come back
 * only if both ends hold the same mode and key. The default key is set by free functions outside
 * any channel, so the test that replaces it puts the built-in one back.
 */
#include "common/codec/CPayloadCipher.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/PayloadKeySetting.h"
#include "common/codec/tests/ToneAnalysis.h"

namespace orun {
namespace {

// Takes two digits per turn, so "7ca9" becomes 0x7c, 0xa9; an odd last digit is dropped.
std::vector<std::uint8_t> FromHex(const char* hex) {
  std::vector<std::uint8_t> bytes;
  for (; hex[0] && hex[1]; hex += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex, 2), nullptr, 16)));
  return bytes;
}

// Keystream of the built-in key over three counter blocks (independent reference implementation).
TEST(CPayloadCipher, KeystreamMatchesTheKnownAnswer) {
  const auto aes256 = FromHex("7ca9cf7eedaa950ab1417568800a0d1e563f0c778a2301558aa1820d537a6b4259a255f3d742c2b13aaac789909045b4");
  const auto aes128 = FromHex("26b41832373b3629bbbae44ef65d26baa1661e96b70a28ee28936d58c835a0e6dccdab0eff803f2e43624de3336ba9b1");
  std::vector<std::uint8_t> out(48);
  // Counter mode XORs the keystream onto the input, so enciphering zeros yields the keystream
  // itself. 48 bytes are three 16-byte AES blocks, which makes the counter advance twice.
  const std::vector<std::uint8_t> zeros(48, 0);
  CPayloadCipher cipher;
  cipher.SetKey(PayloadCipherMode::Aes256, BuiltInPayloadKey().data());
  ASSERT_TRUE(cipher.Transform(zeros.data(), zeros.size(), out.data()));
  EXPECT_EQ(out, aes256);
  // The same object is keyed again, so SetKey must replace both the mode and the key of the first
  // run.
  cipher.SetKey(PayloadCipherMode::Aes128, BuiltInPayloadKey().data());
  ASSERT_TRUE(cipher.Transform(zeros.data(), zeros.size(), out.data()));
  EXPECT_EQ(out, aes128);
}

TEST(CPayloadCipher, EveryFrameStartsFromTheSameCounterAndTwiceGivesTheFrameBack) {
  CPayloadCipher cipher;
  cipher.SetKey(PayloadCipherMode::Aes256, BuiltInPayloadKey().data());
  // 37 bytes are two whole AES blocks and 5 bytes of a third, so a partial last block is covered
  // too.
  std::vector<std::uint8_t> frame(37);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> first(frame.size()), second(frame.size()), back(frame.size());
  cipher.Transform(frame.data(), frame.size(), first.data());
  // Nothing carries over from the call before, so a receiver can decipher a frame whatever frames
  // were lost ahead of it.
  cipher.Transform(frame.data(), frame.size(), second.data());
  EXPECT_EQ(first, second);
  EXPECT_NE(first, frame);
  cipher.Transform(first.data(), first.size(), back.data());
  EXPECT_EQ(back, frame);
  // Without SetKey, Transform reports false instead of passing the frame through as a success.
  CPayloadCipher off;
  EXPECT_FALSE(off.Transform(frame.data(), frame.size(), back.data()));
}

// Codec and native format are the same on both ends, so no rate conversion alters the samples and
// the output can be compared exactly.
struct CipherPair {
  CAudioCodec sender{kAudioCodecPcm20Ms};
  CAudioCodec receiver{kAudioCodecPcm20Ms};
  CipherPair() {
    for (CAudioCodec* c : {&sender, &receiver}) {
      EXPECT_TRUE(c->SetCodecAudioFormat(1, 2, 16000));
      EXPECT_TRUE(c->SetNativeAudioFormat(1, 2, 16000));
    }
    EXPECT_TRUE(sender.InitializeEncoder());
    EXPECT_TRUE(receiver.InitializeDecoder());
  }
  // One tone frame through both channels: the packet and what came out.
  std::pair<std::vector<std::uint8_t>, std::vector<std::int16_t>> Send(const std::vector<std::int16_t>& frame) {
    std::vector<std::uint8_t> packet(2000);
    std::vector<std::int16_t> out(320);
    // length goes in as the room in bytes and comes back as the packet's size; count comes back in
    // samples, while the output room is given in bytes (320 samples, 640 bytes).
    std::size_t length = packet.size(), count = 0;
    sender.Encode(frame.data(), frame.size(), packet.data(), length);
    packet.resize(length);
    receiver.Decode(packet.data(), length, out.data(), out.size() * 2, count);
    out.resize(count);
    return {packet, out};
  }
};

TEST(CAudioCodecCipher, RoundTripsWithTheSameKeyOnly) {
  std::vector<std::int16_t> frame(320);
  test::CToneGenerator(440, 16000, 8000).Fill(frame.data(), frame.size());
  const std::vector<std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(frame.data()),
                                        reinterpret_cast<const std::uint8_t*>(frame.data()) + 640);
  for (std::uint8_t mode : {1, 2, 7}) {
    CipherPair pair;
    ASSERT_TRUE(pair.sender.SetEncryption(mode, nullptr, 0));
    ASSERT_TRUE(pair.receiver.SetEncryption(mode, nullptr, 0));
    auto [packet, out] = pair.Send(frame);
    EXPECT_EQ(packet.size(), 640u);  // counter mode keeps the length
    EXPECT_NE(packet, plain);
    EXPECT_EQ(out, frame) << int{mode};
  }
  // A receiver with another key gets noise, not the tone.
  CipherPair wrong;
  ASSERT_TRUE(wrong.sender.SetEncryption(2, nullptr, 0));
  std::vector<std::uint8_t> otherKey(32, 0x42);
  ASSERT_TRUE(wrong.receiver.SetEncryption(2, otherKey.data(), otherKey.size()));
  auto [packet, out] = wrong.Send(frame);
  ASSERT_EQ(out.size(), 320u);
  // A wrong key is not detected: the full 320 samples still come out. White noise of that length
  // has about 2/320, or 0.006, of its energy at one frequency, well under the limit, while the
  // tone itself would be near 1.
  EXPECT_LT(test::ToneEnergyFraction(out, 440, 16000), 0.05);
  // Mode 1 and mode 2 with one key field differ.
  CipherPair aes128, aes256;
  ASSERT_TRUE(aes128.sender.SetEncryption(1, nullptr, 0));
  ASSERT_TRUE(aes256.sender.SetEncryption(2, nullptr, 0));
  EXPECT_NE(aes128.Send(frame).first, aes256.Send(frame).first);
}

TEST(CAudioCodecCipher, RefusesKeysThatDoNotFit) {
  CAudioCodec channel(kAudioCodecPcm20Ms);
  std::vector<std::uint8_t> key(33, 1);
  EXPECT_FALSE(channel.SetEncryption(2, key.data(), 33));
  EXPECT_FALSE(channel.SetEncryption(2, key.data(), 16));  // 256-bit needs 32 bytes
  EXPECT_TRUE(channel.SetEncryption(1, key.data(), 16));
  // Mode 0 needs no key and replaces the mode 1 set just before.
  EXPECT_TRUE(channel.SetEncryption(0, nullptr, 0));
  EXPECT_EQ(channel.EncryptionMode(), 0);
}

TEST(CAudioCodecCipher, NoKeyMeansTheDefaultKeySetting) {
  std::vector<std::int16_t> frame(320, 1234);
  CipherPair builtIn, changed;
  ASSERT_TRUE(builtIn.sender.SetEncryption(2, nullptr, 0));
  std::vector<std::uint8_t> key(32, 0x5A);
  ASSERT_TRUE(SetDefaultPayloadKey(key.data(), key.size()));
  ASSERT_TRUE(changed.sender.SetEncryption(2, nullptr, 0));
  ASSERT_TRUE(changed.receiver.SetEncryption(2, key.data(), key.size()));
  // Restored before anything is sent: the changed pair must still work with the 0x5A key, which
  // shows that a channel takes the default key at SetEncryption and not at each frame.
  RestoreBuiltInPayloadKey();
  EXPECT_NE(builtIn.Send(frame).first, changed.Send(frame).first);
  EXPECT_EQ(changed.Send(frame).second, frame);
  EXPECT_FALSE(SetDefaultPayloadKey(key.data(), 16));
}

}  // namespace
}  // namespace orun
