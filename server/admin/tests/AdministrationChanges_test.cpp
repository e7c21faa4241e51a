// Change requests of a logged-in console and what follows them, driven on
// this thread against a world of sessions: system options forwarded and the
// restarts they ask for, party-line memberships, label updates and deletes,
// statistics, listen sets and the debug filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "common/log/CDebugFilter.h"
#include "common/records/SystemRecords.h"
#include "platform/Clock.h"
#include "server/admin/tests/AdministeredWorld.h"
#include "server/services/IApplicationControl.h"
#include "server/sip/ProcessSipService.h"
#include "server/failover/CFailoverState.h"
#include "server/channel/CClientStatistics.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::QueuedMessage;
using namespace test::administered;

constexpr int kOldPanel = 6, kPortlink = 7, kRadio = 8;
constexpr std::uint8_t kPortlinkType = 60;

// The administered world with the process pointing at its sessions, a
// console logged in as master, and three more clients: a panel older than
// 2.2.0-2, a Portlink device and a second one.
class AdministrationChanges : public ::testing::Test {
 protected:
  AdministrationChanges() : scope(world.environment), console(*world.configuration) {
    world.AddLoginClient(kOldPanel, test::kPanelType, "old", "pw");
    world.AddLoginClient(kPortlink, kPortlinkType, "port", "pw");
    world.AddLoginClient(kRadio, kPortlinkType, "radio", "pw");
    console.LogIn("admin", "masterpw");
    const std::uint32_t everything = 0xFFFFFFFFu;  // every trace reaches the capture
    DebugFilter().SetFilters(1, &everything, false);
  }
  ~AdministrationChanges() override { DebugFilter().SetFilters(0, nullptr, false); }
  CConfigurationData& Config() { return *world.configuration; }
  std::vector<QueuedMessage> Drain(int client) { return test::DrainQueue(world.sessions.Find(client)->Queue()); }
  void Online(int client, std::uint32_t packedVersion) {
    world.Connected(client).Version().SetPackedBitFields(packedVersion);
    world.tables->SetOnline(client, true);
  }
  // The selector entries of a client that show a label, as (type) values.
  std::vector<int> EntriesFor(int client, std::int16_t label) {
    std::vector<int> types;
    const tagSelectorAssignments& block = world.Selectors(client);
    for (int i = 0; i < block.selectorCount; ++i)
      if (block.entries[i].labelId == label) types.push_back(block.entries[i].type);
    return types;
  }
  void SendMembers(std::int16_t partyLine, const std::vector<std::pair<int, int>>& members) {
    std::vector<std::uint8_t> list(4 + 10 * members.size(), 0);
    const auto count = static_cast<std::uint16_t>(members.size());
    std::memcpy(list.data(), &partyLine, 2);
    std::memcpy(list.data() + 2, &count, 2);
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto client = static_cast<std::uint16_t>(members[i].first);
      std::memcpy(list.data() + 4 + 10 * i, &client, 2);
      list[4 + 10 * i + 2] = static_cast<std::uint8_t>(members[i].second);
    }
    console.Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, static_cast<std::uint16_t>(partyLine), list.data(),
                 list.size());
  }
  // The replies to one request; pushes of the test's own store changes are left out.
  std::vector<QueuedMessage> Request(MessageId id, std::uint16_t parameter, const void* payload = nullptr,
                                     std::size_t bytes = 0) {
    console.Send(id, parameter, payload, bytes);
    std::vector<QueuedMessage> replies = console.Run();
    std::erase_if(replies, [](const QueuedMessage& m) {
      return m.id == Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE);
    });
    return replies;
  }

  CAdministeredWorld world;
  test::CProcessWorldScope scope;
  test::CDrivenConsole console;
};

TEST_F(AdministrationChanges, SystemOptionsGoToOnlinePanelsAndPortlinksAndAskForTheirRestarts) {
  Online(kDesk, test::PackedVersion(4, 3, 0, 0));
  Online(kOldPanel, test::PackedVersion(2, 2, 0, 1));
  Online(kPortlink, test::PackedVersion(4, 3, 0, 0));
  Online(kSip, test::PackedVersion(4, 3, 0, 0));
  for (int client : {kDesk, kOldPanel, kPortlink, kSip}) (void)Drain(client);
  struct Case {
    const char* what;
    std::function<void(tagSystemOptions&)> change;
    int serverRestarts;
    int sipRestarts;
  };
  const Case cases[] = {
      {"a colour", [](tagSystemOptions& o) { o.voiceActivityTextColor ^= 1; }, 0, 0},
      {"the data port", [](tagSystemOptions& o) { o.primaryServerDataPort += 7; }, 1, 0},
      {"the audio port", [](tagSystemOptions& o) { ++o.primaryServerAudioPort; }, 1, 0},
      {"the mix rate", [](tagSystemOptions& o) { o.audioMixSampleRateHz = o.audioMixSampleRateHz == 48000 ? 32000 : 48000; }, 1, 0},
      {"the primary address", [](tagSystemOptions& o) { o.primaryServerAddress ^= 0x01000000; }, 1, 0},
      {"the SIP port", [](tagSystemOptions& o) { ++o.primaryServerSipPort; }, 0, 1},
      {"the SIP domain", [](tagSystemOptions& o) { o.sipDomainName[0] = o.sipDomainName[0] == 'a' ? 'b' : 'a'; }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int serverBefore = StandInApplicationControl().RestartRequests();
    const int sipBefore = StandInSipService().RestartRequests();
    tagSystemOptions options = Config().System().Options();
    c.change(options);
    console.Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &options, sizeof options);
    EXPECT_EQ(std::memcmp(&Config().System().Options(), &options, sizeof options), 0);
    EXPECT_EQ(StandInApplicationControl().RestartRequests() - serverBefore, c.serverRestarts);
    if (c.serverRestarts > 0) {
      EXPECT_EQ(StandInApplicationControl().LastPauseMs(), 1000);
    }
    EXPECT_EQ(StandInSipService().RestartRequests() - sipBefore, c.sipRestarts);
    const std::pair<int, std::size_t> sizes[] = {{kDesk, 400}, {kOldPanel, 50}, {kPortlink, 400}, {kSip, 0}};
    for (const auto& [client, bytes] : sizes) {
      const std::vector<QueuedMessage> sent = Drain(client);
      ASSERT_EQ(sent.size(), bytes == 0 ? 0u : 1u) << client;
      if (bytes == 0) continue;
      EXPECT_EQ(sent[0].id, Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS));
      EXPECT_EQ(sent[0].payload.size(), bytes);
    }
    // The console is not sent back what it sent.
    EXPECT_TRUE(console.Run().empty());
  }
}

TEST_F(AdministrationChanges, AFailbackChangeRestartsTheTimerOfAnActiveSecondaryOnly) {
  struct Case {
    FailoverRole role;
    FailoverState local;
    bool restarted;
  };
  const Case cases[] = {{FailoverRole::Secondary, FailoverState::Active, true},
                        {FailoverRole::Secondary, FailoverState::Standby, false},
                        {FailoverRole::Primary, FailoverState::Active, false}};
  for (const Case& c : cases) {
    CFailoverState state(c.role, {}, nullptr);
    state.StoreLocal(c.local);
    PublishFailoverState(&state);
    tagSystemOptions options = Config().System().Options();
    options.failoverAutomaticFailbackType = kFailbackRelative;
    options.failoverAutomaticFailbackHours = static_cast<std::uint16_t>(options.failoverAutomaticFailbackHours + 1);
    console.Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &options, sizeof options);
    PublishFailoverState(nullptr);
    EXPECT_EQ(state.TakeFailbackRestart(), c.restarted);
    if (c.restarted) {
      const std::uint16_t hours = options.failoverAutomaticFailbackHours;  // a packed field: no reference to it
      EXPECT_EQ(state.Settings().failback.hours, hours);
    }
  }
}

TEST_F(AdministrationChanges, PartyLineMemberships) {
  const std::int16_t first = world.AddPartyLine(), second = world.AddPartyLine();
  ASSERT_TRUE(Config().SetSelectorTextColors(second, 0xFF112233u, 0xFF445566u));
  world.AddSelector(kPortlink, first, kSelectorTalk);
  world.AddSelector(kDesk, first, kSelectorTalk);  // a panel: never listed
  ASSERT_TRUE(Config().SetLabelFlagB(kRadio, kAllowMemberAssignmentToMultiplePartyLines, true));

  // The request lists the Portlink device only.
  std::vector<QueuedMessage> reply = Request(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, first);
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].id, Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE));
  ASSERT_EQ(reply[0].payload.size(), 14u);
  EXPECT_EQ(reply[0].payload[4], kPortlink);
  EXPECT_EQ(reply[0].payload[6], kSelectorTalk);

  // A repeated list changes nothing.
  const int selectors = world.Selectors(kPortlink).selectorCount;
  SendMembers(first, {{kPortlink, kSelectorTalk}});
  EXPECT_EQ(world.Selectors(kPortlink).selectorCount, selectors);

  // Talk to listen: the old entry goes, one of type 2 comes.
  SendMembers(first, {{kPortlink, kSelectorListen}});
  EXPECT_EQ(EntriesFor(kPortlink, first), std::vector<int>{kSelectorListen});

  // A member kept to one party line leaves the first and takes the second's colours.
  SendMembers(second, {{kPortlink, kSelectorTalkListen}});
  EXPECT_TRUE(EntriesFor(kPortlink, first).empty());
  EXPECT_EQ(EntriesFor(kPortlink, second), std::vector<int>{kSelectorTalkListen});
  std::uint32_t foreground = 0, background = 0;
  ASSERT_TRUE(Config().GetSelectorTextColors(kPortlink, foreground, background));
  EXPECT_EQ(foreground, 0xFF112233u);
  EXPECT_EQ(background, 0xFF445566u);

  // Updates without a request for their party line, twice: one entry.
  test::CDrivenConsole other(Config());
  other.LogIn("admin", "masterpw");
  for (int round = 0; round < 2; ++round) {
    other.Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, 0, nullptr, 0);  // malformed: refused
    std::vector<std::uint8_t> list(14, 0);
    std::memcpy(list.data(), &first, 2);
    list[2] = 1;
    list[4] = kRadio;
    list[6] = kSelectorTalk;
    other.Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, static_cast<std::uint16_t>(first), list.data(),
               list.size());
  }
  EXPECT_EQ(EntriesFor(kRadio, first), std::vector<int>{kSelectorTalk});
}

TEST_F(AdministrationChanges, ALabelUpdateGivesANewClientItsAudioBuffers) {
  constexpr int kNew = 20;
  tagLabelInfo label = *Config().GetLabelRecord(world.labels[kDesk]);
  label.labelId = Config().AllocateLabel(kSystemLocal, 0, kKindClient, kNew);
  label.labelIndex = kNew;
  CClientSession& session = world.Session(kNew);
  ASSERT_FALSE(session.Audio().BuffersAllocated());
  test::CTraceCapture trace;
  console.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, static_cast<std::uint16_t>(label.labelId), &label, sizeof label);
  EXPECT_TRUE(session.Audio().BuffersAllocated());
  EXPECT_EQ(trace.Count("Processing ADMIN_CLIENT_INFO_UPDATE for"), 1);
  EXPECT_TRUE(console.Run().empty());  // its own change is not pushed back
}

TEST_F(AdministrationChanges, ADeletedLabelEndsItsClientFirst) {
  const std::int16_t partyLine = world.AddPartyLine();
  world.AddSelector(kPortlink, partyLine, kSelectorTalk);
  world.AddSelector(kDesk, world.labels[kSip], kSelectorListen);

  // A SIP client is removed through the SIP server.
  const int removed = StandInSipService().RemovedClients();
  console.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(world.labels[kSip]), nullptr, 0);
  EXPECT_EQ(StandInSipService().RemovedClients(), removed + 1);
  EXPECT_EQ(StandInSipService().LastRemovedClient(), kSip);
  EXPECT_EQ(Config().GetLabelRecord(world.labels[kSip]), nullptr);
  EXPECT_TRUE(EntriesFor(kDesk, world.labels[kSip]).empty());

  // A connected client that never ends: nothing waits for it on the
  // console's link; its label is disabled and left to its logout.
  world.Session(kDesk).LoginCount().store(1);
  test::CTraceCapture trace;
  console.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(world.labels[kDesk]), nullptr, 0);
  EXPECT_EQ(trace.Count("Failed to terminate Client"), 0);
  bool disabled = false;
  EXPECT_TRUE(Config().GetLabelDisabled(world.labels[kDesk], disabled));
  EXPECT_TRUE(disabled);
  EXPECT_EQ(world.Session(kDesk).LabelDeletionAtLogout(), world.labels[kDesk]);
  world.Session(kDesk).LoginCount().store(0);
  world.Session(kDesk).LabelDeletionAtLogout() = -1;

  // A party line leaves every selector that showed it.
  console.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(partyLine), nullptr, 0);
  EXPECT_TRUE(EntriesFor(kPortlink, partyLine).empty());
  EXPECT_FALSE(console.handler->IsCloseRequested());
}

TEST_F(AdministrationChanges, StatisticsListenSetsAndTheDebugFilter) {
  // Statistics: the used clients' records behind a 12-byte head.
  const std::vector<QueuedMessage> statistics = Request(MessageId::ADMIN_CLIENT_STATISTICS_REQUEST, 0, "\0", 2);
  ASSERT_EQ(statistics.size(), 1u);
  EXPECT_EQ(statistics[0].payload.size(), (kRadio + 1) * 80u + 12u);
  EXPECT_EQ(statistics[0].payload[0], kRadio + 1);
  const std::uint16_t all = 0xFFFF;
  console.Send(MessageId::ADMIN_CLIENT_STATISTICS_RESET, 0, &all, 2);
  const std::vector<QueuedMessage> registrations = Request(MessageId::ADMIN_SIP_REGISTRATIONS_REQUEST, 0, "\0", 2);
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].payload, std::vector<std::uint8_t>(4, 0));

  // Listen sets: an update read back, and the client flagged for a new mix.
  std::uint8_t blocked[125] = {};
  blocked[0] = 0x06;  // clients 1 and 2
  blocked[124] = 0x80;  // client 999
  (void)Config().ClientFlags().TestAndClear(ClientFlag::ListenSets, kPortlink);
  console.Send(MessageId::ADMIN_BLOCKED_LISTEN_UPDATE, kPortlink, blocked, sizeof blocked);
  EXPECT_TRUE(Config().ClientFlags().TestAndClear(ClientFlag::ListenSets, kPortlink));
  std::vector<QueuedMessage> reply = Request(MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST, kPortlink);
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].parameter, kPortlink);
  EXPECT_EQ(reply[0].payload, std::vector<std::uint8_t>(blocked, blocked + 125));
  reply = Request(MessageId::ADMIN_FORCED_LISTEN_REQUEST, kPortlink);
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].payload, std::vector<std::uint8_t>(125, 0));
  const std::uint8_t shorter[1] = {0x01};  // the rest of the set cleared
  console.Send(MessageId::ADMIN_BLOCKED_LISTEN_UPDATE, kPortlink, shorter, 1);
  EXPECT_TRUE(Config().Memberships().Listen(ListenSet::Blocked, kPortlink)->TestBit(0));
  EXPECT_FALSE(Config().Memberships().Listen(ListenSet::Blocked, kPortlink)->TestBit(999));

  // The debug filter: stored, passed on to the clients and, from an ACTIVE
  // server with a STANDBY partner, to the partner.
  test::CTempFolder folder;
  DebugFilter().SetFilePath(folder.Path(), "DebugFilter.bin");
  CFailoverState state(FailoverRole::Primary, {}, nullptr);
  state.StoreLocal(FailoverState::Active);
  state.SetRemote(FailoverState::Standby, 0);
  PublishFailoverState(&state);
  FilterChangedFlag().store(false);
  const std::uint32_t words[2] = {0x11, 0x22};
  console.Send(MessageId::ADMIN_DEBUG_FILTER_UPDATE, 2, words, sizeof words);
  PublishFailoverState(nullptr);
  std::array<std::uint32_t, CDebugFilter::kMaxWords> stored{};
  EXPECT_EQ(DebugFilter().GetFilters(stored), 2);
  EXPECT_EQ(stored[1], 0x22u);
  EXPECT_TRUE(FilterChangedFlag().exchange(false));
  EXPECT_TRUE(state.TakeFilterPush());
  DebugFilter().SetFilters(0, nullptr, false);
}

}  // namespace
}  // namespace orun
