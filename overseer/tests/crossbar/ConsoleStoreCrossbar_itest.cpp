// The console store fed by real Crossbars: the test logs in as the master
// administrator over orun-admin's raw link, hands every message of the login
// burst to the store as the console's link does, and asks the store what the
// server holds. Then a second session deletes a connected panel's label (its
// push reaches the first session's store), and a login to a second Crossbar
// with fewer clients shows none of the first one's credentials.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/LoginRequest.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/ApplicationIds.h"
#include "common/net/ClientServerMessages.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleStoreMessages.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "platform/File.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"
#include "tools/station/CStationRawLink.h"
#include "tools/station/StationIdentity.h"

namespace orun {
namespace {

using test::CCrossbar;

std::string ClientOfType(int id, int index, const char* type, const char* name, const char* login,
                         const char* password) {
  return "[" + std::string(login) + "]\nLABEL_ID = " + std::to_string(id) + "\nLABEL_CATEGORY = ORUN_CLIENT\n" +
         "LABEL_INDEX = " + std::to_string(index) + "\nLABEL_TYPE = " + type + "\nSELECTOR_NAME = \"" + name +
         "\"\nLOGIN_NAME = \"" + login + "\"\nLOGIN_PASSWORD = \"" + password + "\"\n";
}

// Clients, party lines, a fixed group, an RTS port and a Delec key in two named systems.
const std::string kFullSystem =
    "[~RTS 2~]\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = 2\nSYSTEM_NAME = \"Trunks East\"\n"
    "[~DELEC 1~]\nSYSTEM_TYPE = DELEC\nSYSTEM_INDEX = 1\nSYSTEM_NAME = \"Matrix B\"\n" +
    ClientOfType(10001, 0, "DSK_DESKTOP_PANEL", "Desk One", "desk1", "one") +
    ClientOfType(10002, 1, "DSK_DESKTOP_PANEL", "Desk Two", "desk2", "two") +
    ClientOfType(10003, 2, "SIP_SOFTPHONE", "Phone", "phone", "three") +
    ClientOfType(10004, 6, "PTX_FOUR_WIRE_INTERFACE", "Wire", "wire", "seven") +
    "[pl1]\nLABEL_ID = 10005\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n"
    "[pl5]\nLABEL_ID = 10006\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 4\n"
    "[gp3]\nLABEL_ID = 10007\nLABEL_CATEGORY = ORUN_FIXED_GROUP\nLABEL_INDEX = 2\nSELECTOR_NAME = \"Group Three\"\n"
    "[_t.2.p.7_]\nLABEL_ID = 10020\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = 2\nLABEL_CATEGORY = TELEX_PORT\n"
    "LABEL_INDEX = 7\nEXTERNAL_NAME_LONG = \"Port 7\"\n"
    "[_d.1.c.3_]\nLABEL_ID = 10030\nSYSTEM_TYPE = DELEC\nSYSTEM_INDEX = 1\nLABEL_CATEGORY = DELEC_CHANNEL_3\n"
    "LABEL_INDEX = 12\nEXTERNAL_NAME_LONG = \"Key 12\"\n";
const std::string kSmallSystem = ClientOfType(10001, 0, "DSK_DESKTOP_PANEL", "Bee", "bee", "b");

// A link of orun-admin's kind: as the master administrator, or as a panel.
class CTestLink {
 public:
  explicit CTestLink(std::uint32_t applicationId) : m_link(applicationId, StationVersion()) {}

  // Connects (Crossbar may still be starting), logs in and waits for the
  // end of the burst; false with the reason in error.
  bool LoginAsMaster(CCrossbar& crossbar, std::string& error) {
    if (!Connect(crossbar, error)) return false;
    AdminLoginRequestPayload request{};
    SetWideField(request.loginName, "admin");
    SetWideField(request.password, "masterpw");
    if (!m_link.client.Send(MessageId::ADMIN_LOGIN_REQUEST, 0, &request, sizeof request))
      return Fail("cannot queue the login", error);
    return WaitForBurst(MessageId::ADMIN_LOGIN_ACCEPTED, MessageId::ADMIN_LOGIN_COMPLETE, error);
  }

  bool LoginAsPanel(CCrossbar& crossbar, const std::string& name, const std::string& password, std::string& error) {
    if (!Connect(crossbar, error)) return false;
    LoginRequestPayload request;
    if (!BuildLoginRequest(kStationClientType, name, password, false, m_link.client.GetLocalPort(), request) ||
        !m_link.client.Send(MessageId::CLIENT_LOGIN_REQUEST, 0, &request, sizeof request))
      return Fail("cannot queue the login", error);
    return WaitForBurst(MessageId::CLIENT_LOGIN_ACCEPTED, MessageId::CLIENT_LOGIN_COMPLETE, error);
  }

  // Hands the burst, and what has arrived since, to the store; the number of
  // messages the store refused.
  int Feed(CConsoleStore& store) {
    int refused = 0;
    const std::size_t end = m_link.client.ReceivedCount();
    for (std::size_t i = m_first; i < end; ++i) {
      const StationMessage m = m_link.client.At(i);
      refused += ApplyStoreMessage(store, m.id, m.parameter, m.payload.data(), m.payload.size()) ==
                 StoreMessageResult::Refused;
    }
    m_first = end;
    return refused;
  }

  // Waits for a label update with the parameter after the burst.
  bool WaitForLabelUpdate(std::uint16_t labelId) {
    for (std::size_t from = m_last;;) {
      const int at =
          m_link.client.WaitForMessage({MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE}, from, test::kDefaultWaitMs);
      if (at < 0) return false;
      if (m_link.client.At(static_cast<std::size_t>(at)).parameter == labelId) return true;
      from = static_cast<std::size_t>(at) + 1;
    }
  }

  bool Send(MessageId id, std::uint16_t parameter) {
    return m_link.client.SendUnchecked(Id(id), parameter, nullptr, 0) &&
           m_link.client.WaitUntilSent(test::kDefaultWaitMs);
  }

 private:
  static bool Fail(const std::string& reason, std::string& error) {
    error = reason;
    return false;
  }

  bool Connect(CCrossbar& crossbar, std::string& error) {
    const bool connected =
        test::WaitFor([&] { return crossbar.process.IsAlive() && m_link.Open("127.0.0.1", crossbar.port) == 0; },
                      test::kDefaultWaitMs);
    if (!connected) return Fail("no connection: " + crossbar.process.LogTail(), error);
    if (m_link.client.WaitForMessage({MessageId::APPLICATION_COMPATIBILITY_RESPONSE}, 0, test::kDefaultWaitMs) < 0)
      return Fail("no compatibility answer", error);
    return true;
  }

  bool WaitForBurst(MessageId accepted, MessageId complete, std::string& error) {
    const int first = m_link.client.WaitForMessage({accepted}, 0, test::kDefaultWaitMs);
    const int last = m_link.client.WaitForMessage({complete}, 0, test::kDefaultWaitMs);
    if (first < 0 || last < first) return Fail("no whole login burst", error);
    m_first = static_cast<std::size_t>(first);
    m_last = static_cast<std::size_t>(last) + 1;
    return true;
  }

  CStationRawLink m_link;
  std::size_t m_first = 0;  // first message not yet fed
  std::size_t m_last = 0;   // first message after the burst
};

std::string Login(CConsoleStore& store, int index) {
  const tagClientCredentials* c = store.GetClientCredentials(index);
  return c ? WideFieldToUtf8(c->loginName) + "/" + WideFieldToUtf8(c->loginPassword) : "none";
}

TEST(ConsoleStoreAgainstCrossbar, TheLoginBurstFillsTheStoreWithWhatTheServerHolds) {
  test::CTempFolder folder;
  CCrossbar full(folder, "full", kFullSystem);
  auto store = std::make_unique<CConsoleStore>();
  CTestLink console(kApplicationIdOverseer);
  std::string error;
  ASSERT_TRUE(console.LoginAsMaster(full, error)) << error;
  EXPECT_EQ(console.Feed(*store), 0);

  EXPECT_EQ(store->LocalKindCount(kKindClient), 4);
  EXPECT_EQ(store->LocalKindCount(kKindPartyLine), 2);
  EXPECT_EQ(store->LocalKindCount(kKindFixedGroup), 1);
  EXPECT_EQ(store->GetLabelId(kKindClient, 6), 10004);
  EXPECT_EQ(store->GetLabelId(kKindPartyLine, 4), 10006);
  EXPECT_EQ(store->GetLabelId(kSystemRts, 2, 0, 7), 10020);
  EXPECT_EQ(store->GetLabelId(kSystemDelec, 1, 3, 12), 10030);
  EXPECT_EQ(store->GetLabelText(1, 0, true), "Desk Two");
  EXPECT_EQ(store->GetExternalNameLong(10006, true), "M01:PL05");
  EXPECT_EQ(store->GetExternalNameLong(10030, false), "Key 12");
  EXPECT_TRUE(store->IsSipClient(2));
  EXPECT_TRUE(store->IsFourWireInterface(6));
  EXPECT_TRUE(store->IsPartyLine(10005));
  std::vector<int> walked;
  for (std::int16_t key = -1; store->GetNextLabel(key) != kNoLabel;) walked.push_back(key);
  EXPECT_EQ(walked, (std::vector<int>{10001, 10002, 10003, 10004, 10005, 10006, 10007, 10020, 10030}));

  EXPECT_EQ(store->GetCredentialsCount(), 7);
  EXPECT_EQ(Login(*store, -1), "admin/masterpw");
  EXPECT_EQ(Login(*store, 2), "phone/three");
  EXPECT_EQ(Login(*store, 6), "wire/seven");
  EXPECT_EQ(store->GetSystemName(kSystemRts, 2), "Trunks East");
  EXPECT_EQ(store->GetSystemName(kSystemDelec, 1), "Matrix B");
  EXPECT_EQ(store->SystemOptions().primaryServerDataPort, full.port);

  // A second session deletes the label of a connected panel; the server's
  // push reaches this store.
  CTestLink panel(kApplicationIdDeskset);
  ASSERT_TRUE(panel.LoginAsPanel(full, "desk2", "two", error)) << error;
  CTestLink other(kApplicationIdOverseer);
  ASSERT_TRUE(other.LoginAsMaster(full, error)) << error;
  ASSERT_TRUE(other.Send(MessageId::ADMIN_LABEL_INFO_DELETE, 10002));
  ASSERT_TRUE(console.WaitForLabelUpdate(10002));
  EXPECT_EQ(console.Feed(*store), 0);
  EXPECT_EQ(store->GetLabelRecord(10002), nullptr);
  EXPECT_EQ(store->GetLabelId(kKindClient, 1), kNoLabel);
  EXPECT_EQ(store->LocalKindCount(kKindClient), 3);

  // The same store logs in to a Crossbar of one client: nothing of the
  // first server's clients or labels is left.
  CCrossbar small(folder, "small", kSmallSystem);
  CTestLink next(kApplicationIdOverseer);
  ASSERT_TRUE(next.LoginAsMaster(small, error)) << error;
  EXPECT_EQ(next.Feed(*store), 0);
  EXPECT_EQ(store->GetCredentialsCount(), 1);
  EXPECT_EQ(Login(*store, 0), "bee/b");
  for (int index = 1; index <= 6; ++index) EXPECT_EQ(Login(*store, index), "/") << index;
  EXPECT_EQ(store->GetLabelRecord(10003), nullptr);
  EXPECT_EQ(store->GetSystemName(kSystemRts, 2), "");
  EXPECT_EQ(store->LocalKindCount(kKindClient), 1);
}

}  // namespace
}  // namespace orun
