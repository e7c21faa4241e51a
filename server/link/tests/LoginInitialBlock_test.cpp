// The block a client receives at login, by its program's version and
// platform: which messages come, in what size, and what they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/base/CBitSet.h"
#include "common/log/CDebugFilter.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "server/link/tests/HandlerOnThisThread.h"

namespace orun {
namespace {

using test::QueuedMessage;
using Platform = SoftwarePlatform;

// How earlier talks come back at login: one 300-bit set, one 2,500-byte set with a bit for each
// label id, or one message with a two-byte label id for each talk.
enum class Restore { Legacy300Bits, Set20000Bits, PerSelector };

// What the block must hold for one program, platform and version. Rows without panelState leave
// the test before the panel checks, so their startMarker, connectionStateBytes, restore and
// gainNibbles are not read.
struct Row {
  const char* name;
  std::uint32_t applicationId;
  std::uint8_t clientType;
  std::uint32_t version;
  bool debugFilter;
  std::size_t optionsBytes;        // 0: the whole used record
  std::size_t systemOptionsBytes;
  bool panelState;                 // label list, selectors, states, restores
  bool startMarker;                // the label list opens with its 0xFFFF marker
  bool userInterfaceSettings;
  // Length of the online-client bit set: 25 bytes hold 200 clients, 125 hold 1,000.
  std::size_t connectionStateBytes;
  bool disableState;
  Restore restore;
  bool gainNibbles;                // gains ride in the selector entries, no gains message
  bool systemList;
};

std::uint32_t V(int a, int b, int c, int d, Platform platform = Platform::WindowsX86) {
  return test::PackedVersion(a, b, c, d, platform);
}

constexpr std::uint32_t kDeskset = kApplicationIdDeskset;
constexpr std::uint32_t kPortlink = kApplicationIdPortlink;
constexpr std::uint8_t kPanel = test::kPanelType;
constexpr std::uint8_t kFourWire = test::kPortlinkType;

const Row kRows[] = {
    // name, program, type, version, filter, options, system, panel, marker, ui, online, disable, restore, nibbles, systems
    {"Portlink 2.2.0.1", kPortlink, kFourWire, V(2, 2, 0, 1), false, 100, 50, false, false, false, 0, false,
     Restore::Legacy300Bits, false, false},
    {"Portlink 2.2.0.2", kPortlink, kFourWire, V(2, 2, 0, 2), false, 100, 200, false, false, false, 0, false,
     Restore::Legacy300Bits, false, false},
    {"Portlink 4.3.3.1", kPortlink, kFourWire, V(4, 3, 3, 1), true, 0, 200, false, false, false, 0, false,
     Restore::PerSelector, false, false},
    {"Deskset 2.3.0.30", kDeskset, kPanel, V(2, 3, 0, 30), false, 100, 200, true, false, false, 25, true,
     Restore::Legacy300Bits, true, false},
    {"Deskset 3.0.0.53", kDeskset, kPanel, V(3, 0, 0, 53), false, 100, 200, true, false, false, 25, false,
     Restore::Legacy300Bits, true, false},
    {"Deskset 3.0.0.79", kDeskset, kPanel, V(3, 0, 0, 79), true, 100, 200, true, true, false, 25, false,
     Restore::Legacy300Bits, true, false},
    {"Windows CE 3.0.0.0", kDeskset, kPanel, V(3, 0, 0, 0, Platform::WindowsCe), false, 100, 200, true, false, false,
     25, false, Restore::Legacy300Bits, true, false},
    {"Windows CE 3.0.0.1", kDeskset, kPanel, V(3, 0, 0, 1, Platform::WindowsCe), false, 100, 200, true, true, false,
     25, false, Restore::Legacy300Bits, true, false},
    {"iOS 3.0.0.5", kDeskset, kPanel, V(3, 0, 0, 5, Platform::Ios), false, 100, 200, true, false, false, 25, false,
     Restore::Legacy300Bits, true, false},
    {"iOS 3.0.0.6", kDeskset, kPanel, V(3, 0, 0, 6, Platform::Ios), false, 100, 200, true, true, false, 25, false,
     Restore::Legacy300Bits, true, false},
    {"Android 3.0.0.1", kDeskset, kPanel, V(3, 0, 0, 1, Platform::Droid), false, 100, 200, true, true, false, 25,
     false, Restore::Legacy300Bits, true, false},
    {"Deskset 4.0.3.0", kDeskset, kPanel, V(4, 0, 3, 0), true, 0, 200, true, true, true, 125, false,
     Restore::Set20000Bits, true, true},
    {"Deskset 4.1.0.0", kDeskset, kPanel, V(4, 1, 0, 0), true, 0, 200, true, true, true, 125, false,
     Restore::PerSelector, true, true},
    {"Deskset 4.2.2.1", kDeskset, kPanel, V(4, 2, 2, 1), true, 0, 200, true, true, true, 125, false,
     Restore::PerSelector, false, true},
};

class LoginInitialBlock : public ::testing::TestWithParam<Row> {};

// One client of every kind the legacy restore set can carry, talked to before
// the login: client 5, party line 0, fixed group 1, and an RTS label it cannot.
struct Talked {
  std::int16_t client = 0, partyLine = 0, group = 0, remote = 0;
  // Both newer restore forms are compared in rising label id order, which need not be the order in
  // which PrepareWorld talked to them.
  std::vector<int> Sorted() const {
    std::vector<int> ids = {client, partyLine, group, remote};
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

Talked PrepareWorld(test::CHandlerOnThisThread& h) {
  CConfigurationData& config = *h.world.configuration;
  Talked talked;
  talked.client = h.world.AddClient(5, kPanel, "desk5");
  talked.partyLine = config.CreateLabelWithId(kSystemLocal, 0, kKindPartyLine, 0, 12000) >= 0 ? 12000 : kNoLabel;
  (void)config.CreateLabelWithId(kSystemLocal, 0, kKindFixedGroup, 0, 12001);
  // Fixed group 0 exists but is not talked to, so the legacy set must have bit 251 for group 1 and
  // leave bit 250 clear.
  talked.group = config.CreateLabelWithId(kSystemLocal, 0, kKindFixedGroup, 1, 12002) >= 0 ? 12002 : kNoLabel;
  talked.remote = h.world.AddRemote(kSystemRts, 4);
  // Gives the online set a member, which the connection state check looks for.
  h.world.Connected(5);
  CSessionTables& tables = *h.world.tables;
  // Talk states are indexed by distance from kFirstLabelId, so label 12000 is entered as 12000 -
  // kFirstLabelId; the 20,000-bit check adds the same base back.
  for (const std::int16_t label : {talked.client, talked.partyLine, talked.group, talked.remote})
    tables.TalkStates().SetLabel(test::CHandlerOnThisThread::kPanel, label - kFirstLabelId);
  // Two selectors, the party line's with a gain of -3.
  h.world.AddSelector(test::CHandlerOnThisThread::kPanel, talked.client, kSelectorTalk);
  // The order of these two calls matters: the test expects the client's selector as entry 0 and
  // the party line's as entry 1, and their labels in the same order.
  h.world.AddSelector(test::CHandlerOnThisThread::kPanel, talked.partyLine, kSelectorTalkListen);
  // The gain is kept apart from the selector entry, whose own gain step stays 0 in the table.
  EXPECT_TRUE(config.SetSelectorVolumeGain(test::CHandlerOnThisThread::kPanel, talked.partyLine, -3));
  return talked;
}

// Keeps the order of sending, which the label list and restore checks depend on. The pointers lead
// into sent, so that vector must outlive them and stay unchanged.
std::vector<const QueuedMessage*> All(const std::vector<QueuedMessage>& sent, MessageId id) {
  std::vector<const QueuedMessage*> found;
  for (const auto& m : sent)
    if (m.id == Id(id)) found.push_back(&m);
  return found;
}

// Returns null when the message is absent and leaves it to the caller whether that is right. A
// duplicate fails the test, but the first one is still returned for the checks that follow.
const QueuedMessage* One(const std::vector<QueuedMessage>& sent, MessageId id) {
  const auto found = All(sent, id);
  EXPECT_LE(found.size(), 1u) << Id(id);
  return found.empty() ? nullptr : found[0];
}

TEST_P(LoginInitialBlock, MessagesAndSizesFollowTheClientsVersionAndPlatform) {
  const Row& row = GetParam();
  test::CHandlerOnThisThread h(row.version, row.applicationId, row.clientType);
  const Talked talked = PrepareWorld(h);
  CConfigurationData& config = *h.world.configuration;
  // The talks, selectors and online client must be in place before this call, because the block is
  // checked against the tables as PrepareWorld left them.
  h.LogInKeepingTheInitialBlock();
  const std::vector<QueuedMessage> sent = h.Sent();
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(sent.front().id, Id(MessageId::CLIENT_LOGIN_ACCEPTED));
  EXPECT_EQ(sent.back().id, Id(MessageId::CLIENT_LOGIN_COMPLETE));

  const QueuedMessage* filter = One(sent, MessageId::CLIENT_DEBUG_FILTER);
  ASSERT_EQ(filter != nullptr, row.debugFilter);
  if (filter) {
    std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
    const std::uint16_t count = DebugFilter().GetFilters(words);
    EXPECT_EQ(filter->parameter, count) << "the parameter counts the words";
    // The size is asserted before the bytes are compared, since memcmp would read past the end of
    // a short payload. The record checks below keep the same order.
    ASSERT_EQ(filter->payload.size(), 4u * count);
    EXPECT_EQ(std::memcmp(filter->payload.data(), words.data(), 4u * count), 0);
  }

  const RecordView audio = config.GetAudioSettingsRecord(test::CHandlerOnThisThread::kPanel);
  const QueuedMessage* audioSent = One(sent, MessageId::CLIENT_AUDIO_SETTINGS);
  ASSERT_NE(audioSent, nullptr);
  ASSERT_EQ(audioSent->payload.size(), audio.size);
  EXPECT_EQ(std::memcmp(audioSent->payload.data(), audio.data, audio.size), 0);

  const RecordView options = config.GetClientOptionsRecord(test::CHandlerOnThisThread::kPanel);
  const QueuedMessage* optionsSent = One(sent, MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS);
  ASSERT_NE(optionsSent, nullptr);
  // The short form is a plain prefix of the same record: 100 in the row compares its first 100
  // bytes, while 0 takes options.size.
  const std::size_t optionsBytes = row.optionsBytes ? row.optionsBytes : options.size;
  ASSERT_EQ(optionsSent->payload.size(), optionsBytes);
  EXPECT_EQ(std::memcmp(optionsSent->payload.data(), options.data, optionsBytes), 0);

  const QueuedMessage* system = One(sent, MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->payload.size(), row.systemOptionsBytes);
  EXPECT_EQ(std::memcmp(system->payload.data(), &config.System().Options(), row.systemOptionsBytes), 0);

  EXPECT_EQ(One(sent, MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS) != nullptr, row.userInterfaceSettings);
  const QueuedMessage* disabled = One(sent, MessageId::CLIENT_DISABLE_STATE_CHANGE);
  ASSERT_EQ(disabled != nullptr, row.disableState);
  if (disabled) {
    EXPECT_EQ(disabled->payload, std::vector<std::uint8_t>(25, 0)) << "200 clients, none disabled";
  }
  EXPECT_EQ(One(sent, MessageId::CONFIGURATION_DATA_SYSTEM_LIST) != nullptr, row.systemList);
  if (!row.panelState) {
    EXPECT_EQ(sent.size(), 5u + (row.debugFilter ? 1 : 0)) << "accepted, filter, audio, options, system, complete";
    return;
  }

  // The label list: an optional marker, then the client's own label and its selectors'.
  const auto labels = All(sent, MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE);
  std::vector<int> parameters;
  for (const QueuedMessage* m : labels) parameters.push_back(m->parameter);
  // The fixed group and the RTS label were talked to but have no selector, so their labels must
  // not appear here. With the marker the full order is 0xFFFF, own label, client 5's label, party
  // line's label.
  std::vector<int> expectedLabels = {config.ResolveLabelId(test::CHandlerOnThisThread::kPanel), talked.client,
                                     talked.partyLine};
  if (row.startMarker) expectedLabels.insert(expectedLabels.begin(), 0xFFFF);
  EXPECT_EQ(parameters, expectedLabels);
  if (row.startMarker) {
    EXPECT_TRUE(labels[0]->payload.empty());
  }

  const QueuedMessage* online = One(sent, MessageId::CLIENT_CONNECTION_STATE_CHANGE);
  ASSERT_NE(online, nullptr);
  ASSERT_EQ(online->payload.size(), row.connectionStateBytes);
  const CBitSet& onlineClients = h.world.tables->OnlineClients();
  // Without a bit known to be set, the comparison below could pass on two sets of zeros.
  EXPECT_TRUE(onlineClients.TestBit(5));
  EXPECT_EQ(std::memcmp(online->payload.data(), onlineClients.Data(), row.connectionStateBytes), 0);

  // Selector gains: in the entries' low nibble for older programs, else a message of their own.
  const QueuedMessage* selectors = One(sent, MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS);
  ASSERT_NE(selectors, nullptr);
  // The exact size shows that only the two assigned selectors travel, with no empty entries after
  // them.
  ASSERT_EQ(selectors->payload.size(), kSelectorHeaderBytes + 2 * kSelectorEntryBytes);
  tagSelectorAssignment entries[2];
  // Copied out instead of cast, because the payload is a byte vector and promises no alignment for
  // the entry type.
  std::memcpy(entries, selectors->payload.data() + kSelectorHeaderBytes, sizeof entries);
  EXPECT_EQ(entries[0].GetRxGainStep(), 0);
  EXPECT_EQ(entries[1].GetRxGainStep(), row.gainNibbles ? -3 : 0);
  const QueuedMessage* gains = One(sent, MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS);
  ASSERT_EQ(gains != nullptr, !row.gainNibbles);
  if (gains) {
    // A two-byte count, then a label id and a gain of two bytes each. Only the party line has a
    // gain, so client 5's selector is not listed and the six bytes are 01 00 E0 2E FD FF: one
    // entry, label 12000, gain -3.
    ASSERT_EQ(gains->payload.size(), 2u + 4u);
    EXPECT_EQ(GetLe16(gains->payload.data()), 1);
    EXPECT_EQ(static_cast<std::int16_t>(GetLe16(gains->payload.data() + 2)), talked.partyLine);
    EXPECT_EQ(static_cast<std::int16_t>(GetLe16(gains->payload.data() + 4)), -3);
  }
  EXPECT_EQ(h.world.Selectors(test::CHandlerOnThisThread::kPanel).entries[1].GetRxGainStep(), 0)
      << "only the copy sent carries the nibble";

  // The talks to restore.
  const auto states = All(sent, MessageId::CLIENT_RESTORE_TALK_STATE);
  const auto perSelector = All(sent, MessageId::CLIENT_RESTORE_TALK_SELECTOR);
  switch (row.restore) {
    case Restore::Legacy300Bits: {
      ASSERT_EQ(states.size(), 1u);
      ASSERT_TRUE(perSelector.empty());
      EXPECT_EQ(states[0]->parameter, 0);
      CBitSet expected(300);
      expected.SetBit(5);
      expected.SetBit(200);  // party line 0
      expected.SetBit(251);  // fixed group 1; the RTS label has no place
      ASSERT_EQ(states[0]->payload.size(), expected.GetByteCount());
      EXPECT_EQ(std::memcmp(states[0]->payload.data(), expected.Data(), expected.GetByteCount()), 0);
      break;
    }
    case Restore::Set20000Bits: {
      ASSERT_EQ(states.size(), 1u);
      ASSERT_TRUE(perSelector.empty());
      // Here the parameter is the client's own number, where the 300-bit form sends 0.
      EXPECT_EQ(states[0]->parameter, test::CHandlerOnThisThread::kPanel);
      ASSERT_EQ(states[0]->payload.size(), 2500u);
      std::vector<int> bits;
      // Bits count from the lowest in each byte: bit 10 is byte 1, mask 0x04. The set is indexed
      // by label id, so the RTS label has a place here too.
      for (int bit = 0; bit < 20000; ++bit)
        if (states[0]->payload[bit / 8] & (1 << (bit % 8))) bits.push_back(bit + kFirstLabelId);
      EXPECT_EQ(bits, talked.Sorted());
      break;
    }
    case Restore::PerSelector: {
      ASSERT_TRUE(states.empty());
      std::vector<int> restored;
      for (const QueuedMessage* m : perSelector) {
        ASSERT_EQ(m->payload.size(), 2u);
        restored.push_back(GetLe16(m->payload.data()));
      }
      // The list is not sorted first, so the messages themselves must come in rising label id
      // order. The group and the RTS label are restored although no selector holds them.
      EXPECT_EQ(restored, talked.Sorted());
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, LoginInitialBlock, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
}  // namespace orun
