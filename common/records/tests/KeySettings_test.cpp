/*
 * Checks how stored settings replace the two process-wide default keys, one for audio payloads and
 * one for domain logins. A map takes the registry's place; after loading from it the tests compare
 * the key getters, and two of them also compare enciphered output, which would expose a key that
 * is stored but not used. The fixture puts the built-in keys back afterwards, so the tests do not
 * depend on their order.
 */
#include "common/records/KeySettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/PayloadKeySetting.h"
#include "common/records/DomainLoginKey.h"

namespace orun {
namespace {

const std::string kPayloadText = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string kDomainText = "F0E1D2C3B4A5968778695A4B3C2D1E0F";

class KeySettings : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, because gtest still destroys the fixture.
  ~KeySettings() override {
    RestoreBuiltInPayloadKey();
    RestoreBuiltInDomainLoginKeyTable();
  }
  bool Load(std::string& error) {
    return LoadKeySettings(
        [&](std::string_view name) -> std::optional<RegistryValue> {
          // A name absent from the map comes back as nullopt, which the loader treats as a setting
          // not made rather than an error.
          const auto it = stored.find(std::string(name));
          if (it == stored.end()) return std::nullopt;
          return it->second;
        },
        error);
  }
  std::map<std::string, RegistryValue> stored;
};

// What a stream with the given key (none: the setting) sends for one PCM frame.
std::vector<std::uint8_t> Enciphered(const std::uint8_t* key) {
  CAudioCodec channel(kAudioCodecPcm20Ms);
  EXPECT_TRUE(channel.SetCodecAudioFormat(1, 2, 16000));
  EXPECT_TRUE(channel.SetNativeAudioFormat(1, 2, 16000));
  EXPECT_TRUE(channel.InitializeEncoder());
  EXPECT_TRUE(channel.SetEncryption(2, key, key ? kPayloadKeyBytes : 0));
  // 320 samples are 20 ms at 16000 Hz. The frame is the same on every call, so a difference
  // between two outputs points to the key.
  const std::vector<std::int16_t> frame(320, 1234);
  std::vector<std::uint8_t> out(CAudioCodec::kMaxPayloadBytes);
  // Goes in as the room available and comes back as the bytes written.
  std::size_t length = out.size();
  channel.Encode(frame.data(), frame.size(), out.data(), length);
  out.resize(length);
  return out;
}

TEST_F(KeySettings, MissingSettingsKeepOrRestoreTheBuiltInKeys) {
  const PayloadKey other{1, 2, 3};
  // Starts from a foreign key so that the load has to restore the built-in one, not merely leave
  // it alone.
  ASSERT_TRUE(SetDefaultPayloadKey(other.data(), other.size()));
  std::string error;
  ASSERT_TRUE(Load(error)) << error;
  EXPECT_EQ(DefaultPayloadKey(), BuiltInPayloadKey());
  EXPECT_EQ(CurrentDomainLoginKeyTable(), BuiltInDomainLoginKeyTable());
  EXPECT_EQ(Enciphered(nullptr), Enciphered(BuiltInPayloadKey().data()));
}

TEST_F(KeySettings, SetKeysChangeWhatStreamsAndDomainLoginsEncipher) {
  std::uint8_t name[40] = {'o', 0, 'p', 0};
  std::uint8_t builtIn[40];
  // The reference is taken under the built-in table; the name and 5000 are repeated below so that
  // only the table differs.
  ASSERT_TRUE(TransformDomainPassword(name, sizeof name, 5000, builtIn));
  const std::vector<std::uint8_t> builtInAudio = Enciphered(nullptr);

  stored[std::string(kAudioPayloadKeySetting)] = RegistryValue::String(kPayloadText);
  stored[std::string(kDomainLoginKeyTableSetting)] = RegistryValue::String(kDomainText);
  std::string error;
  ASSERT_TRUE(Load(error)) << error;
  PayloadKey payload{};
  // Bytes 0 to 31 in order are what the 64 digits of kPayloadText spell.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(DefaultPayloadKey(), payload);
  EXPECT_EQ(CurrentDomainLoginKeyTable(), (DomainLoginKeyTable{0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78,
                                                               0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F}));
  // A stream given no key of its own now enciphers under the setting.
  EXPECT_NE(Enciphered(nullptr), builtInAudio);
  EXPECT_EQ(Enciphered(nullptr), Enciphered(payload.data()));
  std::uint8_t set[40];
  ASSERT_TRUE(TransformDomainPassword(name, sizeof name, 5000, set));
  EXPECT_NE(std::memcmp(set, builtIn, sizeof set), 0);

  // Removing the settings again brings the built-in keys back.
  stored.clear();
  ASSERT_TRUE(Load(error)) << error;
  EXPECT_EQ(Enciphered(nullptr), builtInAudio);
}

TEST_F(KeySettings, AMalformedSettingIsNamedAndNeitherKeyChanges) {
  // Each case breaks one setting by length, by digit or by stored type. The third text has the
  // full 32 characters, so it passes the length check and fails on its first character; the
  // message gives the position without repeating the text.
  const struct {
    std::string_view name;
    RegistryValue value;
    std::string error;
  } cases[] = {
      {kAudioPayloadKeySetting, RegistryValue::String(kPayloadText.substr(0, 32)),
       "The setting AudioPayloadKey cannot be used: it holds 32 characters, not the 64 hexadecimal digits of a 32-byte "
       "key"},
      {kDomainLoginKeyTableSetting, RegistryValue::String(kPayloadText),
       "The setting DomainLoginKeyTable cannot be used: it holds 64 characters, not the 32 hexadecimal digits of a "
       "16-byte key"},
      {kDomainLoginKeyTableSetting, RegistryValue::String("s3cr3t-passphrase-s3cr3t-passph!"),
       "The setting DomainLoginKeyTable cannot be used: its character 1 is not a hexadecimal digit"},
      {kAudioPayloadKeySetting, RegistryValue::String(""),
       "The setting AudioPayloadKey cannot be used: it holds 0 characters, not the 64 hexadecimal digits of a 32-byte "
       "key"},
      // A key written as the registry's bytes or a number is not read as something else.
      {kAudioPayloadKeySetting, RegistryValue::Binary(std::string(32, 'k')),
       "The setting AudioPayloadKey cannot be used: it is not stored as text"},
      {kDomainLoginKeyTableSetting, RegistryValue::Dword(1),
       "The setting DomainLoginKeyTable cannot be used: it is not stored as text"},
  };
  // Keys in force before: a failed load leaves them as they were.
  const PayloadKey payload{9, 9, 9};
  const DomainLoginKeyTable domain{7, 7, 7};
  ASSERT_TRUE(SetDefaultPayloadKey(payload.data(), payload.size()));
  ASSERT_TRUE(SetDomainLoginKeyTable(domain.data(), domain.size()));
  for (const auto& c : cases) {
    stored.clear();
    // Both settings start out valid and one is then overwritten, so a loader that applied the good
    // key before finding the bad one would change a key and fail below.
    stored[std::string(kAudioPayloadKeySetting)] = RegistryValue::String(kPayloadText);
    stored[std::string(kDomainLoginKeyTableSetting)] = RegistryValue::String(kDomainText);
    stored[std::string(c.name)] = c.value;
    std::string error;
    EXPECT_FALSE(Load(error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(DefaultPayloadKey(), payload);
    EXPECT_EQ(CurrentDomainLoginKeyTable(), domain);
  }
}

}  // namespace
}  // namespace orun
