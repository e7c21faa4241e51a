// Client login over loopback: a test client built from client/ and the
// message catalogue logs in to the data-port listener, receives its initial
// configuration, talks, and logs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "common/log/CDebugFilter.h"
#include "common/net/MessageCatalogue.h"
#include "platform/Clock.h"
#include "server/config/ConfigurationLock.h"
#include "server/link/CClientConnectionHandler.h"
#include "server/link/CLoginThrottle.h"
#include "server/session/CClientSession.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "tests/support/OneLinkLoop.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::CClientWorld;
using test::CTestConnection;
using test::CTestServer;
using test::ReceivedMessage;
using test::WaitFor;

// Tests a login from end to end, with the server's handlers and each test client running on
// threads of their own. A test first completes the fixture's world, then makes a CTestServer,
// which puts that world in the process environment, and then one CTestConnection per client. What
// the server has done shows only later, so a test waits for a message or a session state before it
// reads more. At the end of a scope links close first; the server then waits until no handler is
// alive, and only after that may the world go.
constexpr int kPanel = 3;
constexpr int kOther = 4;
constexpr int kDevice = 7;

// GoogleTest makes a new fixture for each test, so a world changed by one test (disabled labels,
// extra selectors, hand-set counts) never reaches the next.
class ClientLogin : public ::testing::Test {
 protected:
  // The labels come first because the selectors store their ids. The panel's two selectors, desk4
  // and then the party line, fix the label records and the selector list size that the first test
  // expects; changing them here changes that list.
  ClientLogin() {
    panelLabel = world.AddLoginClient(kPanel, test::kPanelType, "desk3", "secret");
    otherLabel = world.AddLoginClient(kOther, test::kPanelType, "desk4", "other");
    deviceLabel = world.AddLoginClient(kDevice, test::kPortlinkType, "radio7", "device");
    partyLine = world.AddPartyLine();
    world.AddSelector(kPanel, otherLabel, kSelectorTalk);
    world.AddSelector(kPanel, partyLine, kSelectorTalkListen);
    world.Panel(kPanel).flags6 |= kAlwaysRestoreTalksOnReconnect;
  }

  // Reduces messages to their ids, in the order received, so that one vector comparison checks
  // content, order and count together.
  static std::vector<std::uint16_t> Ids(const std::vector<ReceivedMessage>& messages) {
    std::vector<std::uint16_t> ids;
    for (const auto& m : messages) ids.push_back(m.id);
    return ids;
  }
  // The login-complete message ends the initial configuration, so once it is there everything sent
  // before it has been received too. Waiting for the accepted message instead would let a test
  // read a half-received configuration.
  static bool LoggedIn(const test::CTestClient& client) { return client.Has(MessageId::CLIENT_LOGIN_COMPLETE); }
  CClientSession& Session(int client) { return world.Session(client); }

  CClientWorld world;
  std::int16_t panelLabel = 0, otherLabel = 0, deviceLabel = 0, partyLine = 0;
};

TEST_F(ClientLogin, PanelReceivesItsConfigurationInOrderTalksAndLogsOut) {
  CTestServer server(world);
  // The constructor returns only once the compatibility answer has arrived, which makes that
  // answer the first message in every fresh client's list.
  CTestConnection link(server.Port());
  link.client.Login("desk3", "secret");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(link.client); }));

  std::vector<ReceivedMessage> got = link.client.Received();
  // With the answer gone the indexes below match the expected list: got[0] is the accepted
  // message, got[3] the client options, got[6] the label start marker.
  got.erase(got.begin());  // the compatibility answer
  // The label records come before the selector assignments that refer to them: the marker, the
  // panel's own label, then one record per selector in selector order. Two selectors therefore
  // give four label-list messages.
  const std::vector<std::uint16_t> expected = {
      Id(MessageId::CLIENT_LOGIN_ACCEPTED),
      Id(MessageId::CLIENT_DEBUG_FILTER),
      Id(MessageId::CLIENT_AUDIO_SETTINGS),
      Id(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS),
      Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS),
      Id(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS),
      Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE),  // start marker
      Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE),  // own label
      Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE),  // selector: desk4
      Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE),  // selector: party line
      Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS),
      Id(MessageId::CLIENT_CONNECTION_STATE_CHANGE),
      Id(MessageId::SYSTEM_CONNECTION_STATE_CHANGE),
      Id(MessageId::CONFIGURATION_DATA_SYSTEM_LIST),
      Id(MessageId::CLIENT_LOGIN_COMPLETE),
  };
  // An ASSERT, because the checks below index into got up to 11 and would read past its end if
  // messages were lacking.
  ASSERT_EQ(Ids(got), expected);

  // Layouts: every payload fits its message, reserved bytes are zero.
  for (const auto& m : got)
    EXPECT_EQ(CheckMessagePayload(m.id, m.parameter, m.payload.data(), m.payload.size()), PayloadCheck::Ok)
        << MessageName(m.id);
  // The size is asserted before the copy so that memcpy cannot read past a short payload; copying
  // also avoids reading a struct out of a byte buffer with no alignment promise.
  LoginAcceptedPayload accepted;
  ASSERT_EQ(got[0].payload.size(), sizeof accepted);
  std::memcpy(&accepted, got[0].payload.data(), sizeof accepted);
  EXPECT_EQ(accepted.clientIndex, kPanel);
  EXPECT_EQ(accepted.clientType, test::kPanelType);
  EXPECT_EQ(WideFieldToUtf8(accepted.labelText), "desk3");
  EXPECT_TRUE(std::all_of(std::begin(accepted.reserved92), std::end(accepted.reserved92), [](auto b) { return b == 0; }));
  EXPECT_EQ(got[3].parameter, kPanel);
  EXPECT_EQ(got[3].payload.size(), kPanelClientOptionsBytes);
  EXPECT_EQ(got[4].payload.size(), 200u);
  // The start marker is told from a label record by its parameter 0xFFFF and its empty payload; a
  // record carries its label id in the parameter.
  EXPECT_EQ(got[6].parameter, 0xFFFF);
  EXPECT_TRUE(got[6].payload.empty());
  EXPECT_EQ(got[7].parameter, static_cast<std::uint16_t>(panelLabel));
  EXPECT_EQ(got[8].parameter, static_cast<std::uint16_t>(otherLabel));
  EXPECT_EQ(got[9].parameter, static_cast<std::uint16_t>(partyLine));
  // Only the used entries travel, not the whole table: a header and the two selectors the fixture
  // added. A third selector there would make this 3 * kSelectorEntryBytes.
  EXPECT_EQ(got[10].payload.size(), kSelectorHeaderBytes + 2 * kSelectorEntryBytes);
  EXPECT_EQ(got[11].payload.size(), kClientBitSetBytes);

  CClientSession& session = Session(kPanel);
  EXPECT_TRUE(session.IsActive());
  EXPECT_EQ(session.LoginCount().load(), 1u);
  // Talk requests are a bit set counted from the first label id, so a label equal to kFirstLabelId
  // is bit 0 and one five higher is bit 5.
  const auto bit = static_cast<std::uint16_t>(otherLabel - kFirstLabelId);
  link.client.SendTalk(MessageId::DESKSET_TALK_ON, otherLabel);
  // Waiting here before the talk-off is sent matters: with both sent at once the bit could be set
  // and cleared again between two looks at it.
  EXPECT_TRUE(WaitFor([&] { return session.Requests().TalkRequests().TestBit(bit); }));
  link.client.SendTalk(MessageId::DESKSET_TALK_OFF, otherLabel);
  EXPECT_TRUE(WaitFor([&] { return !session.Requests().TalkRequests().TestBit(bit); }));

  link.Close();
  // The server learns of the closed link on its own thread, hence the wait. The two checks after
  // it look only once, so they rely on the session being inactive and the client offline by the
  // time the count reaches 0.
  EXPECT_TRUE(WaitFor([&] { return session.LoginCount().load() == 0; }));
  EXPECT_FALSE(session.IsActive());
  EXPECT_FALSE(world.tables->IsOnline(kPanel));
}

// The world gets one client for each reason that depends on the client itself; the other reasons
// come from the name, password, program or version in the row.
TEST_F(ClientLogin, EveryRejectionReasonIsAnsweredAndTheLinkStaysOpen) {
  world.AddLoginClient(250, test::kPanelType, "far", "far");
  world.AddLoginClient(8, test::kPanelType, "crypt", "crypt");
  // Enciphered audio is what makes this client too much for an old program; its index, 8, is well
  // below 200, so the index rule cannot be what refuses it.
  world.configuration->AudioSettings().Get(8)->encryptionMethod = kAesFixed128BitKey;
  world.AddLoginClient(9, test::kPanelType, "off", "off");
  world.configuration->SetLabelDisabled(9, true);
  world.AddLoginClient(10, test::kPanelType, "busy", "busy");
  // Counting a login by hand makes the client look logged on without a second link, so the row for
  // it needs no set-up of its own.
  Session(10).LoginCount().store(1);

  // The application and version are properties of the connection and the name and password of the
  // request; the reason is the single byte expected in the answer.
  struct Row {
    const char* what;
    std::uint32_t application;
    std::uint32_t version;
    const char* name;
    const char* password;
    LoginRejectReason reason;
  };
  const std::uint32_t current = test::PackedVersion(4, 3, 3, 1);
  // The first four rows share one reason, so a caller cannot tell an unknown name from a wrong
  // password. The two device rows test the reservation from both sides: a Portlink program on a
  // panel label, and a panel program on a Portlink label.
  const Row rows[] = {
      {"wrong password", kApplicationIdDeskset, current, "desk3", "wrong", LoginRejectReason::InvalidCredentials},
      {"unknown name", kApplicationIdDeskset, current, "nobody", "secret", LoginRejectReason::InvalidCredentials},
      {"empty name and password", kApplicationIdDeskset, current, "", "", LoginRejectReason::InvalidCredentials},
      {"name with another case", kApplicationIdDeskset, current, "DESK3", "secret",
       LoginRejectReason::InvalidCredentials},
      {"already logged on", kApplicationIdDeskset, current, "busy", "busy", LoginRejectReason::AlreadyLoggedOn},
      {"version too old", kApplicationIdDeskset, test::PackedVersion(2, 2, 0, 0), "desk3", "secret",
       LoginRejectReason::IncompatibleSoftware},
      {"index 200 and up before 4.0", kApplicationIdDeskset, test::PackedVersion(3, 5, 0, 0), "far", "far",
       LoginRejectReason::IncompatibleSoftware},
      {"enciphered audio before 4.0", kApplicationIdDeskset, test::PackedVersion(3, 5, 0, 0), "crypt", "crypt",
       LoginRejectReason::IncompatibleSoftware},
      {"login disabled", kApplicationIdDeskset, current, "off", "off", LoginRejectReason::LoginDisabled},
      {"Portlink on a panel label", kApplicationIdPortlink, current, "desk3", "secret",
       LoginRejectReason::NameReservedForDevice},
      {"panel program on a Portlink label", kApplicationIdDeskset, current, "radio7", "device",
       LoginRejectReason::NameReservedForDevice},
  };
  CTestServer server(world);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The program sends its identity when it connects, so a row with another application or
    // version needs a link of its own. The link closes at the end of each row.
    CTestConnection link(server.Port(), row.application, row.version);
    link.client.Login(row.name, row.password);
    ASSERT_TRUE(WaitFor([&] { return link.client.Has(MessageId::CLIENT_LOGIN_REJECTED); }));
    // The compatibility answer is in the list as well, so the loop passes over other messages and
    // checks the refusal: one byte, the reason.
    for (const auto& m : link.client.Received()) {
      if (m.id != Id(MessageId::CLIENT_LOGIN_REJECTED)) continue;
      ASSERT_EQ(m.payload.size(), 1u);
      EXPECT_EQ(m.payload[0], static_cast<std::uint8_t>(row.reason));
    }
    // A single refusal must leave the link usable, since a user may type the password again; the
    // test after this one does just that.
    EXPECT_TRUE(link.client.IsConnected());
    EXPECT_FALSE(link.client.Has(MessageId::CLIENT_LOGIN_ACCEPTED));
  }
  // No refusal left a login counted behind it.
  for (int client : {kPanel, kDevice, 8, 9, 250}) EXPECT_EQ(Session(client).LoginCount().load(), 0u) << client;
  // The count set by hand must still be 1: a refusal that lowered it would free a client that is
  // counted as logged on, and the next login would be let in.
  EXPECT_EQ(Session(10).LoginCount().load(), 1u);
}

// One wrong password followed by the right one succeeds on the same link, while a link that sends
// kMaxLoginFailures wrong ones is closed by the server.
TEST_F(ClientLogin, ARefusedLoginMayBeRetriedButRepeatedFailuresCloseTheLink) {
  CTestServer server(world);
  CTestConnection link(server.Port());
  link.client.Login("desk3", "wrong");
  ASSERT_TRUE(WaitFor([&] { return link.client.Count(MessageId::CLIENT_LOGIN_REJECTED) == 1; }));
  link.client.Login("desk3", "secret");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(link.client); }));
  link.Close();

  CTestConnection guesser(server.Port());
  // The guesses are queued without waiting for answers, so the server has to count them itself; it
  // cannot rely on a client that waits its turn.
  for (int i = 0; i < kMaxLoginFailures; ++i) guesser.client.Login("desk3", "guess" + std::to_string(i));
  EXPECT_TRUE(WaitFor([&] { return !guesser.client.IsConnected(); }));
  // An upper bound and not an equality: the link is closing, so the last refusals may not reach
  // the client before it is gone.
  EXPECT_LE(guesser.client.Count(MessageId::CLIENT_LOGIN_REJECTED), kMaxLoginFailures);
}

TEST_F(ClientLogin, ANameFromAnUnknownPeerIsLoggedEscapedAndGuessesAreSlowedButNotTheRightPassword) {
  CTestServer server(world);
  test::CTraceCapture trace;
  std::array<std::uint32_t, CDebugFilter::kMaxWords> saved{};
  // GetFilters fills the array and returns how many words are in use; both are needed to put the
  // filter back at the end.
  const int savedCount = DebugFilter().GetFilters(saved);
  const std::uint32_t everything = 0x7FFFFFFFu;  // every type, target, category and identifier
  DebugFilter().SetFilters(1, &everything, false);
  CTestConnection link(server.Port());
  // The name holds a line break followed by what looks like a time, and a character that reverses
  // the direction of the text after it. Written raw, it would look like a log line of its own.
  link.client.Login("x\r\n12:00 forged\u202E", "wrong");
  ASSERT_TRUE(WaitFor([&] { return link.client.Count(MessageId::CLIENT_LOGIN_REJECTED) == 1; }));
  EXPECT_GE(trace.Count("[x\\x0D\\x0A12:00 forged\\u{202E}]"), 1) << trace.All();
  EXPECT_EQ(trace.Count("\r\n12:00"), 0);
  EXPECT_EQ(trace.Count("\u202E"), 0);
  // Each further miss from this address waits longer before its answer.
  const auto start = std::chrono::steady_clock::now();
  link.client.Login("desk3", "guess");
  ASSERT_TRUE(WaitFor([&] { return link.client.Count(MessageId::CLIENT_LOGIN_REJECTED) == 2; }));
  // Sent only after the second refusal has arrived, so the two delays follow one another and add
  // up.
  link.client.Login("desk3", "guess2");
  ASSERT_TRUE(WaitFor([&] { return link.client.Count(MessageId::CLIENT_LOGIN_REJECTED) == 3; }));
  // The second miss is held at least 100 ms and the third at least 200 ms, 300 ms together. The
  // clock started after the first refusal, so that one's delay is not counted. Being a lower
  // bound, the check cannot fail on a slow machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100 + 200));
  // The right password is never locked out.
  link.client.Login("desk3", "secret");
  EXPECT_TRUE(WaitFor([&] { return LoggedIn(link.client); }));
  DebugFilter().SetFilters(savedCount, saved.data(), false);
}

TEST_F(ClientLogin, AHeldRefusalLeavesTheOtherLinksOfItsLoopAnsweredAndALaterRequestWaitsForIt) {
  // Made before the server and the connections, because the limit to one loop can only take effect
  // before the link loops exist.
  test::COneLinkLoop oneLoop;
  CTestServer server(world);
  CTestConnection other(server.Port());
  CTestConnection guesser(server.Port());
  // With more than one loop the two links might be served by different ones, and the other link's
  // answers would prove nothing about a held refusal; the test is skipped then.
  if (!test::COneLinkLoop::IsOnlyLinkLoop()) GTEST_SKIP() << "the link loops were made before this test";
  // Earlier misses from this address: the next refusal waits the longest delay.
  for (int i = 0; i < 5; ++i) (void)CLoginThrottle::ForClientLogins().NoteRefusal(test::kLoopbackHost);
  // Taken before the request is sent, so the measured time covers the whole delay and the lower
  // bound below is sound.
  const auto sent = std::chrono::steady_clock::now();
  guesser.client.Login("desk3", "wrong");
  const auto refused = [&] { return guesser.client.Has(MessageId::CLIENT_LOGIN_REJECTED); };
  // Counts the compatibility round trips the other link completes while the refusal is
  // outstanding. If the handler slept on the loop to delay its answer, the count would stay at 0.
  EXPECT_GE(test::RoundTripsUntil(other, refused), 3) << "the other link waited for the refusal";
  ASSERT_TRUE(WaitFor(refused));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(CLoginThrottle::kMaxDelayMs));

  // A right password sent before the next refusal's answer is served after it.
  guesser.client.Clear();
  // Both requests go out back to back, so the right password is sent without waiting for the
  // refusal. The client's list was emptied just before, so ids[0] is the first answer to these
  // two.
  guesser.client.Login("desk3", "wrong again");
  guesser.client.Login("desk3", "secret");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(guesser.client); }));
  const std::vector<std::uint16_t> ids = Ids(guesser.client.Received());
  ASSERT_GE(ids.size(), 2u);
  // Refused first, then accepted: the held request is not overtaken, so a client can match answers
  // to requests by their order.
  EXPECT_EQ(ids[0], Id(MessageId::CLIENT_LOGIN_REJECTED));
  EXPECT_EQ(ids[1], Id(MessageId::CLIENT_LOGIN_ACCEPTED));
  const std::vector<ReceivedMessage> got = guesser.client.Received();
  EXPECT_EQ(got[0].payload, std::vector<std::uint8_t>{static_cast<std::uint8_t>(LoginRejectReason::InvalidCredentials)});
}

// Client 20 takes any name that comes with its password; client 21 is found by a domain login,
// here with a name in another case than its label, which an ordinary login would refuse.
TEST_F(ClientLogin, AnonymousAndDomainLoginsFindTheirClients) {
  world.AddLoginClient(20, test::kPanelType, "guest", "open");
  world.configuration->SetLabelFlagB(20, kAllowAnonymousLogin, true);
  world.AddLoginClient(21, test::kPanelType, "Domain.User", "");
  world.configuration->SetLabelFlagB(21, kUseDomainAuthentication, true);
  {
    // The inner scope closes both links and then the server, whose destructor waits for the
    // handlers to end. The checks after the brace can therefore look once, without waiting.
    CTestServer server(world);
    // Right name, wrong password that a free anonymous label has: logs in there, under the given name.
    CTestConnection anonymous(server.Port());
    anonymous.client.Login("desk4", "open");
    ASSERT_TRUE(WaitFor([&] { return LoggedIn(anonymous.client); }));
    EXPECT_TRUE(Session(20).IsActive());
    EXPECT_FALSE(Session(kOther).IsActive());
    // Index 0 is the compatibility answer, so index 1 is the first answer to the login.
    const ReceivedMessage accepted = anonymous.client.Received()[1];
    ASSERT_EQ(accepted.id, Id(MessageId::CLIENT_LOGIN_ACCEPTED));
    LoginAcceptedPayload payload;
    std::memcpy(&payload, accepted.payload.data(), sizeof payload);
    // The index is that of the anonymous client, 20, while the text is the name the user gave. A
    // panel that trusted the name alone would take itself for client 4.
    EXPECT_EQ(payload.clientIndex, 20);
    EXPECT_EQ(WideFieldToUtf8(payload.labelText), "desk4");

    CTestConnection domain(server.Port());
    domain.client.Login("domain.user", "", true);
    ASSERT_TRUE(WaitFor([&] { return LoggedIn(domain.client); }));
    EXPECT_TRUE(Session(21).IsActive());
  }
  // Every handler is gone (the family count orders its work before this): logout restored the name.
  EXPECT_FALSE(Session(20).IsActive());
  EXPECT_EQ(world.configuration->GetLabelText(20, 0, true), "guest");
}

// The programs here say Windows x86 of this version: a Linux Deskset keeps
// its type, a label of another panel type becomes a Windows desktop panel.
TEST_F(ClientLogin, APanelsTypeFollowsItsPlatformAndALinuxDesksetKeepsItsOwn) {
  // Both differ from the type 10 of the Windows desktop panel, so a change of type can be seen: 11
  // has to become 10, while 19 has to stay.
  constexpr std::uint8_t kLinux = 19, kMobile = 11;
  world.AddLoginClient(20, kLinux, "linux", "one");
  world.AddLoginClient(21, kMobile, "mobile", "two");
  {
    CTestServer server(world);
    CTestConnection desk(server.Port());
    desk.client.Login("linux", "one");
    CTestConnection phone(server.Port());
    phone.client.Login("mobile", "two");
    ASSERT_TRUE(WaitFor([&] { return LoggedIn(desk.client) && LoggedIn(phone.client); }));
  }
  // Read after both handlers have gone, so the checks also show that logging out does not give
  // client 21 its old type back.
  EXPECT_EQ(world.configuration->ClientTypeOf(20), kLinux);
  EXPECT_EQ(world.configuration->ClientTypeOf(21), test::kPanelType);
}

TEST_F(ClientLogin, ASecondLoginAfterLogoutRestoresTheTalksOfBothSides) {
  // The fixture gives only desk3 a talk selector to desk4 and the restore option; the way back
  // needs both on desk4 as well, set before it logs in.
  world.AddSelector(kOther, panelLabel, kSelectorTalk);
  world.Panel(kOther).flags6 |= kAlwaysRestoreTalksOnReconnect;
  CTestServer server(world);
  CTestConnection other(server.Port());
  other.client.Login("desk4", "other");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(other.client); }));
  {
    CTestConnection first(server.Port());
    first.client.Login("desk3", "secret");
    ASSERT_TRUE(WaitFor([&] { return LoggedIn(first.client); }));
    first.client.SendTalk(MessageId::DESKSET_TALK_ON, otherLabel);
    other.client.SendTalk(MessageId::DESKSET_TALK_ON, panelLabel);
    // Both talks must be recorded by the server before the scope closes the first link, or there
    // would be nothing to restore.
    ASSERT_TRUE(WaitFor([&] {
      return Session(kPanel).Requests().TalkRequests().TestBit(static_cast<std::uint16_t>(otherLabel - kFirstLabelId)) &&
             Session(kOther).Requests().TalkRequests().TestBit(static_cast<std::uint16_t>(panelLabel - kFirstLabelId));
    }));
  }
  // While the old login is still counted, a new one for the same client is refused as already
  // logged on, so the test waits for the count to fall.
  ASSERT_TRUE(WaitFor([&] { return Session(kPanel).LoginCount().load() == 0; }));
  // Empties the list so that a restore message found later was received after the first session
  // had ended.
  other.client.Clear();

  CTestConnection second(server.Port());
  second.client.Login("desk3", "secret");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(second.client); }));
  std::vector<std::uint16_t> restored;
  for (const auto& m : second.client.Received())
    if (m.id == Id(MessageId::CLIENT_RESTORE_TALK_SELECTOR)) restored.push_back(GetLe16(m.payload.data()));
  // Exactly one entry, compared as a whole vector, so a duplicate fails too, as would the party
  // line, to which the panel never talked. The payload starts with the label id, low byte first:
  // 10123 (0x278B) arrives as 8B 27.
  EXPECT_EQ(restored, std::vector<std::uint16_t>{static_cast<std::uint16_t>(otherLabel)});
  // The other panel was talking to this one when it left: it is told to talk again.
  ASSERT_TRUE(WaitFor([&] { return other.client.Has(MessageId::CLIENT_RESTORE_TALK_SELECTOR); }));
  for (const auto& m : other.client.Received())
    if (m.id == Id(MessageId::CLIENT_RESTORE_TALK_SELECTOR)) {
      EXPECT_EQ(GetLe16(m.payload.data()), static_cast<std::uint16_t>(panelLabel));
    }
}

TEST_F(ClientLogin, APanelWith1100SelectorsReceivesEveryLabelInOrder) {
  // The fixture's two selectors are dropped first; with them still there the loop would write two
  // entries past the table's limit.
  world.Selectors(kPanel).selectorCount = 0;
  std::vector<std::int16_t> labels;
  for (int n = 0; n < kMaxSelectors; ++n) {
    // Clients of other local systems: labels the panel may show, 1,000 to a system.
    const std::int16_t id = world.configuration->AllocateLabel(kSystemLocal, 1 + n / 1000, kKindClient, n % 1000);
    ASSERT_NE(id, kNoLabel);
    labels.push_back(id);
    world.AddSelector(kPanel, id, kSelectorTalk);
  }
  CTestServer server(world);
  CTestConnection link(server.Port());
  link.client.Login("desk3", "secret");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(link.client); }, 5000));
  std::vector<std::uint16_t> sentLabels;
  const std::vector<ReceivedMessage> got = link.client.Received();
  // The start marker has the same id but an empty payload, so testing the payload leaves just the
  // real label records.
  for (const auto& m : got)
    if (m.id == Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE) && !m.payload.empty())
      sentLabels.push_back(m.parameter);
  // One more than the selectors, for the panel's own label, which comes first: 1,100 selectors
  // make 1,101 records. That is also why the loop below compares i + 1 with i.
  ASSERT_EQ(sentLabels.size(), labels.size() + 1);
  EXPECT_EQ(sentLabels[0], static_cast<std::uint16_t>(panelLabel));
  for (std::size_t i = 0; i < labels.size(); ++i) ASSERT_EQ(sentLabels[i + 1], static_cast<std::uint16_t>(labels[i]));
  EXPECT_EQ(got.back().id, Id(MessageId::CLIENT_LOGIN_COMPLETE));
  // A login this size puts over a thousand messages in the session's queue; none may be dropped,
  // or the panel would lack labels without knowing.
  EXPECT_EQ(Session(kPanel).Queue().GetDropCount(), 0u);
}

TEST_F(ClientLogin, PrivilegedRequestsOfAnUnprivilegedClientChangeNothing) {
  // Gives the membership request something to remove: the device has this one selector, and an
  // update that lists no members would take it away.
  world.AddSelector(kDevice, partyLine, kSelectorTalk);
  // desk4 has the rights desk3 lacks.
  world.Panel(kOther).administratorPrivileges = 1;
  ASSERT_TRUE(world.configuration->ClientOptions().SetButtonEnable(kOther, 0, true));
  const DisableRequestPayload disable{static_cast<std::uint16_t>(deviceLabel), 1};
  // The head of a membership update written out by hand: the label id with its low byte first,
  // then a member count of 0 in two bytes.
  const std::uint8_t noMembers[4] = {static_cast<std::uint8_t>(partyLine & 0xFF),
                                     static_cast<std::uint8_t>(partyLine >> 8), 0, 0};
  // Each request set ends with a request whose answer tells that the others were served.
  auto requestAll = [&](const char* name, const char* password) {
    CTestServer server(world);
    CTestConnection link(server.Port());
    link.client.Login(name, password);
    ASSERT_TRUE(WaitFor([&] { return LoggedIn(link.client); }));
    link.client.Send(MessageId::DISABLE_REQUEST, 0, &disable, sizeof disable);
    link.client.Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, static_cast<std::uint16_t>(partyLine), noMembers,
                     sizeof noMembers);
    link.client.Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, static_cast<std::uint16_t>(partyLine), nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return link.client.Has(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE); }));
  };

  // The client without rights goes first, because the second run really changes the configuration
  // and would hide a wrongful change.
  requestAll("desk3", "secret");
  // Starts as true, so the check passes only if the call really wrote false.
  bool disabled = true;
  world.configuration->GetLabelDisabled(deviceLabel, disabled);
  EXPECT_FALSE(disabled);
  EXPECT_EQ(world.Selectors(kDevice).selectorCount, 1);

  // The same bytes from a client with the rights do disable the device and remove its selector.
  // This shows the requests were well formed, so in the first run only the lack of rights stopped
  // them.
  requestAll("desk4", "other");
  world.configuration->GetLabelDisabled(deviceLabel, disabled);
  EXPECT_TRUE(disabled);
  EXPECT_EQ(world.Selectors(kDevice).selectorCount, 0);
}

// With the clock stopped an idle link's wait lasts a whole keep-alive
// interval (1,250 ms) each time, so whatever reaches the panel within half
// a second came through a wake: a flag of its own, its label disabled, the
// family's shutdown.
TEST_F(ClientLogin, AnIdlePanelsLinkIsWokenByItsChangesAndTheShutdown) {
  CManualClock clock;
  SetProcessClock(&clock);
  // Restores the clock on every way out, a failed ASSERT included. It is declared after the clock
  // and before the server, so the links and the server go first, then the process clock is reset,
  // and last the manual clock is destroyed.
  struct RestoreClock {
    ~RestoreClock() { SetProcessClock(nullptr); }
  } restore;
  // Well under the 1,250 ms keep-alive interval, so a link that merely reached the end of its wait
  // is too late to pass.
  constexpr auto kPrompt = std::chrono::milliseconds(500);
  // Measures real time with steady_clock, since the process clock stands still here. The result of
  // WaitFor is not used: the elapsed time alone decides.
  const auto within = [&](auto done) {
    const auto start = std::chrono::steady_clock::now();
    WaitFor(done);
    return std::chrono::steady_clock::now() - start < kPrompt;
  };
  CTestServer server(world);
  CTestConnection panel(server.Port());
  panel.client.Login("desk3", "secret");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(panel.client); }));
  // Without this pause the change could be picked up by a pass that was already running, and the
  // test would pass without any wake.
  SleepMs(200);  // the link is in its idle wait

  // The login itself has sent these settings, so the test looks for one more than before and not
  // for the first.
  const int before = panel.client.Count(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS);
  world.configuration->ClientFlags().Set(ClientFlag::UserInterfaceSettings, kPanel);
  EXPECT_TRUE(within([&] {
    return panel.client.Count(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS) == before + 1;
  })) << "a change flag wakes the link";

  {
    // The lock is released at the closing brace, before the test waits for the link to log the
    // client out.
    const CConfigurationEditLock store(*world.configuration);
    world.configuration->SetLabelDisabled(panelLabel, true);
  }
  EXPECT_TRUE(within([&] { return Session(kPanel).LoginCount().load() == 0; })) << "disabling the label wakes the link";

  // Disabling the label has ended desk3's login, so the shutdown needs another idle link to wake.
  CTestConnection other(server.Port());
  other.client.Login("desk4", "other");
  ASSERT_TRUE(WaitFor([&] { return LoggedIn(other.client); }));
  SleepMs(200);
  // The condition is true at once, so what is measured is the Shutdown call itself.
  EXPECT_TRUE(within([&] {
    ClientHandlerFamily().Shutdown();
    return true;
  })) << "the family's shutdown wakes the link";
  // The family is shared by the whole process; without this it would go on refusing new handlers
  // after the test.
  ClientHandlerFamily().Admit();
}

}  // namespace
}  // namespace orun
