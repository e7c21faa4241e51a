// Portlink's devices share one client build of the configuration tables:
// each device's per-client records at its own client index, the system
// options of whichever device delivered them last.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "client/CClientConfigurationData.h"

namespace orun {
namespace {

// Builds the raw image of an options record, so that a test can compare the whole of it and not
// just named fields. OptionsBytes(0x11, 4) is 0x11 throughout except for a 4 at offset 5.
std::array<std::uint8_t, sizeof(tagClientOptions)> OptionsBytes(std::uint8_t fill, std::uint8_t rings) {
  std::array<std::uint8_t, sizeof(tagClientOptions)> bytes;
  bytes.fill(fill);
  bytes[5] = rings;  // AUTO_ANSWER_RING_COUNT
  return bytes;
}

TEST(DeviceTables, TwoDevicesKeepTheirOwnRecordsAndTheRingCountIsByteFive) {
  CClientConfigurationData tables;
  tagAudioSettings first{}, second{};
  first.codec = 10;
  first.encodeSampleRateHz = 48000;
  second.codec = 4;
  second.encodeSampleRateHz = 8000;
  ASSERT_TRUE(tables.SetAudioSettings(3, &first, sizeof first));
  // 999 is the highest index accepted, the neighbour of the refused 1000 further down.
  ASSERT_TRUE(tables.SetAudioSettings(999, &second, sizeof second));
  const auto firstOptions = OptionsBytes(0x11, 4);
  const auto secondOptions = OptionsBytes(0x22, 0);
  ASSERT_TRUE(tables.SetClientOptions(3, firstOptions.data(), firstOptions.size()));
  ASSERT_TRUE(tables.SetClientOptions(999, secondOptions.data(), secondOptions.size()));

  tagAudioSettings audio{};
  ASSERT_EQ(tables.GetAudioSettingsRecord(3, audio), sizeof audio);
  EXPECT_EQ(std::memcmp(&audio, &first, sizeof audio), 0);
  ASSERT_EQ(tables.GetAudioSettingsRecord(999, audio), sizeof audio);
  EXPECT_EQ(std::memcmp(&audio, &second, sizeof audio), 0);

  // The start value is neither of the two counts, so a getter that returns true without writing is
  // noticed.
  std::uint8_t rings = 0xFF;
  ASSERT_TRUE(tables.GetAutoAnswerRingCount(3, rings));
  EXPECT_EQ(rings, 4);
  ASSERT_TRUE(tables.GetAutoAnswerRingCount(999, rings));
  EXPECT_EQ(rings, 0);
  // 200 is above the range of a signed byte. It has to land in byte 5 and leave the other bytes at
  // 0x22.
  ASSERT_TRUE(tables.SetAutoAnswerRingCount(999, 200));
  tagClientOptions options{};
  (void)tables.GetClientOptionsRecord(999, options);
  auto expected = OptionsBytes(0x22, 200);
  EXPECT_EQ(std::memcmp(&options, expected.data(), expected.size()), 0);
  (void)tables.GetClientOptionsRecord(3, options);
  // Client 3 still has its first record, so the change at 999 stayed at 999.
  EXPECT_EQ(std::memcmp(&options, firstOptions.data(), firstOptions.size()), 0);

  // Per-client records exist only at client indexes 0..999.
  for (const int client : {-1, 1000, 0xFFFF}) {
    SCOPED_TRACE(client);
    EXPECT_FALSE(tables.SetAutoAnswerRingCount(client, 1));
    EXPECT_FALSE(tables.GetAutoAnswerRingCount(client, rings));
    // Pointer and size are the ones accepted above, which leaves the index as the reason for the
    // refusal.
    EXPECT_FALSE(tables.SetAudioSettings(client, &first, sizeof first));
    EXPECT_FALSE(tables.SetClientOptions(client, firstOptions.data(), firstOptions.size()));
  }

  // The label tables are never filled: every lookup finds nothing.
  for (const int label : {10000, 10003, 29999}) {
    tagLabelInfo record{};
    EXPECT_FALSE(tables.GetLabelRecord(label, record)) << label;
    EXPECT_FALSE(tables.IsPartyLineLabel(label)) << label;
  }
}

// Two devices' links deliver different system options at once: a reader
// always sees one device's record whole, never a mix.
TEST(DeviceTables, SystemOptionsAreReplacedWholeByWhicheverDeviceDeliversThem) {
  CClientConfigurationData tables;
  // Neither fill contains the other's byte, so a record put together from both deliveries matches
  // neither pattern.
  std::array<std::uint8_t, sizeof(tagSystemOptions)> fromA, fromB;
  fromA.fill(0xAA);
  fromB.fill(0xBB);
  std::atomic<bool> done{false};
  std::thread deviceA([&] {
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(tables.SetSystemOptions(fromA.data(), fromA.size()));
  });
  std::thread deviceB([&] {
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(tables.SetSystemOptions(fromB.data(), fromB.size()));
    // The second writer alone ends the reading loop; the first may still be delivering then, which
    // is why both are joined afterwards.
    done.store(true, std::memory_order_release);
  });
  int mixed = 0;
  while (!done.load(std::memory_order_acquire)) {
    tagSystemOptions options{};
    (void)tables.GetSystemOptionsRecord(options);
    // A read can come before the first delivery. Such a record matches neither pattern but has a
    // zero address, which neither fill can produce, so it is not counted as mixed.
    if (std::memcmp(&options, fromA.data(), fromA.size()) != 0 &&
        std::memcmp(&options, fromB.data(), fromB.size()) != 0 && options.primaryServerAddress != 0) {
      ++mixed;
    }
  }
  // Both threads use this function's locals by reference, and destroying a thread that was not
  // joined would terminate the program.
  deviceA.join();
  deviceB.join();
  EXPECT_EQ(mixed, 0);
  // Which device delivered last in the race is unknown, so one more delivery settles the record
  // before its address is checked.
  ASSERT_TRUE(tables.SetSystemOptions(fromB.data(), fromB.size()));
  // With four equal bytes the expected address is the same in either byte order.
  EXPECT_EQ(tables.GetPrimaryServerAddress(), 0xBBBBBBBBu);
}

}  // namespace
}  // namespace orun
