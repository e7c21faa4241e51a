/*
 * Tests the list of gain steps per label that each client's record holds, through single changes,
 * clearing and whole lists received as bytes. The helpers look straight into the record and
 * collect the change reports, so a test can check the stored contents and the notification
 * separately. Reports stay until they are taken, which is why some tests call Reported just to
 * discard those left by their preparation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "server/config/tests/EditingFixture.h"

namespace orun {
namespace {

class SelectorVolumeGainsTest : public test::CEditingTest {
 protected:
  const tagSelectorVolumeGains& Gains(int client) { return *m_config.GetSelectorVolumeGainsRecord(client); }
  // Whether the last operation reported a change of the client's list; clears the report.
  bool Reported(int client) {
    // The client flag, the change for this client and the summary change must be set together or
    // not at all. All three are taken before they are compared, so a mismatch leaves nothing
    // behind for the next call.
    const bool flag = m_config.ClientFlags().TestAndClear(ClientFlag::SelectorVolume, client);
    const bool member = Took(ChangeItem::SelectorVolumeGains, client);
    const bool summary = Took(ChangeItem::SomeSelectorVolumeGains, -1);
    EXPECT_EQ(flag, member);
    EXPECT_EQ(member, summary);
    return flag;
  }
  // Reads only the first count entries; what lies behind them is not part of the list.
  std::vector<std::pair<int, int>> Entries(int client) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < Gains(client).count; ++i) out.emplace_back(Gains(client).entries[i].labelId, Gains(client).entries[i].gainStep);
    return out;
  }
};

TEST_F(SelectorVolumeGainsTest, SetReplacesRemovesAndAppendsInInsertionOrder) {
  using E = std::vector<std::pair<int, int>>;
  ASSERT_TRUE(m_config.SetSelectorVolumeGain(4, 10001, 3));
  ASSERT_TRUE(m_config.SetSelectorVolumeGain(4, 10002, -2));
  ASSERT_TRUE(m_config.SetSelectorVolumeGain(4, 10003, 5));
  EXPECT_TRUE(Reported(4));
  EXPECT_EQ(Entries(4), (E{{10001, 3}, {10002, -2}, {10003, 5}}));

  ASSERT_TRUE(m_config.SetSelectorVolumeGain(4, 10002, 7));
  EXPECT_TRUE(Reported(4));
  EXPECT_EQ(Entries(4), (E{{10001, 3}, {10002, 7}, {10003, 5}}));

  ASSERT_TRUE(m_config.SetSelectorVolumeGain(4, 10001, 0));  // removing the first moves the last up
  EXPECT_TRUE(Reported(4));
  EXPECT_EQ(Entries(4), (E{{10003, 5}, {10002, 7}}));
  // The start value 99 shows that the call really writes its result: a label without an entry is
  // no error and yields gain 0.
  std::int16_t gain = 99;
  ASSERT_TRUE(m_config.GetSelectorVolumeGain(4, 10001, gain));
  EXPECT_EQ(gain, 0);
  ASSERT_TRUE(m_config.GetSelectorVolumeGain(4, 10002, gain));
  EXPECT_EQ(gain, 7);

  // Gain 0 means removal, so setting it for a label that is not listed succeeds without changing
  // or reporting anything.
  ASSERT_TRUE(m_config.SetSelectorVolumeGain(4, 10009, 0));
  EXPECT_FALSE(Reported(4)) << "nothing to remove, nothing reported";
  EXPECT_EQ(Tracker().SaveSchedule().SaveDeadlineMs(), 11000u);
}

TEST_F(SelectorVolumeGainsTest, AFullListDropsTheTwentyFirstLabelButStillReports) {
  // Uses labels from 10000 upwards, one for each place, so 10100 below is a new label and cannot
  // replace an existing entry.
  for (int i = 0; i < kMaxSelectorVolumeGains; ++i) ASSERT_TRUE(m_config.SetSelectorVolumeGain(2, 10000 + i, 1));
  (void)Reported(2);
  const tagSelectorVolumeGains before = Gains(2);
  // The call returns true although the gain is not stored. Callers cannot tell from the result or
  // the report that the list was full.
  ASSERT_TRUE(m_config.SetSelectorVolumeGain(2, 10100, 4));
  EXPECT_EQ(std::memcmp(&before, &Gains(2), sizeof before), 0);
  EXPECT_TRUE(Reported(2));
}

TEST_F(SelectorVolumeGainsTest, ClearAndListReportOnlyWhatExists) {
  const void* record = nullptr;
  std::size_t size = 99;
  EXPECT_FALSE(m_config.GetSelectorVolumeGainList(6, record, size));
  // The size is written even when the call returns false: an empty list is just its 2-byte count.
  EXPECT_EQ(size, 2u);
  m_config.ClearSelectorVolumeGains(6);
  EXPECT_FALSE(Reported(6)) << "clearing an empty list reports nothing";

  ASSERT_TRUE(m_config.SetSelectorVolumeGain(6, 10001, 2));
  ASSERT_TRUE(m_config.SetSelectorVolumeGain(6, 10002, 2));
  (void)Reported(6);
  EXPECT_TRUE(m_config.GetSelectorVolumeGainList(6, record, size));
  // Two count bytes and two entries of 4 bytes each give 2 + 2 * 4 = 10.
  EXPECT_EQ(size, 10u);
  // The pointer leads into the live record, not to a copy, so later changes to this client's list
  // show through it.
  EXPECT_EQ(record, &Gains(6));
  m_config.ClearSelectorVolumeGains(6);
  EXPECT_TRUE(Reported(6));
  EXPECT_EQ(Gains(6).count, 0);
  // Clearing also resets the entries themselves, to label -1 and gain 0, and not only the count.
  EXPECT_EQ(Gains(6).entries[1].labelId, -1);
  EXPECT_EQ(Gains(6).entries[1].gainStep, 0);
}

TEST_F(SelectorVolumeGainsTest, BadClientsAndLabelsChangeNothing) {
  std::int16_t gain = 0;
  const void* record = nullptr;
  std::size_t size = 0;
  for (int client : {-1, -2, kMaxClients, 40000}) {
    EXPECT_FALSE(m_config.SetSelectorVolumeGain(client, 10001, 1));
    EXPECT_FALSE(m_config.GetSelectorVolumeGain(client, 10001, gain));
    EXPECT_FALSE(m_config.GetSelectorVolumeGainList(client, record, size));
    // The bytes passed here are a valid empty list, so the client number is the only reason for a
    // refusal.
    EXPECT_FALSE(m_config.SetSelectorVolumeGainList(client, &Gains(0), 2));
  }
  for (int label : {-1, 9999, 30000, 70000}) EXPECT_FALSE(m_config.SetSelectorVolumeGain(0, label, 1));
  EXPECT_EQ(Gains(0).count, 0);
}

// Received lists: the count must fit the record and the bytes received.
TEST_F(SelectorVolumeGainsTest, ReceivedListsAreCheckedAgainstTheirCountAndTheRecord) {
  struct Case {
    const char* name;
    std::int16_t count;
    std::size_t length;
    bool accepted;
  };
  // A list needs 2 + 4 * count bytes and may have at most 82. Count 3 needs 14, so 10 bytes are
  // refused; count 1 needs 6, so 10 are accepted with 4 left over.
  const Case cases[] = {
      {"empty list", 0, 2, true},          {"two entries", 2, 10, true},       {"full list", 20, 82, true},
      {"no count", 0, 0, false},           {"half a count", 0, 1, false},      {"longer than the record", 20, 83, false},
      {"count above 20", 21, 82, false},   {"negative count", -1, 82, false},  {"entries missing", 3, 10, false},
      {"extra bytes kept", 1, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t bytes[100] = {};
    std::memcpy(bytes, &c.count, sizeof c.count);
    // All 20 entries are written whatever the count says, so rows differ only in count and length.
    // The buffer is larger than the longest length, 83.
    for (int i = 0; i < 20; ++i) {
      const tagSelectorVolumeGain entry{static_cast<std::int16_t>(10000 + i), 1};
      std::memcpy(bytes + 2 + 4 * i, &entry, sizeof entry);
    }
    const tagSelectorVolumeGains before = Gains(1);
    EXPECT_EQ(m_config.SetSelectorVolumeGainList(1, bytes, c.length), c.accepted);
    // An accepted list is reported even when it is empty, unlike clearing a list that has nothing
    // in it.
    EXPECT_EQ(Reported(1), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(Gains(1).count, c.count);
    } else {
      EXPECT_EQ(std::memcmp(&before, &Gains(1), sizeof before), 0);
    }
  }
}

TEST_F(SelectorVolumeGainsTest, RandomReceivedListsNeverLeaveTheRecordOrBreakTheCount) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "SEED=" << seed);
  std::mt19937 random(seed);
  std::uint8_t bytes[120];
  for (int round = 0; round < 2000; ++round) {
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    if (round % 2) bytes[1] = 0;  // plausible counts half of the time
    // Lengths run from 0 to 119, past the 82 bytes of a full list, and stay inside the buffer.
    const std::size_t length = random() % sizeof bytes;
    (void)m_config.SetSelectorVolumeGainList(7, bytes, length);
    // Refused lists are expected in most rounds; what counts is that the record stays valid after
    // either outcome. The single change that follows uses labels 10000 to 10039 and gains 0 to 2,
    // so it can add, replace or remove on top of whatever was received.
    ASSERT_GE(Gains(7).count, 0);
    ASSERT_LE(Gains(7).count, kMaxSelectorVolumeGains);
    // Every later operation stays inside the record.
    (void)m_config.SetSelectorVolumeGain(7, 10000 + static_cast<int>(random() % 40), static_cast<std::int16_t>(random() % 3));
    ASSERT_LE(Gains(7).count, kMaxSelectorVolumeGains);
  }
}

}  // namespace
}  // namespace orun
