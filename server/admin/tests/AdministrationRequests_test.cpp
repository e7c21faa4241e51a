// Requests of a logged-in console, driven directly on this thread: replies
// as a table, the privilege rules checked by a later read, and malformed
// requests (a table, then a bounded random loop) that change nothing and
// leave the session serving.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"
#include "server/admin/tests/DrivenConsole.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::QueuedMessage;

constexpr int kStandard = 1, kDiagnostic = 2, kBoss = 3, kDesk = 4, kSip = 5;
constexpr std::uint8_t kSipType = 100;

// A store with the master credentials, an administrator at each level, a
// client holding master rights, a plain panel, a SIP client and a fixed group.
class CAdministeredWorld : public test::CClientWorld {
 public:
  CAdministeredWorld() {
    tagClientCredentials* master = configuration->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    Administrator(kStandard, "std", kStandardPrivileges);
    Administrator(kDiagnostic, "diag", kDiagnosticPrivileges);
    Administrator(kBoss, "boss", kMasterPrivileges);
    Administrator(kDesk, "desk", kNoPrivileges);
    AddLoginClient(kSip, kSipType, "phone", "pw");
    AddSelector(kDesk, labels[kStandard], 1);
    AddSelector(kDesk, labels[kBoss], 2);
    group = configuration->AllocateLabel(kSystemLocal, 0, kKindFixedGroup, 7);
  }
  void Administrator(int client, const char* name, std::uint8_t privilege) {
    labels[client] = AddLoginClient(client, test::kPanelType, name, std::string(name) + "pw");
    configuration->LabelRecordForEdit(labels[client])->overseerPrivileges = privilege;
  }
  std::string Name(int index) const { return WideFieldToUtf8(configuration->Credentials().Get(index)->loginName); }
  std::string Password(int index) const {
    return WideFieldToUtf8(configuration->Credentials().Get(index)->loginPassword);
  }

  std::int16_t labels[8] = {};
  std::int16_t group = 0;
};

const char* const kLogins[4][2] = {{}, {"admin", "masterpw"}, {"std", "stdpw"}, {"diag", "diagpw"}};

tagClientCredentials Credentials(int index, const char* name, const char* password) {
  tagClientCredentials record{};
  record.index = static_cast<std::int16_t>(index);
  SetWideField(record.loginName, name);
  SetWideField(record.loginPassword, password);
  return record;
}

TEST(AdministrationRequests, RequestsAreAnsweredWithTheirRecords) {
  CAdministeredWorld world;
  test::CDrivenConsole console(*world.configuration);
  console.LogIn("admin", "masterpw");
  const std::uint32_t filter[3] = {1, 2, 3};
  DebugFilter().SetFilters(3, filter, false);
  const int selectors = world.Selectors(kDesk).selectorCount;
  struct Case {
    std::uint16_t id;
    std::uint16_t parameter;
    std::uint16_t replyId;
    std::size_t replyBytes;
  };
  const Case cases[] = {
      {6006, kDesk, 2006, 50},
      {6006, 0xFFFF, 2006, 50},
      {6009, kDesk, 2004, 250},
      {6009, kSip, 2004, 550},
      {6009, 0xFFFE, 2004, 550},
      {6015, kDesk, 2001, 28 + 10 * static_cast<std::size_t>(selectors)},
      {6026, 7, 6027, 125},
      {6043, 0, 6044, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::uint8_t unread[2] = {};
    console.Send(c.id, c.parameter, unread, c.id == 6043 ? 2 : 0);
    const std::vector<QueuedMessage> replies = console.Run();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, c.replyId);
    EXPECT_EQ(replies[0].parameter, c.id == 6043 ? 3 : c.parameter);
    EXPECT_EQ(replies[0].payload.size(), c.replyBytes);
  }
  const std::uint32_t everything = 0xFFFFFFFFu;  // every type, target and category
  DebugFilter().SetFilters(1, &everything, false);
  test::CTraceCapture trace;
  console.Send(6030, 0, nullptr, 0);
  console.Send(Id(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE), 0, nullptr, 0);
  EXPECT_TRUE(console.Run().empty());
  EXPECT_EQ(trace.Count("Message ID 6030 not recognized (Size of message: 0 bytes)"), 1);
  EXPECT_EQ(trace.Count("Message ID 6005 not recognized"), 1);
  EXPECT_FALSE(console.handler->IsCloseRequested());
  DebugFilter().SetFilters(0, nullptr, false);
}

TEST(AdministrationRequests, PrivilegeTable) {
  struct Case {
    const char* what;
    bool belowMaster;  // acted on at levels 2 and 3 too
  };
  const Case cases[] = {
      {"master credentials", false},
      {"credentials of a client holding master rights", false},
      {"credentials of a plain client", true},
      {"user-interface settings", true},
      {"client options", true},
      {"fixed group members", true},
  };
  for (int level = 1; level <= 3; ++level) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at level " + std::to_string(level));
      CAdministeredWorld world;
      test::CDrivenConsole console(*world.configuration);
      console.LogIn(kLogins[level][0], kLogins[level][1]);
      ASSERT_EQ(console.handler->PrivilegeLevel(), level);
      CConfigurationData& config = *world.configuration;
      bool changed = false;
      if (std::strcmp(c.what, "master credentials") == 0) {
        const tagClientCredentials record = Credentials(-1, "usurper", "x");
        console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
        changed = world.Name(-1) == "usurper";
      } else if (std::strcmp(c.what, "credentials of a client holding master rights") == 0) {
        const tagClientCredentials record = Credentials(kBoss, "boss", "mine");
        console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
        changed = world.Password(kBoss) == "mine";
      } else if (std::strcmp(c.what, "credentials of a plain client") == 0) {
        const tagClientCredentials record = Credentials(kDesk, "desk2", "new");
        console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
        changed = world.Name(kDesk) == "desk2" && world.Password(kDesk) == "new";
      } else if (std::strcmp(c.what, "user-interface settings") == 0) {
        tagUserInterfaceSettings settings = config.System().UserInterface();
        settings.selectorVerticalSpacing = 77;
        console.Send(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, &settings, sizeof settings);
        changed = config.System().UserInterface().selectorVerticalSpacing == 77;
      } else if (std::strcmp(c.what, "client options") == 0) {
        std::vector<std::uint8_t> options(250);
        std::memcpy(options.data(), config.GetClientOptionsRecord(kDesk).data, options.size());
        options[10] ^= 0xFF;
        console.Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, kDesk, options.data(), options.size());
        changed = std::memcmp(config.GetClientOptionsRecord(kDesk).data, options.data(), options.size()) == 0;
      } else {
        std::uint8_t members[125] = {0x05};
        console.Send(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE, 7, members, sizeof members);
        changed = static_cast<const std::uint8_t*>(config.GetFixedGroupMembers(7).data)[0] == 0x05;
      }
      EXPECT_EQ(changed, level == 1 || c.belowMaster);
      EXPECT_FALSE(console.handler->IsCloseRequested());
    }
  }
}

TEST(AdministrationRequests, BelowLevelOneAnEmptyPasswordKeepsTheStoredOne) {
  for (int level = 1; level <= 2; ++level) {
    CAdministeredWorld world;
    test::CDrivenConsole console(*world.configuration);
    console.LogIn(kLogins[level][0], kLogins[level][1]);
    const tagClientCredentials record = Credentials(kDesk, "renamed", "");
    console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
    EXPECT_EQ(world.Name(kDesk), "renamed");
    EXPECT_EQ(world.Password(kDesk), level == 1 ? "" : "deskpw") << level;
  }
}

TEST(AdministrationRequests, MalformedRequestsChangeNothingAndTheSessionServesOn) {
  CAdministeredWorld world;
  test::CDrivenConsole console(*world.configuration);
  console.LogIn("admin", "masterpw");
  CConfigurationData& config = *world.configuration;
  const std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(config.GetClientOptionsRecord(kDesk).data),
                                         static_cast<const std::uint8_t*>(config.GetClientOptionsRecord(kDesk).data) +
                                             250);
  const tagClientCredentials outOfRange = Credentials(1000, "x", "y");
  const tagClientCredentials belowMaster = Credentials(-2, "x", "y");
  std::vector<std::uint8_t> selectors(28 + 10, 0);
  selectors[24] = 5;  // five entries announced, one sent
  const std::vector<std::uint8_t> big(600, 0xAB);
  struct Case {
    std::uint16_t id;
    std::uint16_t parameter;
    const void* payload;
    std::size_t bytes;
  };
  const Case cases[] = {
      {2004, kDesk, big.data(), 249},
      {2004, kDesk, big.data(), 600},
      {2004, 1000, big.data(), 250},
      {2004, 0xFFFD, big.data(), 250},
      {2006, kDesk, big.data(), 49},
      {2006, 0xFFFF, big.data(), 50},  // the audio defaults come with 2014
      {2001, kDesk, selectors.data(), selectors.size()},
      {2018, 0, big.data(), 199},
      {6006, 1000, nullptr, 0},
      {6006, kDesk, big.data(), 1},
      {6009, 0xFFFD, nullptr, 0},
      {6015, 0xFFFE, nullptr, 0},
      {6026, 100, nullptr, 0},
      {6028, 100, big.data(), 125},
      {6028, 7, big.data(), 126},
      {6034, 0, &outOfRange, sizeof outOfRange},
      {6034, 0, &belowMaster, sizeof belowMaster},
      {6034, 0, big.data(), 85},
      {6043, 0, big.data(), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " parameter " + std::to_string(c.parameter));
    console.Send(c.id, c.parameter, c.payload, c.bytes);
    EXPECT_TRUE(console.Run().empty());
  }
  EXPECT_EQ(std::memcmp(config.GetClientOptionsRecord(kDesk).data, before.data(), before.size()), 0);
  EXPECT_EQ(world.Name(-1), "admin");
  EXPECT_EQ(static_cast<const std::uint8_t*>(config.GetFixedGroupMembers(7).data)[0], 0);

  std::mt19937 random(31);
  const std::uint16_t ids[] = {2001, 2004, 2006, 2012, 2013, 2014, 2018, 6006, 6009, 6015, 6026, 6028, 6034, 6043,
                               6030, 6005, 0,    1,    3,    9999};
  std::vector<std::uint8_t> payload;
  for (int i = 0; i < 2000; ++i) {
    payload.resize(random() % 700);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    const std::uint16_t id = ids[random() % std::size(ids)];
    const auto parameter = static_cast<std::uint16_t>(random() % 3 == 0 ? random() : random() % 8);
    console.Send(id, parameter, payload.data(), payload.size());
    (void)console.Run();
  }
  console.Send(MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST, kDesk, nullptr, 0);
  const std::vector<QueuedMessage> reply = console.Run();
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].id, Id(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS));
  EXPECT_FALSE(console.handler->IsCloseRequested());
}

}  // namespace
}  // namespace orun
