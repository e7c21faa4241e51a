// The console's session over a real link against a scripted Crossbar (a bare
// TCP peer on loopback): the handshake's first frame and the server check,
// the login request's bytes, rejections, the status poll, moved servers and
// malformed messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "client/tests/ScriptedServerMessages.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/LittleEndian.h"
#include "common/link/CLink.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/ApplicationIds.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/SystemRecords.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/CSipRegistrationsLogic.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleIdentity.h"
#include "overseer/tests/ConsoleViewFakes.h"
#include "platform/Ipv4Text.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ValueBytes.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Frame;

// The longest any single wait may take; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;

// The platform is fixed, so two results differ only through the four version numbers.
std::uint32_t Packed(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  return CSoftwareVersion(a, b, c, d, SoftwarePlatform::WindowsX86).GetPacked();
}

using test::AsBytes;

// Runs a real session against a scripted server in the same test. The server side speaks through
// Next and Send, while the session's own handling advances only inside Pump. StartLogin takes the
// connection as far as the handshake request, Answer replies to it, and LogIn goes all the way to
// a logged-in session.
class ConsoleLink : public ::testing::Test {
 protected:
  ConsoleLink() {
    // Listen picks the port, and the profile is pointed at it before any login, so the session
    // connects to this server.
    const std::uint16_t port = m_server.Listen();
    EXPECT_NE(port, 0);
    (void)m_settings.SetServerIPAddress("127.0.0.1");
    (void)m_settings.SetDataIpPort(port);
    (void)m_settings.SetClientIPAddress("127.0.0.1");
  }
  // The links are shut down in the destructor's body, which runs while the session and the server
  // still exist.
  ~ConsoleLink() override { CLink::ShutdownLinks(); }

  // Moves the session on as the program's wake-ups would, until done holds.
  template <class Done>
  bool Pump(Done done) {
    // Each turn sleeps at most 50 ms, lets the session handle what has arrived and then checks the
    // condition. A state that depends on a received message can stay unchanged until this runs.
    return test::WaitFor([&] {
      (void)m_session.WaitForWake(50);
      m_session.ProcessMessages();
      return done();
    }, kWaitMs);
  }
  // m_pending carries received bytes over from one call to the next. When the link has ended, the
  // message comes back with id 0xFFFF.
  test::ScriptedMessage Next() { return test::NextClientMessage(m_server, m_pending, kWaitMs); }
  // A failed ASSERT in a helper leaves only the helper; the test itself runs on.
  void Send(MessageId id, std::uint16_t parameter, const Bytes& payload = {}) {
    ASSERT_TRUE(m_server.Send(Frame(Id(id), parameter, payload)));
  }
  // Takes a bare number so that ids without a MessageId can be sent as well.
  void SendRaw(std::uint16_t id, std::uint16_t parameter, const Bytes& payload) {
    ASSERT_TRUE(m_server.Send(Frame(id, parameter, payload)));
  }

  // Login started, connection taken, the handshake's request read; the
  // scripted server announces the longest receive time-out (it sends no
  // keep-alives of its own).
  void StartLogin(const std::string& password = "pw") {
    // Leftover bytes of an earlier connection would otherwise be read as the start of this one.
    m_pending.clear();
    // Login returns at once with the handshake still open; the connection is accepted only
    // afterwards.
    EXPECT_EQ(m_session.Login("admin", password), ConsoleLoginProgress::WaitingForUpdateCheck);
    ASSERT_TRUE(m_server.AcceptOne(kWaitMs));
    ASSERT_TRUE(m_server.Send(Frame(kKeepAliveMessageId, 0xFFFF, {})));
    m_first = Next();
  }
  void Answer(std::uint32_t version, bool compatible = true) {
    CompatibilityResponsePayload answer{};
    answer.applicationId = kApplicationIdCrossbar;
    answer.packedVersion = version;
    answer.compatible = compatible ? 1 : 0;
    Send(MessageId::APPLICATION_COMPATIBILITY_RESPONSE, 0, AsBytes(answer));
  }
  // Up to a logged-in session that has received options.
  void LogIn(const tagSystemOptions& options) {
    StartLogin();
    Answer(Packed(4, 3, 3, 1));
    ASSERT_EQ(Next().id, Id(MessageId::ADMIN_LOGIN_REQUEST));
    AdminLoginAcceptedPayload accepted{};
    accepted.administratorIndex = -1;
    accepted.privilegeLevel = 1;
    Send(MessageId::ADMIN_LOGIN_ACCEPTED, 0, AsBytes(accepted));
    // The options go out ahead of ADMIN_LOGIN_COMPLETE, so they are before it on the wire when the
    // session reaches LoggedIn.
    Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, AsBytes(options));
    Send(MessageId::ADMIN_LOGIN_COMPLETE, 0);
    ASSERT_TRUE(Pump([&] { return m_session.GetState() == ConsoleSessionState::LoggedIn; }));
  }

  // The order of these members matters. The session is built from the store and the settings and
  // so must follow them, and the temporary folder comes first so that it is the last to go.
  test::CTempFolder m_temp;
  CConsoleSettings m_settings;
  CConsoleStore m_store;
  CConsoleSession m_session{m_store, m_settings, ConsoleProgramIdentity({"overseer"}, Packed(4, 3, 3, 1))};
  test::CRawTcpPeer m_server;
  Bytes m_pending;
  test::ScriptedMessage m_first;
};

TEST_F(ConsoleLink, HandshakeLoginRequestAndStatusPollCarryTheConsolesBytes) {
  // Taken before the login starts, as the lower bound for the time stamp in the request.
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  StartLogin("secret");
  ASSERT_EQ(m_first.id, Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST));
  // Two little-endian 32-bit numbers: a fixed one, then the console's own packed version at offset
  // 4.
  ASSERT_EQ(m_first.payload.size(), 8u);
  EXPECT_EQ(GetLe32(m_first.payload.data()), 0x4D2735EFu);
  EXPECT_EQ(GetLe32(m_first.payload.data() + 4), Packed(4, 3, 3, 1));

  Answer(Packed(4, 3, 0, 32));
  // The login request goes out before Pump has run, so it does not wait for ProcessMessages. The
  // server's version is only looked for after pumping.
  const test::ScriptedMessage request = Next();
  ASSERT_TRUE(Pump([&] { return m_session.GetServerVersion() == Packed(4, 3, 0, 32); }));
  ASSERT_EQ(request.id, Id(MessageId::ADMIN_LOGIN_REQUEST));
  // The layout is 4 zero bytes, the name at 4, the password at 44, the time at 84 and 16 zero
  // bytes from 92. Each text is 20 UTF-16 units, or 40 bytes, so 4 + 40 + 40 + 8 + 16 = 108.
  ASSERT_EQ(request.payload.size(), 108u);
  const std::uint8_t* bytes = request.payload.data();
  for (int at : {0, 1, 2, 3}) EXPECT_EQ(bytes[at], 0) << at;
  for (int at = 92; at < 108; ++at) EXPECT_EQ(bytes[at], 0) << at;
  char16_t name[20];
  char16_t password[20];
  // Copied out because a byte buffer does not promise the alignment that char16_t needs.
  std::memcpy(name, bytes + 4, sizeof name);
  std::memcpy(password, bytes + 44, sizeof password);
  EXPECT_EQ(FieldToUtf8(name, 20), "admin");
  EXPECT_EQ(FieldToUtf8(password, 20), "secret");
  std::int64_t sent = 0;
  std::memcpy(&sent, bytes + 84, sizeof sent);
  // The time stamp is in whole seconds and must lie between the start of the test and now.
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, static_cast<std::int64_t>(std::time(nullptr)));

  AdminLoginAcceptedPayload accepted{};
  accepted.administratorIndex = 4;
  accepted.privilegeLevel = 2;
  Send(MessageId::ADMIN_LOGIN_ACCEPTED, 0, AsBytes(accepted));
  Send(MessageId::ADMIN_LOGIN_COMPLETE, 0);
  ASSERT_TRUE(Pump([&] { return m_session.GetState() == ConsoleSessionState::LoggedIn; }));
  EXPECT_EQ(m_session.GetAdministratorIndex(), 4);
  // Privilege level 2 is accepted but does not give full privileges.
  EXPECT_FALSE(m_session.HasFullPrivileges());
  // The name and password that worked are in the profile after the login.
  EXPECT_EQ(m_settings.GetUserName(), "admin");
  EXPECT_EQ(m_settings.GetPassword(), "secret");

  // The poll: one request a second, each answer the session's status.
  for (std::uint16_t round = 1; round <= 2; ++round) {
    // The request arrives by itself, without a call from the test. The answer's numbers depend on
    // the round, 101 and then 102 seconds, so a status left over from the first round would fail
    // the second.
    ASSERT_EQ(Next().id, Id(MessageId::ADMIN_SYSTEM_STATUS_REQUEST));
    AdminSystemStatusPayload status{};
    status.upTimeSeconds = 100 + round;
    status.activeConnections = round;
    status.telexTrunkingStatus = 3;
    status.delecLinksRunning = 6;
    Send(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE, 0, AsBytes(status));
    ASSERT_TRUE(Pump([&] { return m_session.TakeNewStatus(); }));
    EXPECT_EQ(m_session.GetStatus().upTimeSeconds, 100u + round);
    EXPECT_EQ(m_session.GetStatus().activeConnections, round);
    EXPECT_EQ(m_session.GetStatus().rtsState, 3);
    EXPECT_EQ(m_session.GetStatus().delecTotal, 6);
  }
}

TEST_F(ConsoleLink, OnlyServersFrom4_3_0_32AreAccepted) {
  struct Case {
    const char* what;
    Bytes answer;
    bool accepted;
  };
  // One payload is filled in twice; AsBytes takes a copy each time, so old keeps build 31 after
  // the version is changed to 32.
  CompatibilityResponsePayload answer{};
  answer.applicationId = kApplicationIdCrossbar;
  answer.compatible = 1;
  answer.packedVersion = Packed(4, 3, 0, 31);
  const Bytes old = AsBytes(answer);
  answer.packedVersion = Packed(4, 3, 0, 32);
  const Bytes current = AsBytes(answer);
  // The first row is refused although the server calls itself compatible, so the console must
  // judge the version too. The two short rows begin with a 1 but are too short for a whole answer,
  // and they end in the same refusal.
  const Case cases[] = {
      {"4.3.0-31", old, false},
      {"4.3.0-32", current, true},
      {"a 2-byte answer", {1, 0}, false},
      {"a 5-byte answer", {1, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_pending.clear();
    StartLogin();
    Send(MessageId::APPLICATION_COMPATIBILITY_RESPONSE, 0, c.answer);
    if (c.accepted) {
      EXPECT_EQ(Next().id, Id(MessageId::ADMIN_LOGIN_REQUEST));
    } else {
      ASSERT_TRUE(Pump([&] { return m_session.GetLoginProgress() == ConsoleLoginProgress::Failed; }));
      EXPECT_EQ(m_session.GetErrorText(), "Software version is not compatible with Server!");
      EXPECT_EQ(m_session.GetState(), ConsoleSessionState::Failed);
      // The console itself closes the link after a refusal.
      EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
    }
    // The session must have noticed the end of this link before the next row logs in again.
    m_server.Close();
    ASSERT_TRUE(Pump([&] { return !m_session.IsLinkConnected(); }));
  }
}

TEST_F(ConsoleLink, ARejectionClosesTheLinkWithItsReasonsText) {
  // The reason is the single byte of the response and picks the text. Reason 3 gives the same
  // words as the console's own version check.
  const std::pair<std::uint8_t, const char*> cases[] = {
      {1, "Provided user name and/or password is invalid!"},
      {2, "User is already logged on to the system!"},
      {3, "Software version is not compatible with Server!"},
      {4, "Login privelege has been disabled!"},
      {5, "User name can only be used with a Deskset!"},
      {6, "No administative priveleges assigned!"},
      {7, "Login rejected!"},
  };
  for (const auto& [reason, text] : cases) {
    SCOPED_TRACE(reason);
    m_pending.clear();
    StartLogin();
    Answer(Packed(4, 3, 3, 1));
    ASSERT_EQ(Next().id, Id(MessageId::ADMIN_LOGIN_REQUEST));
    // This message arrives in place of ADMIN_LOGIN_ACCEPTED, after the handshake has already
    // succeeded.
    Send(MessageId::CLIENT_LOGIN_RESPONSE, 0, {reason});
    ASSERT_TRUE(Pump([&] { return m_session.GetLoginProgress() == ConsoleLoginProgress::Failed; }));
    EXPECT_EQ(m_session.GetErrorText(), text);
    EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
    m_server.Close();
  }
}

TEST_F(ConsoleLink, SystemOptionsAfterLoginCloseTheLinkOnlyWhenTheServerMoved) {
  // These options arrive during the login and become the baseline that later ones are compared
  // with. The data port 1000 need not be the port the console connected to, and that alone must
  // not close the link.
  tagSystemOptions options{};
  options.primaryServerAddress = Ipv4FromText("127.0.0.1");
  options.primaryServerDataPort = 1000;
  options.primaryServerAudioPort = 2000;
  options.secondaryServerAddress = Ipv4FromText("127.0.0.9");
  options.secondaryServerDataPort = 1009;
  options.telexTifMasterAddress = Ipv4FromText("10.0.0.5");
  // A single address in the array is enough to make the trunking kind Delec.
  options.delecOratisAddress[3] = Ipv4FromText("10.0.0.6");
  LogIn(options);
  EXPECT_EQ(m_session.GetTrunkingKind(), TrunkingKind::Delec);
  EXPECT_TRUE(m_session.HasTelephoneInterface());
  // The secondary server's address and port go into the profile during the login.
  EXPECT_EQ(m_settings.GetSecondaryServerIpAddress(), "127.0.0.9");
  EXPECT_EQ(m_settings.GetSecondaryServerIpPort(), 1009u);
  const std::string server = m_settings.GetServerIPAddress();
  const std::uint32_t dataPort = m_settings.GetDataIpPort();

  // Nothing changed: the link stays (a status poll still comes after it).
  options.telexTrunkMasterAddress = Ipv4FromText("10.0.0.7");
  Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, AsBytes(options));
  ASSERT_TRUE(Pump([&] { return m_session.GetTrunkingKind() == TrunkingKind::Rts; }));
  // Other messages are skipped until a status request turns up, which proves that the link
  // outlived the new options.
  for (;;) {
    const test::ScriptedMessage message = Next();
    ASSERT_NE(message.id, 0xFFFF) << "the link ended";
    if (message.id == Id(MessageId::ADMIN_SYSTEM_STATUS_REQUEST)) break;
  }
  EXPECT_TRUE(m_session.CheckConnection());

  // Only the audio port: closed, nothing written.
  options.primaryServerAudioPort = 2001;
  Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, AsBytes(options));
  EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
  ASSERT_TRUE(Pump([&] { return !m_session.CheckConnection(); }));
  // The session has not failed: it is back to wanting a login, with two retries left and the next
  // attempt due.
  EXPECT_EQ(m_session.GetState(), ConsoleSessionState::LoginRequested);
  EXPECT_EQ(m_session.GetRetriesLeft(), 2);
  EXPECT_TRUE(m_session.IsLoginDue());
  EXPECT_EQ(m_settings.GetServerIPAddress(), server);
  EXPECT_EQ(m_settings.GetDataIpPort(), dataPort);

  // The data port: written, closed.
  m_server.Close();
  m_pending.clear();
  // The second login takes the options with audio port 2001 as its new baseline, so only the data
  // port changes afterwards.
  LogIn(options);
  options.primaryServerDataPort = 1234;
  Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, AsBytes(options));
  EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
  // The profile now holds the new port and no longer leads to the scripted server, so a further
  // login in this test would need the port set back.
  EXPECT_EQ(m_settings.GetDataIpPort(), 1234u);
  EXPECT_EQ(m_settings.GetServerIPAddress(), server);
}

TEST_F(ConsoleLink, MalformedMessagesAreRefusedAndTheSessionGoesOn) {
  LogIn(tagSystemOptions{});
  struct Case {
    std::uint16_t id;
    std::uint16_t parameter;
    Bytes payload;
  };
  // Most rows are cut short or announce more than they carry. The bytes E9 03 are 0x03E9 = 1001 in
  // little-endian order, {51, 0} announces 51 entries and sends none, 299 bytes is one less than a
  // label record, and the empty login response has no reason byte. 4321 is an id outside the
  // catalogue's names.
  const Case cases[] = {
      {Id(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE), 0, Bytes(25)},       // short
      {Id(MessageId::CLIENT_DEBUG_FILTER), 300, Bytes(16)},              // more words than sent
      {Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE), 0, {1, 0, 0xE9, 0x03}},  // 1,001 members, none sent
      {Id(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE), 3, Bytes(126)},
      {Id(MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE), 0, Bytes(11)},
      {Id(MessageId::ADMIN_GRAPHICS_FILE_LIST_RESPONSE), 0, {51, 0}},
      {Id(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS), 0, Bytes(201)},
      {Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE), 10001, Bytes(299)},
      {Id(MessageId::CLIENT_LOGIN_RESPONSE), 0, {}},
      {4321, 0, Bytes(3)},
  };
  for (const Case& c : cases) SendRaw(c.id, c.parameter, c.payload);
  // The seed is fixed and the standard defines this generator's sequence, so a failing run can be
  // repeated with the same messages.
  std::mt19937 random(20261216);
  std::printf("random seed 20261216\n");
  const std::uint16_t ids[] = {1003, 2001, 2004, 2005, 2006, 2008, 2009, 2010, 2011, 2018, 6001, 6003,
                               6005, 6019, 6021, 6024, 6027, 6033, 6036, 6044, 6049, 6052, 6055, 6058};
  // Three of the 24 ids are skipped below, so on average about 262 of the 300 rounds send
  // something.
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 599 bytes, which covers empty, short and overlong payloads.
    Bytes payload(random() % 600);
    for (auto& byte : payload) byte = static_cast<std::uint8_t>(random());
    const std::uint16_t id = ids[random() % std::size(ids)];
    // A well-formed 6003 is a rejection and a moved server closes: neither is malformed.
    if (id == 6003 || id == 2005 || id == 6001) continue;
    SendRaw(id, static_cast<std::uint16_t>(random()), payload);
  }
  // The session still answers: a status after all of it arrives.
  AdminSystemStatusPayload status{};
  // A random payload may itself pass as a status, so the wait below looks for this number and not
  // just for any new status.
  status.activeConnections = 77;
  Send(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE, 0, AsBytes(status));
  ASSERT_TRUE(Pump([&] { return m_session.TakeNewStatus() && m_session.GetStatus().activeConnections == 77; }));
  EXPECT_TRUE(m_session.CheckConnection());
  EXPECT_EQ(m_session.GetState(), ConsoleSessionState::LoggedIn);
}

// The SIP registrations view over the session against a scripted server:
// the server's own registrations hidden at the primary's address, then at
// the secondary's once the status says it is active.
TEST_F(ConsoleLink, TheSipRegistrationsViewHidesTheServersOwnAtTheActiveAddress) {
  // The two addresses are the ones the view must tell apart; neither is the loopback address the
  // session is really connected to.
  tagSystemOptions options{};
  options.primaryServerAddress = Ipv4FromText("10.0.0.1");
  options.secondaryServerAddress = Ipv4FromText("10.0.0.2");
  options.primaryServerDataPort = static_cast<std::uint16_t>(m_settings.GetDataIpPort());
  LogIn(options);
  CConsoleViewLink link(m_session);
  test::CFakeSipView view;
  CSipRegistrationsLogic logic(link, view, m_store.SystemOptions());
  // A count of 3 in the first two bytes, then rows of 188 bytes from offset 4: 4 + 3 x 188 = 568.
  // In each row the user stands at the start and the contact at offset 72.
  Bytes answer(4 + 3 * 188, 0);
  PutLe16(answer.data(), 3);
  const char* contacts[] = {"sip:own@10.0.0.1:5060", "sip:near@110.0.0.1:5060", "sip:two@10.0.0.2:5070"};
  for (int i = 0; i < 3; ++i) {
    // Skips "sip:" and copies three letters, such as "own"; the zeros already in the buffer end
    // the text.
    std::memcpy(&answer[4 + i * 188], contacts[i] + 4, 3);
    std::memcpy(&answer[4 + i * 188 + 72], contacts[i], std::strlen(contacts[i]));
  }
  const auto refresh = [&](const char* expected) {
    // The count before the refresh tells a new display from the one left by an earlier call.
    const int shown = view.shown;
    // Both timers are fired by hand, so the test does not wait for the polling cycle to send its
    // request.
    logic.OnTimer(CPollCycle::kRestTimer);
    logic.OnTimer(CPollCycle::kAskTimer);
    // Status polls and other messages may come first and are passed over; 0xFFFF means that the
    // link has ended.
    for (test::ScriptedMessage message = Next(); message.id != Id(MessageId::ADMIN_SIP_REGISTRATIONS_REQUEST);
         message = Next())
      ASSERT_NE(message.id, 0xFFFF) << "no request";
    Send(MessageId::ADMIN_SIP_REGISTRATIONS_RESPONSE, 0, answer);
    ASSERT_TRUE(Pump([&] { return view.shown > shown; }));
    std::string users;
    // Takes four characters after "sip:", which gives "own@", "near" and "two@". A refresh that
    // hides the first row therefore reads "neartwo@".
    for (const SipRegistrationRow& row : view.rows) users += row.contact.substr(4, 4);
    EXPECT_EQ(users, expected);
  };
  refresh("neartwo@");
  AdminSystemStatusPayload status{};
  status.failoverStatus = 4;
  Send(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE, 0, AsBytes(status));
  // The session must have taken in the new status before the next refresh, since that is where the
  // active address comes from. After it the secondary's row is hidden and the primary's returns.
  ASSERT_TRUE(Pump([&] { return m_session.GetStatus().failoverState == 4; }));
  refresh("own@near");
}

}  // namespace
}  // namespace orun
