// Administration sessions over loopback: a console logs in through the
// data-port listener at each privilege level, receives the initial
// configuration in order, and is sent what other writers change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "common/net/MessageCatalogue.h"
#include "common/records/DomainLoginKey.h"
#include "common/records/LabelRecord.h"
#include "common/net/AdministrationMessages.h"
#include "server/admin/COverseerConnectionHandler.h"
#include "server/admin/tests/ConsoleHandlers.h"
#include "server/services/AdministrationServices.h"
#include "platform/Clock.h"
#include "server/config/CLabelEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/link/CLoginThrottle.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "tests/support/OneLinkLoop.h"
#include "tests/support/RawTcpPeer.h"

namespace orun {
namespace {

using test::CClientWorld;
using test::CTestConnection;
using test::CTestServer;
using test::PackedVersion;
using test::ReceivedMessage;
using test::WaitFor;

// Client numbers. They also index labels and, for an accepted login, are the administratorIndex
// the answer must carry.
constexpr int kStandard = 1, kDiagnostic = 2, kNone = 3, kSuspended = 4, kDomain = 5;

class AdministrationLogin : public ::testing::Test {
 protected:
  // Sets up one administrator for each outcome a login can have. Nothing connects here, so the
  // records are complete before a test opens its first link.
  AdministrationLogin() {
    AdministrationHandlerFamily().Admit();
    // The master record lies outside the client numbers, at -1, and an accepted master login
    // reports that same index.
    tagClientCredentials* master = world.configuration->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    AddAdministrator(kStandard, "std", "stdpw", kStandardPrivileges);
    AddAdministrator(kDiagnostic, "diag", "diagpw", kDiagnosticPrivileges);
    AddAdministrator(kNone, "none", "nonepw", kNoPrivileges);
    // Suspended and without privileges at once, so that the reason sent back shows which of the
    // two is checked first.
    AddAdministrator(kSuspended, "susp", "susppw", kNoPrivileges);
    world.configuration->SetLabelDisabled(labels[kSuspended], true);
    // This client has a plain password as well as the domain flag, which lets a test show that the
    // plain one is refused while the flag is set.
    AddAdministrator(kDomain, "Dom.User", "dompw", kStandardPrivileges);
    world.configuration->SetLabelFlagB(labels[kDomain], kUseDomainAuthentication, true);
    partyLine = world.AddPartyLine();
  }
  // The handlers work on other threads and use world, so the links are closed and the live
  // handlers awaited before the members go.
  ~AdministrationLogin() override {
    connections.clear();
    WaitFor([] { return AdministrationHandlerFamily().LiveCount() == 0; });
  }

  // The privilege level is kept in the label's record, not with the credentials, so the label must
  // be allocated before the level can be set. The client number must stay below the size of
  // labels.
  void AddAdministrator(int client, const char* name, const char* password, std::uint8_t privilege) {
    labels[client] = world.AddLoginClient(client, test::kPanelType, name, password);
    world.configuration->LabelRecordForEdit(labels[client])->overseerPrivileges = privilege;
  }

  // The link is owned through a pointer in connections, so the returned reference survives later
  // calls of Connect, but not connections.clear(). The from argument is the local address the link
  // comes from, which matters where limits are counted by address.
  CTestConnection& Connect(std::uint32_t version = PackedVersion(4, 3, 3, 1), const char* from = "127.0.0.1") {
    connections.push_back(std::make_unique<CTestConnection>(server.Port(), kApplicationIdOverseer, version, from));
    return *connections.back();
  }
  // Sends the request and returns without waiting for an answer, so several can be put on a link
  // back to back. For a domain login the password argument is unused and may be null; a smaller
  // size cuts the request short.
  static void Login(CTestConnection& link, const char* name, const char* password, bool domain = false,
                    int size = sizeof(AdminLoginRequestPayload)) {
    AdminLoginRequestPayload request{};
    SetWideField(request.loginName, name);
    if (domain) {
      // Zeroed because the whole field is transformed, padding included. The link's own local port
      // goes into the transformation, so the result belongs to this connection.
      char16_t clear[kAdminNameUnits] = {};
      SetWideField(clear, name);
      EXPECT_TRUE(TransformDomainPassword(reinterpret_cast<const std::uint8_t*>(clear), sizeof clear,
                                          link.client.GetLocalPort(),
                                          reinterpret_cast<std::uint8_t*>(request.password)));
    } else {
      SetWideField(request.password, password);
    }
    link.client.Send(MessageId::ADMIN_LOGIN_REQUEST, 0, &request, static_cast<std::uint32_t>(size));
  }
  // Waits on the end of the login, not its acceptance, so that on success the initial
  // configuration has arrived as well.
  static bool Answered(const CTestConnection& link) {
    return link.client.Has(MessageId::ADMIN_LOGIN_COMPLETE) || link.client.Has(MessageId::CLIENT_LOGIN_RESPONSE);
  }
  // Returns the first message with this id and everything received after it, or nothing if it
  // never came. Callers use front() on the result, so they must first have waited for the message.
  static std::vector<ReceivedMessage> After(const CTestConnection& link, MessageId id) {
    std::vector<ReceivedMessage> got = link.client.Received();
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i].id == Id(id)) return {got.begin() + static_cast<long>(i), got.end()};
    return {};
  }
  int LabelCount() const {
    int n = 0;
    // GetNextLabel moves label on by reference; kNoLabel both starts the walk and ends it.
    std::int16_t label = kNoLabel;
    while (world.configuration->GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != kNoLabel) ++n;
    return n;
  }
  // Messages stay in the client until Clear, so on a link that has already logged in once an old
  // completion would satisfy this at once.
  bool LoggedIn(CTestConnection& link, const char* name, const char* password) {
    Login(link, name, password);
    return WaitFor([&] { return link.client.Has(MessageId::ADMIN_LOGIN_COMPLETE); });
  }

  // Declared first because the server is built on it and must be gone before it.
  CClientWorld world;
  CTestServer server{world, test::MakeConsoleOrClientHandler};
  std::int16_t labels[8] = {};
  std::int16_t partyLine = 0;
  std::vector<std::unique_ptr<CTestConnection>> connections;
};

TEST_F(AdministrationLogin, EachCredentialGetsItsAnswer) {
  struct Case {
    const char* what;
    const char* name;
    const char* password;
    bool domain;
    int size;
    std::uint32_t version;
    int reason;  // -1 accepted, -2 no answer
    int index;
    int privilege;
  };
  const int full = sizeof(AdminLoginRequestPayload);
  const std::uint32_t current = PackedVersion(4, 3, 3, 1);
  // The last three columns are what is expected: for an accepted login reason is -1 and index and
  // privilege are compared; for a refusal just the reason is. The plain name must match in case
  // while the domain name need not, and the old console fails with reason 3 in spite of the right
  // password.
  const Case cases[] = {
      {"master", "admin", "masterpw", false, full, current, -1, -1, 1},
      {"standard", "std", "stdpw", false, full, current, -1, kStandard, 2},
      {"diagnostic", "diag", "diagpw", false, full, current, -1, kDiagnostic, 3},
      {"wrong password", "std", "nope", false, full, current, 1, 0, 0},
      {"name is case-sensitive", "STD", "stdpw", false, full, current, 1, 0, 0},
      {"no privileges", "none", "nonepw", false, full, current, 6, 0, 0},
      {"suspended before no privileges", "susp", "susppw", false, full, current, 4, 0, 0},
      {"domain login in another case", "DOM.USER", nullptr, true, full, current, -1, kDomain, 2},
      {"domain client's plain password", "Dom.User", "dompw", false, full, current, 1, 0, 0},
      {"empty name", "", "", false, full, current, 1, 0, 0},
      {"old console", "admin", "masterpw", false, full, PackedVersion(4, 3, 2, 0), 3, 0, 0},
      {"107 bytes", "admin", "masterpw", false, full - 1, current, -2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new link for each case, so that one case's answer cannot be taken for another's.
    CTestConnection& link = Connect(c.version);
    Login(link, c.name, c.password, c.domain, c.size);
    if (c.reason == -2) {
      // A valid request after the short one is answered, so the short one was not.
      Login(link, "admin", "masterpw");
      ASSERT_TRUE(WaitFor([&] { return Answered(link); }));
      EXPECT_EQ(link.client.Count(MessageId::ADMIN_LOGIN_ACCEPTED), 1);
    } else {
      ASSERT_TRUE(WaitFor([&] { return Answered(link); }));
    }
    const std::vector<ReceivedMessage> got = link.client.Received();
    if (c.reason >= 0) {
      const std::vector<ReceivedMessage> answer = After(link, MessageId::CLIENT_LOGIN_RESPONSE);
      // A refusal is a single byte, the reason.
      ASSERT_EQ(answer.front().payload.size(), 1u);
      EXPECT_EQ(answer.front().payload[0], c.reason);
      EXPECT_FALSE(link.client.Has(MessageId::ADMIN_LOGIN_ACCEPTED));
    } else if (c.reason == -1) {
      const std::vector<ReceivedMessage> accepted = After(link, MessageId::ADMIN_LOGIN_ACCEPTED);
      ASSERT_EQ(accepted.front().payload.size(), sizeof(AdminLoginAcceptedPayload));
      AdminLoginAcceptedPayload payload;
      std::memcpy(&payload, accepted.front().payload.data(), sizeof payload);
      EXPECT_EQ(payload.administratorIndex, c.index);
      EXPECT_EQ(payload.privilegeLevel, c.privilege);
      // Reserved bytes must go out as zero, not as whatever the memory held.
      for (std::uint8_t b : payload.reserved) EXPECT_EQ(b, 0);
    }
    // Ends the case's session so that accepted cases do not add up to the session limit. The
    // reference link is dead after this.
    connections.clear();
  }
}

TEST_F(AdministrationLogin, FifthRejectedLoginClosesTheLink) {
  CTestConnection& link = Connect();
  // The requests are sent without waiting in between. The count below equals the limit, so the
  // last refusal is still answered before the link closes.
  for (int i = 0; i < kMaxRejectedAdministratorLogins; ++i) Login(link, "std", "wrong");
  EXPECT_TRUE(WaitFor([&] { return !link.client.IsConnected(); }));
  EXPECT_EQ(link.client.Count(MessageId::CLIENT_LOGIN_RESPONSE), kMaxRejectedAdministratorLogins);
}

TEST_F(AdministrationLogin, ReconnectingAfterTheFifthRefusalDoesNotSpeedGuessingUp) {
  CTestConnection& first = Connect();
  for (int i = 0; i < kMaxRejectedAdministratorLogins; ++i) Login(first, "std", "wrong");
  ASSERT_TRUE(WaitFor([&] { return !first.client.IsConnected(); }));
  // The sixth miss from the address waits the longest delay, on a new link too.
  CTestConnection& second = Connect();
  // Taken before the request goes out, so the whole delay falls inside the measurement. Only a
  // lower bound is checked, since a slow machine can add time but not remove it.
  const auto sent = std::chrono::steady_clock::now();
  Login(second, "std", "wrong");
  ASSERT_TRUE(WaitFor([&] { return second.client.Has(MessageId::CLIENT_LOGIN_RESPONSE); }));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(CLoginThrottle::kMaxDelayMs));
  // Refusals that close a link are counted per link: this one has had a single miss and is still
  // open, although its address has had six.
  EXPECT_TRUE(LoggedIn(second, "std", "stdpw")) << "the right password still logs in";
}

TEST_F(AdministrationLogin, AHeldRefusalLeavesTheOtherLinksOfItsLoopAnsweredAndALaterRequestWaitsForIt) {
  // The fixture's listener runs on every core; this one, made on one core,
  // accepts the test's first links, which make the loops.
  test::COneLinkLoop oneLoop;
  CTestServer oneLoopServer(world, test::MakeConsoleOrClientHandler);
  // Both links have to share one loop, otherwise a refusal that blocked its loop would not show on
  // the other link.
  CTestConnection other(oneLoopServer.Port(), kApplicationIdOverseer, PackedVersion(4, 3, 3, 1));
  CTestConnection guesser(oneLoopServer.Port(), kApplicationIdOverseer, PackedVersion(4, 3, 3, 1));
  // Loops made by an earlier test would let the two links sit on different ones, and the test
  // would then prove nothing.
  if (!test::COneLinkLoop::IsOnlyLinkLoop()) GTEST_SKIP() << "the link loops were made before this test";
  // Earlier misses from this address: the next refusal waits the longest delay.
  for (int i = 0; i < 5; ++i) (void)CLoginThrottle::ForAdministrationLogins().NoteRefusal(test::kLoopbackHost);
  const auto sent = std::chrono::steady_clock::now();
  Login(guesser, "std", "wrong");
  const auto refused = [&] { return guesser.client.Has(MessageId::CLIENT_LOGIN_RESPONSE); };
  // Counts request and answer pairs on the other link while the refusal is held. If holding it put
  // the loop to sleep, the other link would manage hardly any.
  EXPECT_GE(test::RoundTripsUntil(other, refused), 3) << "the other link waited for the refusal";
  ASSERT_TRUE(WaitFor(refused));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(CLoginThrottle::kMaxDelayMs));

  // A right password sent before the next refusal's answer is served after it.
  guesser.client.Clear();
  Login(guesser, "std", "wrong again");
  // Sent while the refusal before it is still held back. The order of the two answers shows that
  // the request was kept and not overtaken or lost.
  Login(guesser, "std", "stdpw");
  ASSERT_TRUE(WaitFor([&] { return guesser.client.Has(MessageId::ADMIN_LOGIN_COMPLETE); }));
  const std::vector<ReceivedMessage> got = guesser.client.Received();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].id, Id(MessageId::CLIENT_LOGIN_RESPONSE));
  EXPECT_EQ(got[0].payload, std::vector<std::uint8_t>{static_cast<std::uint8_t>(AdminLoginReason::InvalidCredentials)});
  EXPECT_EQ(got[1].id, Id(MessageId::ADMIN_LOGIN_ACCEPTED));
}

TEST_F(AdministrationLogin, InitialConfigurationComesInOrderAndHidesPasswordsBelowFullPrivileges) {
  // Counted from the store before logging in, because the configuration's length depends on it.
  const int labelCount = LabelCount();
  for (const bool master : {true, false}) {
    SCOPED_TRACE(master ? "master" : "standard");
    CTestConnection& link = Connect();
    ASSERT_TRUE(master ? LoggedIn(link, "admin", "masterpw") : LoggedIn(link, "std", "stdpw"));
    const std::vector<ReceivedMessage> got = After(link, MessageId::ADMIN_LOGIN_ACCEPTED);
    // Five messages come before the labels and three after. With 6 labels that makes 14: 0 to 4
    // the head, 5 to 10 the labels, 11 the master record, 12 the client list and 13 the
    // completion.
    ASSERT_EQ(static_cast<int>(got.size()), labelCount + 8);
    const std::vector<std::uint16_t> head = {6001, 2005, 2018, 2011, 2010};
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(got[i].id, head[i]) << i;
    EXPECT_EQ(got[1].payload.size(), 400u);
    EXPECT_EQ(got[2].payload.size(), 200u);
    // The label update with parameter 0xFFFF and no payload comes ahead of the records, which use
    // the same message id.
    EXPECT_EQ(got[4].parameter, 0xFFFF);
    EXPECT_TRUE(got[4].payload.empty());
    for (int i = 0; i < labelCount; ++i) {
      EXPECT_EQ(got[5 + i].id, 2010);
      EXPECT_EQ(got[5 + i].payload.size(), 300u);
    }
    const ReceivedMessage& masterRecord = got[5 + labelCount];
    const ReceivedMessage& list = got[6 + labelCount];
    EXPECT_EQ(masterRecord.id, 2009);
    EXPECT_EQ(masterRecord.parameter, 0xFFFF);
    EXPECT_EQ(list.id, 2008);
    EXPECT_EQ(got[7 + labelCount].id, 6002);
    ASSERT_EQ(masterRecord.payload.size(), sizeof(tagClientCredentials));
    tagClientCredentials record;
    std::memcpy(&record, masterRecord.payload.data(), sizeof record);
    // The master record is sent at both levels so that the sequence stays the same, but below full
    // privileges its name and password arrive empty.
    EXPECT_EQ(record.loginName[0] != 0, master);
    EXPECT_EQ(record.loginPassword[0] != 0, master);
    // The parameter is the number of records, and records lie at their client number, so client 1
    // starts one record length into the payload.
    ASSERT_EQ(list.payload.size(), list.parameter * sizeof(tagClientCredentials));
    std::memcpy(&record, list.payload.data() + kStandard * sizeof record, sizeof record);
    // The standard administrator still sees the other clients' names; the passwords alone are
    // blanked.
    EXPECT_NE(record.loginName[0], 0);
    EXPECT_EQ(record.loginPassword[0] != 0, master);
    connections.clear();
  }
}

// Uses three links: one that never logs in and two logged in at different privilege levels, which
// must both receive the same three changes.
TEST_F(AdministrationLogin, NothingIsPushedBeforeLoginAndChangesArePushedAfter) {
  CTestConnection& before = Connect();
  CTestConnection& old = Connect();
  CTestConnection& fresh = Connect();
  std::uint8_t options[400] = {};
  // A configuration message sent before login must bring no reply and no push, which the last
  // check of the test confirms.
  before.client.Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, options, sizeof options);
  ASSERT_TRUE(LoggedIn(old, "admin", "masterpw"));
  ASSERT_TRUE(LoggedIn(fresh, "diag", "diagpw"));
  // Drops the initial configuration, so that what is counted from here on is pushed changes.
  old.client.Clear();
  fresh.client.Clear();

  CConfigurationData& config = *world.configuration;
  {
    // The handlers read the store under its lock while they push.
    const CConfigurationEditLock store(config);
    // Marks count from the first label, not from zero, hence the subtraction. The mark by itself
    // causes the push, even though the record has not changed.
    config.MarkMember(ChangeItem::Label, labels[kStandard] - kFirstLabelId);
    // The deletion every interface ends with marks what it takes away itself.
    ASSERT_TRUE(CLabelEditor(config).DeleteLabelAndReferences(partyLine));
    config.MarkMember(ChangeItem::ClientCredentials, kDiagnostic);
  }
  // A total of three, two label updates and one credentials record, also shows that the deletion
  // pushed nothing besides its label.
  for (CTestConnection* link : {&old, &fresh})
    ASSERT_TRUE(WaitFor([&] { return link->client.Count(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE) == 2 &&
                                     link->client.Received().size() == 3; }));
  for (CTestConnection* link : {&old, &fresh}) {
    const std::vector<ReceivedMessage> got = link->client.Received();
    EXPECT_EQ(got[0].parameter, labels[kStandard]);
    EXPECT_EQ(got[0].payload.size(), 300u);
    EXPECT_EQ(got[1].parameter, partyLine);
    EXPECT_TRUE(got[1].payload.empty()) << "a deleted label comes without a record";
  }
  for (CTestConnection* link : {&old, &fresh}) {
    EXPECT_EQ(link->client.Received()[2].id, Id(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS));
    EXPECT_EQ(link->client.Received()[2].parameter, kDiagnostic);
  }
  // The console that never logged in was sent nothing at all.
  EXPECT_EQ(before.client.Received().size(), 1u);  // the compatibility answer
}

TEST_F(AdministrationLogin, SixthConsoleIsRefused) {
  // These links take the first places in connections, which the last loop relies on to find them.
  for (int i = 0; i < kMaxAdministrationSessions; ++i) ASSERT_TRUE(LoggedIn(Connect(), "admin", "masterpw"));
  // From another address: one address holds at most as many links as there are sessions.
  CTestConnection& sixth = Connect(PackedVersion(4, 3, 3, 1), "127.0.0.2");
  // This wait is meant to run out: for 300 ms the link must stay open although all sessions are
  // taken.
  EXPECT_FALSE(WaitFor([&] { return !sixth.client.IsConnected(); }, 300)) << "a link takes no place before its login";
  // The credentials are right, so what closes the link is the lack of a free session.
  Login(sixth, "admin", "masterpw");
  EXPECT_TRUE(WaitFor([&] { return !sixth.client.IsConnected(); }));
  EXPECT_FALSE(sixth.client.Has(MessageId::ADMIN_LOGIN_ACCEPTED));
  // The refused console must not have pushed out one that was already logged in.
  for (std::size_t i = 0; i < kMaxAdministrationSessions; ++i) EXPECT_TRUE(connections[i]->client.IsConnected());
}

// Guessing links from two addresses, as many as the sessions each address
// may hold, keep guessing while a console from a third address logs in at
// once; they hold no session's place, and one more link from a guessing
// address is refused.
TEST_F(AdministrationLogin, GuessingLinksFromAFewAddressesLeaveAConsoleItsLogin) {
  // Plain pointers are enough, since connections owns the links and is not cleared during the
  // test.
  std::vector<CTestConnection*> guessers;
  for (const char* from : {"127.0.0.2", "127.0.0.3"})
    for (int i = 0; i < kMaxAdministrationSessions; ++i) guessers.push_back(&Connect(PackedVersion(4, 3, 3, 1), from));
  for (CTestConnection* guesser : guessers) Login(*guesser, "admin", "guess");
  // Each link must have had its first refusal before the session table is read, or the check could
  // pass merely because nothing had been handled yet.
  ASSERT_TRUE(WaitFor([&] {
    return std::all_of(guessers.begin(), guessers.end(),
                       [](CTestConnection* link) { return link->client.Has(MessageId::CLIENT_LOGIN_RESPONSE); });
  }));
  for (auto& entry : AdministrationSessionTable()) EXPECT_EQ(entry.load(), nullptr) << "a guessing link holds a place";
  CTestConnection& extra = Connect(PackedVersion(4, 3, 3, 1), "127.0.0.2");
  EXPECT_TRUE(WaitFor([&] { return !extra.client.IsConnected(); })) << "a sixth link from a guessing address";
  // Their next guesses are held back (a second each) while the console logs in.
  for (CTestConnection* guesser : guessers) Login(*guesser, "admin", "guess again");
  // Started before Connect, so opening the link and receiving the whole configuration count as
  // well. The bound is half the delay of a held guess, so waiting behind even one of them would
  // exceed it.
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(LoggedIn(Connect(PackedVersion(4, 3, 3, 1), "127.0.0.4"), "admin", "masterpw"));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
  // Two misses on each link are below the limit that closes it, so the guessers were really still
  // present during the console's login.
  for (CTestConnection* guesser : guessers) EXPECT_TRUE(guesser->client.IsConnected());
}

// A console that logs in and then never reads: with a small receive buffer
// and 6 MB of labels to send (more than the kernel's buffers of both sides
// hold), its link soon cannot send, and the stop closes it all the same,
// before the end of the initial configuration could go out.
TEST_F(AdministrationLogin, StopClosesAConsoleWhoseSocketIsLeftUnread) {
  constexpr int kLabels = kMaxLabels - 100;
  // Counts up the last argument first, then the third, then the second, so each n yields a
  // different combination: n = kRtsNumbers gives 0, 1, 0. The 100 left free in kLabels leave room
  // for labels the store already holds.
  for (int n = 0; n < kLabels; ++n)
    (void)world.configuration->AllocateLabel(kSystemRts, n / (kRtsKinds * kRtsNumbers), n / kRtsNumbers % kRtsKinds,
                                             n % kRtsNumbers);
  // A raw peer reads when told to, whereas a test connection collects what arrives by itself and
  // would drain the socket.
  test::CRawTcpPeer console;
  ASSERT_TRUE(console.Connect(server.Port(), 4096));
  AdminLoginRequestPayload request{};
  SetWideField(request.loginName, "admin");
  SetWideField(request.password, "masterpw");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&request);
  // The opening frame, with id 0, carries the application id and version that a test connection is
  // given as arguments. It has to precede the login.
  ASSERT_TRUE(console.Send(test::Frame(0, 0, test::Le32s({kApplicationIdOverseer, PackedVersion(4, 3, 3, 1)}))));
  ASSERT_TRUE(console.Send(test::Frame(Id(MessageId::ADMIN_LOGIN_REQUEST), 0,
                                       std::vector<std::uint8_t>(bytes, bytes + sizeof request))));
  // The acceptance alone is read: the login went through.
  const std::size_t accepted = test::Frame(Id(MessageId::ADMIN_LOGIN_ACCEPTED), 0, std::vector<std::uint8_t>(20)).size();
  // Asks for exactly the length of the acceptance frame, so that everything behind it stays unread
  // and fills the buffers.
  ASSERT_EQ(console.Receive(accepted, 20000).size(), accepted);
  SleepMs(300);  // time enough to send all of it, were the socket read
  ShutdownOverseerConnectionHandlers();
  // Checked at once, without WaitFor: the shutdown must not return while a handler is still alive.
  EXPECT_EQ(AdministrationHandlerFamily().LiveCount(), 0);
  std::vector<std::uint8_t> received;
  // Reads what was still in the buffers up to the close. The completion frame is then searched for
  // in these bytes, and not finding it proves that the sending was cut off.
  EXPECT_TRUE(console.WaitClosed(20000, &received));
  const std::vector<std::uint8_t> complete = test::Frame(Id(MessageId::ADMIN_LOGIN_COMPLETE), 0);
  EXPECT_EQ(std::search(received.begin(), received.end(), complete.begin(), complete.end()), received.end())
      << "the whole configuration went out: the link was never held up";
  // The stop applies to the whole handler family, not to this server alone, so it is opened again
  // for whatever runs next.
  AdministrationHandlerFamily().Admit();
}

TEST_F(AdministrationLogin, StopClosesEveryConsoleEvenOneNotReading) {
  CTestConnection& reading = Connect();
  ASSERT_TRUE(LoggedIn(reading, "admin", "masterpw"));
  // This link never logs in, so the stop has to reach handlers without a session too.
  Connect();
  ShutdownOverseerConnectionHandlers();
  // As the count is read directly after the call, both handlers must have ended before the
  // shutdown returned.
  EXPECT_EQ(AdministrationHandlerFamily().LiveCount(), 0);
  AdministrationHandlerFamily().Admit();
}

}  // namespace
}  // namespace orun
