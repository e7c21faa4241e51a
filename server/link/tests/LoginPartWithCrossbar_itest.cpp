// The panels' login part (client/, as Deskset and orun-station use it) against
// Crossbar's own listener, client handlers and UDP audio port in this
// process, over loopback: a login is accepted, its block lands in the
// client's tables and the session, the path is proven, the notifications
// come in order, each status report is answered, and every rejection reason
// leaves its text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/CServerConnectionHandler.h"
#include "client/CServerConnectionLoginSubHandler.h"
#include "client/tests/RecordingLoginSession.h"
#include "common/link/CLink.h"
#include "common/records/RecordFields.h"
#include "server/audio/CAudioReceiveBufferingThread.h"
#include "server/config/CClientChangeFlags.h"
#include "server/config/ConfigurationLock.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "server/session/CClientSession.h"
#include "tests/support/PackedValue.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::CClientWorld;
using test::CTestServer;
using test::WaitFor;
using CHandler = CServerConnectionHandler<CServerConnectionLoginSubHandler>;

// Clients 3 and 4 are the panels that get logged in; 7, 9 and 8 exist so that a login with the
// right password can still be refused.
constexpr int kCrossbarLoginPanel = 3;
constexpr int kCrossbarLoginOther = 4;
constexpr int kCrossbarLoginDevice = 7;
constexpr int kDisabled = 9;
constexpr int kEnciphered = 8;

// One Deskset: its tables, profile, session and link.
class CPanel {
 public:
  CPanel(const std::string& name, const std::string& password, std::uint32_t version, const std::string& folder)
      : handler(Identity(version), tables, profile, CServerConnectionLoginSubHandler::kDesktopClientType, folder) {
    // Set before Connect can start the login that uses them.
    handler.SetSession(&session);
    handler.SetCredentials(name, password);
  }
  // True means only that the TCP link is up and the handler has started. Whether the login was
  // accepted comes later, from WaitForResult.
  bool Connect(std::uint16_t port) {
    return m_socket.Connect("127.0.0.1", 0, "127.0.0.1", port) == 0 && handler.Start(m_socket);
  }
  // The login's outcome once known (false while the wait lasts).
  bool WaitForResult(bool& succeeded) const {
    // A refused login also returns true, with succeeded set to false; the return value tells only
    // whether an answer came.
    return WaitFor([&] { return handler.WaitForLoginResult(succeeded); });
  }
  std::vector<int> NotificationIds() {
    std::vector<int> ids;
    for (const auto& [id, value] : session.Notifications()) ids.push_back(id);
    return ids;
  }

  CClientConfigurationData tables;
  CProfileSettings profile;
  test::CRecordingLoginSession session;
  // Declared after the tables, profile and session it works on, so it is destroyed before them.
  CHandler handler;

 private:
  // Static because the constructor calls it in its initializer list, while the members are still
  // being built.
  static ClientProgramIdentity Identity(std::uint32_t version) {
    ClientProgramIdentity identity;
    identity.applicationId = kApplicationIdDeskset;
    identity.packedVersion = version;
    return identity;
  }
  CIpSocket m_socket;
};

class LoginPartWithCrossbar : public ::testing::Test {
 protected:
  LoginPartWithCrossbar() {
    CProfileSettings::SelectProfile("");
    panelLabel = world.AddLoginClient(kCrossbarLoginPanel, test::kPanelType, "desk3", "secret");
    otherLabel = world.AddLoginClient(kCrossbarLoginOther, test::kPanelType, "desk4", "other");
    world.AddLoginClient(kCrossbarLoginDevice, test::kPortlinkType, "radio7", "device");
    world.AddLoginClient(kDisabled, test::kPanelType, "off", "off");
    // The account and its password stay valid, so only this flag can be the reason for the
    // refusal.
    world.configuration->SetLabelDisabled(kDisabled, true);
    world.AddLoginClient(kEnciphered, test::kPanelType, "crypt", "crypt");
    world.configuration->AudioSettings().Get(kEnciphered)->encryptionMethod = kAesFixed128BitKey;
    // Gives desk3 one selector, which is why its login must bring a second label record besides
    // its own.
    world.AddSelector(kCrossbarLoginPanel, otherLabel, kSelectorTalk);
    for (int client : {kCrossbarLoginPanel, kCrossbarLoginOther})
      EXPECT_TRUE(world.Session(client).AllocateAudioBuffers());
    // Port 0 lets the system pick a free port, so the real number can be read only once the thread
    // is ready.
    m_audio = std::make_unique<CAudioReceiveBufferingThread>(test::kLoopbackHost, 0, world.sessions, 256);
    EXPECT_TRUE(m_audio->Start());
    EXPECT_TRUE(WaitFor([&] { return m_audio->IsReady(); }));
    // Must be set before a login, since the client takes the audio port from its login block and
    // the test compares the two.
    world.configuration->System().Options().primaryServerAudioPort = m_audio->LocalPort();
    // The listener comes last, so no client can connect before the accounts and the audio port are
    // in place.
    m_server = std::make_unique<CTestServer>(world);
  }
  ~LoginPartWithCrossbar() override {
    // The audio port first: its thread started the sessions' audio on each
    // path test, and the logouts below stop it; in one process nothing but
    // this join orders the two (between machines the network does).
    m_audio->Stop();
    // The panels are told to leave, then the link threads are waited for, and only then are the
    // panels freed: those threads still use each panel's handler, session and tables. The server
    // goes after its clients.
    for (auto& panel : m_panels) (void)panel->handler.Disconnect();
    CLink::ShutdownLinks();  // the panels' self-deleting threads are gone after it
    m_panels.clear();
    m_server.reset();
  }

  CPanel& Connect(const std::string& name, const std::string& password,
                  std::uint32_t version = test::PackedVersion(4, 3, 3, 1)) {
    // Held by pointer so that the returned reference stays valid when a later Connect makes the
    // vector grow.
    m_panels.push_back(std::make_unique<CPanel>(name, password, version, m_temp.Path()));
    EXPECT_TRUE(m_panels.back()->Connect(m_server->Port()));
    return *m_panels.back();
  }

  test::CTempFolder m_temp;
  CClientWorld world;
  std::int16_t panelLabel = 0;
  std::int16_t otherLabel = 0;
  std::unique_ptr<CAudioReceiveBufferingThread> m_audio;
  std::unique_ptr<CTestServer> m_server;
  std::vector<std::unique_ptr<CPanel>> m_panels;
};

TEST_F(LoginPartWithCrossbar, ALoginStoresItsBlockProvesThePathPostsInOrderAndEveryReportIsAnswered) {
  CPanel& panel = Connect("desk3", "secret");
  bool succeeded = false;
  ASSERT_TRUE(panel.WaitForResult(succeeded));
  ASSERT_TRUE(succeeded) << panel.session.ErrorText();
  EXPECT_TRUE(world.Session(kCrossbarLoginPanel).IsActive());
  EXPECT_EQ(panel.handler.GetOutgoingQueue(), &panel.session.queue);
  // The client sends from this UDP socket, so equal ports show that the path test reached the
  // audio thread and was credited to the right session.
  EXPECT_EQ(world.Session(kCrossbarLoginPanel).Audio().Port(), panel.session.socket.GetLocalPort())
      << "the path Crossbar learnt";

  // The block: the session's names, the tables' records.
  EXPECT_EQ(panel.session.Read([&] { return panel.session.clientIndex; }), kCrossbarLoginPanel);
  EXPECT_EQ(panel.session.Read([&] { return panel.session.names; }), "desk3|");
  EXPECT_EQ(panel.tables.GetPrimaryServerAudioPort(), m_audio->LocalPort());
  tagLabelInfo own{};
  ASSERT_TRUE(panel.tables.GetLabelRecord(panelLabel, own));
  EXPECT_EQ(test::Value(own.labelIndex), kCrossbarLoginPanel);
  ASSERT_EQ(panel.tables.GetSelectorCount(kCrossbarLoginPanel), 1);
  EXPECT_EQ(panel.tables.GetSelectorLabelId(kCrossbarLoginPanel, 0), otherLabel);
  tagAudioSettings audio{};
  // The return value is the number of bytes held, so this also proves that the record arrived
  // whole.
  EXPECT_EQ(panel.tables.GetAudioSettingsRecord(kCrossbarLoginPanel, audio), sizeof audio);
  EXPECT_EQ(test::Value(audio.encodeSampleRateHz), 16000);
  std::string name;
  std::string password;
  panel.profile.GetLoginCredentials(name, password);
  EXPECT_EQ(name, "desk3") << "the accepted credentials are remembered";

  // During the login only the label records post (start marker, own label,
  // the selector's label); then each change Crossbar pushes posts its own.
  const std::vector<int> atLogin = {33002, 33002, 33002};
  EXPECT_EQ(panel.NotificationIds(), atLogin);
  const std::pair<ClientFlag, int> changes[] = {
      {ClientFlag::Options, 33002}, {ClientFlag::UserInterfaceSettings, 33019}, {ClientFlag::Audio, 33007}};
  std::vector<int> expected = atLogin;
  // One flag at a time, each waited for before the next is raised, which fixes the order. The wait
  // looks at the count alone; the comparison after the loop checks the ids: four times 33002, then
  // 33019 and 33007.
  for (const auto& [flag, notification] : changes) {
    world.configuration->ClientFlags().Set(flag, kCrossbarLoginPanel);
    expected.push_back(notification);
    EXPECT_TRUE(WaitFor([&] { return panel.NotificationIds().size() >= expected.size(); })) << notification;
  }
  EXPECT_EQ(panel.NotificationIds(), expected);

  // Credentials changed on Crossbar reach the profile.
  {
    // The edit lock covers just the write and is released at the closing brace, before the flag
    // announces the change.
    const CConfigurationEditLock store(*world.configuration);
    SetWideField(world.configuration->Credentials().Get(kCrossbarLoginPanel)->loginPassword, "changed");
  }
  world.configuration->ClientFlags().Set(ClientFlag::Credentials, kCrossbarLoginPanel);
  // The profile itself is polled here. It held "secret" from the login, so the wait cannot end
  // before the new password has arrived.
  EXPECT_TRUE(WaitFor([&] {
    panel.profile.GetLoginCredentials(name, password);
    return password == "changed";
  }));

  panel.handler.EnableStatisticsReports();
  // Three answers show that reports keep being sent and answered, not just the first one.
  ASSERT_TRUE(WaitFor([&] { return panel.session.Read([&] { return panel.session.statusResponses.size(); }) >= 3; }));
  EXPECT_TRUE(panel.handler.IsConnected());
  // Still one login: none of the pushed changes made the panel log in again.
  EXPECT_EQ(world.Session(kCrossbarLoginPanel).LoginCount().load(), 1u);
}

TEST_F(LoginPartWithCrossbar, EachRejectionLeavesItsReasonsTextAndNoLogin) {
  // This login stays up for the whole test, because the second case needs desk4 to be taken
  // already.
  CPanel& first = Connect("desk4", "other");
  bool succeeded = false;
  ASSERT_TRUE(first.WaitForResult(succeeded));
  ASSERT_TRUE(succeeded) << first.session.ErrorText();

  // Apart from the first case the credentials are right, so each refusal has a single cause. The
  // texts are compared letter for letter with what the session was given.
  const struct {
    const char* name;
    const char* password;
    std::uint32_t version;
    const char* text;
  } cases[] = {
      {"desk3", "wrong", test::PackedVersion(4, 3, 3, 1), "Provided login name and/or password is invalid!"},
      {"desk4", "other", test::PackedVersion(4, 3, 3, 1), "User is already logged on to the system!"},
      {"crypt", "crypt", test::PackedVersion(3, 5, 0, 0), "Software version is not compatible with Server!"},
      {"off", "off", test::PackedVersion(4, 3, 3, 1), "Login privelege has been disabled!"},
      {"radio7", "device", test::PackedVersion(4, 3, 3, 1), "User name can only be used with a Portlink!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CPanel& panel = Connect(c.name, c.password, c.version);
    // Reset to true so that the check below proves the refusal was written, not left over from the
    // case before.
    succeeded = true;
    ASSERT_TRUE(panel.WaitForResult(succeeded));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(panel.session.ErrorText(), c.text);
    EXPECT_TRUE(WaitFor([&] { return !panel.handler.IsConnected(); })) << "the login part closes the link";
  }
  for (int client : {kCrossbarLoginPanel, kCrossbarLoginDevice, kDisabled, kEnciphered})
    EXPECT_EQ(world.Session(client).LoginCount().load(), 0u) << client;
  // The refused second login as desk4 neither added to the count nor pushed out the first.
  EXPECT_EQ(world.Session(kCrossbarLoginOther).LoginCount().load(), 1u) << "the first login stands";
}

}  // namespace
}  // namespace orun
