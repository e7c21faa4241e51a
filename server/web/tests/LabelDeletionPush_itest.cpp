// A deleted label reaches every console: a console logged in over loopback
// beside a second console that deletes (6014) and curl deleting over REST
// receives, for each kind of label, the label id without a record.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/net/AdministrationMessages.h"
#include "common/net/MessageCatalogue.h"
#include "server/admin/tests/ConsoleHandlers.h"
#include "server/services/AdministrationServices.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/web/tests/WebTestSupport.h"
#include "tests/support/OneLinkLoop.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::CTestConnection;
using test::Curl;
using test::JsonString;
using test::LoginArguments;
using test::ReceivedMessage;
using test::Url;
using test::WaitFor;

// Sets up one configuration store served by a link listener and a web server, deletes labels
// through both and reads what the consoles were sent. Console and Station open a link and wait
// until its login is complete, so a test deletes only once the listeners are in place.
// DeletionsSent reduces a console's received messages to a set of label ids. Pushes arrive
// asynchronously, so the tests poll that set with WaitFor.
class LabelDeletionPush : public ::testing::Test {
 protected:
  LabelDeletionPush() { AdministrationHandlerFamily().Admit(); }
  ~LabelDeletionPush() override {
    // Closes the links, stops the web server and then waits for the handlers to end, all before
    // the members are destroyed; a handler still alive could otherwise reach a server or store
    // that is gone.
    consoles.clear();
    stations.clear();
    thread.Stop();
    WaitFor([] { return AdministrationHandlerFamily().LiveCount() == 0; });
  }

  CTestConnection& Console(std::uint16_t linkPort = 0) {
    // Port 0 stands for the fixture's own listener. The application id makes this link a console;
    // Station leaves that argument out.
    consoles.push_back(std::make_unique<CTestConnection>(linkPort != 0 ? linkPort : server.Port(), kApplicationIdOverseer));
    // The reference stays valid when more consoles are added, because the vector moves its
    // unique_ptrs and not the connections they own.
    CTestConnection& link = *consoles.back();
    // Value-initialised, so fields not set below are sent as zeros.
    AdminLoginRequestPayload request{};
    SetWideField(request.loginName, "admin");
    SetWideField(request.password, "masterpw");
    link.client.Send(MessageId::ADMIN_LOGIN_REQUEST, 0, &request, sizeof request);
    EXPECT_TRUE(WaitFor([&] { return link.client.Has(MessageId::ADMIN_LOGIN_COMPLETE); }));
    return link;
  }
  // A panel (already in the store) logged in on its own link.
  void Station(const std::string& name, std::uint16_t linkPort = 0) {
    stations.push_back(std::make_unique<CTestConnection>(linkPort != 0 ? linkPort : server.Port()));
    stations.back()->client.Login(name, "pw");
    EXPECT_TRUE(WaitFor([&] { return stations.back()->client.Has(MessageId::CLIENT_LOGIN_COMPLETE); }));
  }
  // The label ids the console was sent without a record: the deletions.
  static std::set<int> DeletionsSent(const CTestConnection& console) {
    // A set drops repeats: the tests learn which labels were announced, not how often. A message
    // with a payload is left out because it carries a label's record.
    std::set<int> ids;
    for (const ReceivedMessage& m : console.client.Received())
      if (m.id == Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE) && m.payload.empty() && m.parameter != 0xFFFF)
        ids.insert(m.parameter);  // 0xFFFF without a record starts the login's label list
    return ids;
  }

  // Declared before the server and the web thread, which work on this world, and so destroyed
  // after them.
  test::CWebWorld web;
  test::CTestServer server{web.world, test::MakeConsoleOrClientHandler};
  std::uint16_t port = test::FreeTcpPort();
  CWebServerThread thread;
  std::vector<std::unique_ptr<CTestConnection>> consoles, stations;
};

TEST_F(LabelDeletionPush, EveryKindOfLabelDeletedFromAConsoleOrOverRestReachesEveryConsole) {
  CConfigurationData& config = *web.world.configuration;
  web.Options().webServerHttpPort = port;
  thread.Configure(&config, "127.0.0.1", web.Server());
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(test::Accepting(port));
  const std::string token =
      JsonString(Curl(LoginArguments(port, R"({"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"})")).body,
                 "ACCESS_TOKEN");
  // Without a token each DELETE below would be refused, so the test ends here with a clearer
  // reason.
  ASSERT_FALSE(token.empty());

  // Two of each kind: one for the console's 6014, one for REST.
  struct Kind {
    const char* what;
    std::int16_t byConsole, byRest;
  };
  std::vector<Kind> kinds;
  {
    // The lock covers the creation alone and is released before the panels log in, since the
    // server works on the same store from its own threads.
    const CConfigurationEditLock store(config);
    kinds.push_back({"party line", web.world.AddPartyLine(), web.world.AddPartyLine()});
    kinds.push_back({"fixed group", config.CreateLocalLabel(kKindFixedGroup), config.CreateLocalLabel(kKindFixedGroup)});
    kinds.push_back({"client not connected", web.world.AddLoginClient(20, test::kPanelType, "idle1", "pw"),
                     web.world.AddLoginClient(21, test::kPortlinkType, "idle2", "pw")});
    kinds.push_back({"connected client", web.world.AddLoginClient(22, test::kPanelType, "desk1", "pw"),
                     web.world.AddLoginClient(23, test::kPanelType, "desk2", "pw")});
  }
  // Only these two log in; idle1 and idle2 stay offline and stand for the clients not connected.
  Station("desk1");
  Station("desk2");

  CTestConnection& watcher = Console();
  CTestConnection& deleter = Console();
  std::set<int> expected;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    // The label id travels in the message's parameter, so no payload is needed.
    deleter.client.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(kind.byConsole), nullptr, 0);
    EXPECT_EQ(Curl("-X DELETE -H 'Authorization: Bearer " + token + "' " +
                   Url(port, "/api/v1/config/labels/" + std::to_string(kind.byRest)))
                  .status,
              204);
    expected.insert({kind.byConsole, kind.byRest});
    // Waiting within each round ties a missing push to its kind, which SCOPED_TRACE names.
    EXPECT_TRUE(WaitFor([&] {
      const std::set<int> sent = DeletionsSent(watcher);
      return sent.count(kind.byConsole) == 1 && sent.count(kind.byRest) == 1;
    }));
  }
  // The waits above showed that the expected ids arrived; equality also rules out a deletion
  // announced for some other label.
  EXPECT_EQ(DeletionsSent(watcher), expected);
  // The deleting console learns of it as every other.
  EXPECT_TRUE(WaitFor([&] { return DeletionsSent(deleter) == expected; }));
  // Deleting the label of a connected client must end its link too.
  for (auto& station : stations) EXPECT_TRUE(WaitFor([&] { return !station->client.IsConnected(); }));
}

TEST_F(LabelDeletionPush, AConnectedClientsLabelDeletedByAConsoleOnItsLoopGoesWithItsBuffersAtItsLogout) {
  // The fixture's listener runs on every core; this one, made on one core,
  // accepts the test's first links, which make the loops.
  test::COneLinkLoop oneLoop;
  // Uses the same world as the fixture's server, hence the same store and sessions. Links meant
  // for the single loop must be given this server's port, since the helpers otherwise use the
  // fixture's.
  test::CTestServer oneLoopServer{web.world, test::MakeConsoleOrClientHandler};
  CConfigurationData& config = *web.world.configuration;
  std::int16_t label = kNoLabel;
  {
    const CConfigurationEditLock store(config);
    label = web.world.AddLoginClient(22, test::kPanelType, "desk1", "pw");
    ASSERT_TRUE(web.world.Session(22).AllocateAudioBuffers());  // as the server's start gives them
  }
  Station("desk1", oneLoopServer.Port());
  CTestConnection& watcher = Console(oneLoopServer.Port());
  CTestConnection& deleter = Console(oneLoopServer.Port());
  // Can be asked only after the links above exist, because the first links make the loops. An
  // earlier test in the same process may have made them already, and then the case cannot be
  // produced.
  if (!test::COneLinkLoop::IsOnlyLinkLoop()) GTEST_SKIP() << "the link loops were made before this test";
  CClientSession& session = web.world.Session(22);
  // Takes the read lock anew for each call and releases it on return, so the deletion can get at
  // the store between two looks.
  const auto buffers = [&] {
    const CConfigurationReadLock store(config);
    return session.Audio().BuffersAllocated();
  };
  // If there were no buffers to begin with, the later check that they are gone would prove
  // nothing.
  ASSERT_TRUE(buffers());

  test::CTraceCapture trace;
  deleter.client.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(label), nullptr, 0);
  EXPECT_TRUE(WaitFor([&] { return !stations.back()->client.IsConnected(); }));
  EXPECT_TRUE(WaitFor([&] {
    const CConfigurationReadLock store(config);
    return config.GetLabelRecord(label) == nullptr;
  }));
  // Looked at once, without waiting: when the record has disappeared, the buffers must already be
  // gone.
  EXPECT_FALSE(buffers());
  EXPECT_TRUE(WaitFor([&] { return DeletionsSent(watcher).count(label) == 1 && DeletionsSent(deleter).count(label) == 1; }));
  EXPECT_EQ(trace.Count("Failed to terminate Client"), 0);
}

}  // namespace
}  // namespace orun
