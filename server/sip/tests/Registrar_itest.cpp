#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileLimits.h"
#include "server/sip/ProcessSipService.h"
#include "server/sip/CRegistrationDatabase.h"
#include "server/sip/CRepro.h"
#include "server/sip/CSipAuthentication.h"
#include "server/sip/CSipRegistrar.h"
#include "server/sip/Repro.h"
#include "server/sip/tests/BaresipPeer.h"
#include "server/sip/tests/DigestRequests.h"
#include "server/sip/tests/RawSipText.h"
#include "server/sip/tests/RegistrarFixture.h"
#include "server/sip/tests/SipScenarios.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::ContactsRegister;
using test::CSippPeer;
using test::HeaderLines;
using test::ReceiveStarting;
using test::RegisterSteps;
using test::Text;
using Registrar = test::CRegistrarFixture;

TEST_F(Registrar, RegistersWithDigestRefusesWrongPasswordsAndForgetsOnExpiresZero) {
  Start(true);
  const std::vector<std::string> alice = {"-s", "alice", "-au", "alice", "-ap", "secret-a"};
  const std::uint16_t contactPort = test::FreeUdpPort();
  const std::string contact = "sip:alice@127.0.0.1:" + std::to_string(contactPort);

  EXPECT_EQ(Run("register", test::RegisterScenario({}), alice, contactPort), 0);
  std::vector<SipBinding> bound = BindingsOf("alice@127.0.0.1");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].contact, contact);
  EXPECT_EQ(bound[0].registrationId, 1u);
  TakeRegistrationSnapshot();
  const SipRegistrationList* changes = GetRegistrationChanges();
  ASSERT_EQ(changes->Count(), 1);
  EXPECT_STREQ(changes->records[0].addressOfRecord, "alice@127.0.0.1");
  EXPECT_GT(changes->records[0].secondsLeft, 55u);
  EXPECT_EQ(SipService().CopyRegistrations().length, kSipRegistrationsHeadBytes + kSipRegistrationEntryBytes);

  // A refresh, a To-tag and the domain's realm are all accepted; the
  // refresh is no change.
  RegisterSteps refresh;
  refresh.expires = 120;
  refresh.toTag = true;
  EXPECT_EQ(Run("refresh", test::RegisterScenario(refresh), alice, contactPort), 0);
  EXPECT_EQ(BindingsOf("alice@127.0.0.1").size(), 1u);
  TakeRegistrationSnapshot();
  EXPECT_EQ(GetRegistrationChanges()->Count(), 0);
  RegisterSteps domain;
  domain.domain = "sip.test";
  EXPECT_EQ(Run("domain", test::RegisterScenario(domain), alice, contactPort), 0);
  EXPECT_EQ(BindingsOf("alice@sip.test").size(), 1u);

  // The wrong password, and another user's password, are challenged again.
  RegisterSteps refused;
  refused.finalCode = 401;
  EXPECT_EQ(Run("wrong", test::RegisterScenario(refused), {"-s", "alice", "-au", "alice", "-ap", "nope"}), 0);
  EXPECT_EQ(Run("other", test::RegisterScenario(refused), {"-s", "carol", "-au", "carol", "-ap", "x"}), 0);
  EXPECT_TRUE(BindingsOf("carol@127.0.0.1").empty());

  RegisterSteps remove;
  remove.expires = 0;
  EXPECT_EQ(Run("unregister", test::RegisterScenario(remove), alice, contactPort), 0);
  EXPECT_TRUE(BindingsOf("alice@127.0.0.1").empty());
}

TEST_F(Registrar, TakesAnyRegistrationOfItsDomainsWithAuthenticationOff) {
  Start(false);
  RegisterSteps open;
  open.challenged = false;
  EXPECT_EQ(Run("open", test::RegisterScenario(open), {"-s", "anyone"}), 0);
  EXPECT_EQ(BindingsOf("anyone@127.0.0.1").size(), 1u);
  RegisterSteps foreign = open;
  foreign.domain = "elsewhere.test";
  foreign.finalCode = 403;
  EXPECT_EQ(Run("foreign", test::RegisterScenario(foreign), {"-s", "anyone"}), 0);
}

// The status line's first 11 characters of the registrar's answer to datagram.
std::string StatusOf(test::CUdpTestPeer& peer, std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
  peer.SendTo(port, datagram);
  const std::vector<std::uint8_t> answer = peer.Receive(5000);
  return std::string(answer.begin(), answer.end()).substr(0, 11);
}

// Anyone may register with authentication off, but not without end: ten
// contacts to a record, 4,096 in all; refreshes and removals still pass.
TEST_F(Registrar, CapsTheContactsItTakesWithAuthenticationOff) {
  Start(false);
  test::CUdpTestPeer peer;
  const auto status = [&](const std::vector<std::uint8_t>& datagram) { return StatusOf(peer, port, datagram); };
  EXPECT_EQ(status(ContactsRegister("anyone", 11, 1000)), "SIP/2.0 403");
  EXPECT_TRUE(BindingsOf("anyone@127.0.0.1").empty());
  EXPECT_EQ(status(ContactsRegister("anyone", 10, 1000)), "SIP/2.0 200");
  EXPECT_EQ(status(ContactsRegister("anyone", 1, 2000)), "SIP/2.0 403");
  EXPECT_EQ(status(ContactsRegister("anyone", 10, 1000)), "SIP/2.0 200") << "a refresh";
  EXPECT_EQ(BindingsOf("anyone@127.0.0.1").size(), 10u);

  const int records = static_cast<int>(CSipRegistrar::kMaxBindings / CSipRegistrar::kMaxContactsPerRecord);
  for (int i = 1; i < records; ++i) ASSERT_EQ(status(ContactsRegister("u" + std::to_string(i), 10, 1000)), "SIP/2.0 200");
  EXPECT_EQ(status(ContactsRegister("late", 10, 1000)), "SIP/2.0 503");
  EXPECT_TRUE(BindingsOf("late@127.0.0.1").empty());
  EXPECT_LE(GetInMemoryRegistrationDatabasePtr()->Size(), CSipRegistrar::kMaxBindings);
}

// With authentication off one address holds at most 200 contacts and the
// last 50 places are kept for addresses that hold none: a flood from a few
// addresses leaves room for the site's own phone.
TEST_F(Registrar, KeepsPlacesForOtherAddressesWithAuthenticationOff) {
  Start(false);
  const auto status = [&](test::CUdpTestPeer& peer, const std::string& user, int contacts) {
    return StatusOf(peer, port, ContactsRegister(user, contacts, 1000));
  };
  constexpr int kPerRegister = static_cast<int>(CSipRegistrar::kMaxContactsPerRecord);
  constexpr int kRegistersPerSource = static_cast<int>(CSipRegistrar::kMaxBindingsPerSource) / kPerRegister;
  constexpr int kFillers = static_cast<int>(CSipRegistrar::kMaxBindings / CSipRegistrar::kMaxBindingsPerSource);
  for (int source = 0; source < kFillers; ++source) {
    test::CUdpTestPeer flood(0x7F000002 + source);
    for (int i = 0; i < kRegistersPerSource; ++i) {
      ASSERT_EQ(status(flood, "f" + std::to_string(source) + "u" + std::to_string(i), kPerRegister), "SIP/2.0 200")
          << source << " " << i;
    }
    if (source == 0) {
      EXPECT_EQ(status(flood, "f0more", 1), "SIP/2.0 403") << "past one address's bound";
    }
  }
  test::CUdpTestPeer last(0x7F000002 + kFillers);
  std::string answer;
  int taken = 0;
  while ((answer = status(last, "last" + std::to_string(taken), kPerRegister)) == "SIP/2.0 200") ++taken;
  EXPECT_EQ(answer, "SIP/2.0 503") << "the reserve is not for an address that holds places";
  EXPECT_LE(GetInMemoryRegistrationDatabasePtr()->Size(), CSipRegistrar::kMaxBindings - CSipRegistrar::kReservedBindings);

  test::CUdpTestPeer phone(0x7F000002 + kFillers + 1);
  EXPECT_EQ(status(phone, "phone", 1), "SIP/2.0 200") << "an address holding none takes a kept place";
  EXPECT_EQ(BindingsOf("phone@127.0.0.1").size(), 1u);
}

// A binding stays counted for the address that made it whoever refreshes
// it: a second address refreshing the first one's records frees no room
// under the first one's bound, nor takes up any of its own.
TEST_F(Registrar, CountsABindingForTheAddressThatMadeItWhoeverRefreshesIt) {
  Start(false);
  test::CUdpTestPeer maker(0x7F000002);
  test::CUdpTestPeer refresher(0x7F000003);
  constexpr int kPerRegister = static_cast<int>(CSipRegistrar::kMaxContactsPerRecord);
  constexpr int kRecords = static_cast<int>(CSipRegistrar::kMaxBindingsPerSource) / kPerRegister;
  const auto record = [](int i) { return "r" + std::to_string(i); };
  for (int i = 0; i < kRecords; ++i) {
    ASSERT_EQ(StatusOf(maker, port, ContactsRegister(record(i), kPerRegister, 1000)), "SIP/2.0 200") << i;
  }
  for (int i = 0; i < kRecords; ++i) {
    ASSERT_EQ(StatusOf(refresher, port, ContactsRegister(record(i), kPerRegister, 1000)), "SIP/2.0 200")
        << "a refresh is always taken " << i;
  }
  EXPECT_EQ(StatusOf(maker, port, ContactsRegister("more", 1, 1000)), "SIP/2.0 403")
      << "the refreshed bindings still count for the address that made them";
  const std::vector<SipBinding> refreshed = BindingsOf(record(0) + "@127.0.0.1");
  ASSERT_EQ(refreshed.size(), static_cast<std::size_t>(kPerRegister));
  for (const SipBinding& binding : refreshed) EXPECT_EQ(binding.sourceAddress, 0x7F000002u);
  EXPECT_EQ(StatusOf(refresher, port, ContactsRegister("own", kPerRegister, 1000)), "SIP/2.0 200");
  EXPECT_EQ(GetInMemoryRegistrationDatabasePtr()->CountFrom(0x7F000003),
            static_cast<std::size_t>(kPerRegister)) << "the refresher holds only what it made";
}

// A thousand SIP labels hold more than libre's default of 1,024 descriptors
// on the loop: the registrar's own, opened after 1,100 others, still serve.
TEST_F(Registrar, ServesOnDescriptorsAboveLibresDefaultTable) {
  if (RaiseOpenFileLimit().current < 1200) GTEST_SKIP() << "the open-file limit is below 1,200";
  std::vector<int> held;
  for (int i = 0; i < 1100; ++i) held.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_GT(held.back(), 1024);
  Start(false);
  RegisterSteps open;
  open.challenged = false;
  EXPECT_EQ(Run("open", test::RegisterScenario(open), {"-s", "anyone"}), 0);
  EXPECT_EQ(BindingsOf("anyone@127.0.0.1").size(), 1u);
  for (const int fd : held) close(fd);
}

TEST_F(Registrar, ProxiesACallWithRecordRouteSoAckAndByePassTheServer) {
  Start(true);
  const std::uint16_t bobPort = test::FreeUdpPort();
  EXPECT_EQ(Run("bob-register", test::RegisterScenario({}), {"-s", "bob", "-au", "bob", "-ap", "secret-b"}, bobPort), 0);

  CSippPeer bob(folder.Path(), "bob");
  bob.Start(test::AnsweringCallee(port), port, bobPort, {});
  EXPECT_EQ(Run("caller", test::CallerScenario("bob", port), {}), 0);
  EXPECT_EQ(bob.Wait(), 0) << bob.Log();

  // Alice, of our own domain, proves who she is first. callee@127.0.0.1:uriPort
  // is what she calls; the callee answers at calleePort.
  const auto aliceCalls = [&](const char* name, const char* callee, std::uint16_t uriPort, std::uint16_t calleePort) {
    CSippPeer answering(folder.Path(), std::string(name) + "-callee");
    // Her credentials were for us: they do not go on to the callee.
    answering.Start(test::AnsweringCallee(port, "<ereg regexp=\"Proxy-Authorization\" search_in=\"msg\" "
                                                "check_it_inverse=\"true\" assign_to=\"credentials\"/>"
                                                "<log message=\"[$credentials]\"/>"),
                    port, calleePort, {});
    EXPECT_EQ(Run(name, test::CallerScenario(callee, uriPort, "alice@127.0.0.1", true), {"-au", "alice", "-ap", "secret-a"}),
              0);
    EXPECT_EQ(answering.Wait(), 0) << answering.Log();
  };
  aliceCalls("alice-calls", "bob", port, bobPort);
  // A number at another host: the callee gets the INVITE, and never the
  // ACK of the challenge, which the server keeps.
  const std::uint16_t otherPort = test::FreeUdpPort();
  aliceCalls("alice-calls-out", "2125551212", otherPort, otherPort);
}

TEST_F(Registrar, RegistersBaresipWithDigestAndRoutesItsCallWithRecordRoute) {
  // No domain name: the Record-Route then carries the address baresip can reach.
  Start(true, "");
  const std::uint16_t bobPort = test::FreeUdpPort();
  EXPECT_EQ(Run("bob-register", test::RegisterScenario({}), {"-s", "bob", "-au", "bob", "-ap", "secret-b"}, bobPort), 0);
  CSippPeer bob(folder.Path(), "bob");
  bob.Start(test::AnsweringCallee(port, "", "127\\.0\\.0\\.1"), port, bobPort, {});

  test::CBaresipPeer alice;
  alice.Start(folder.Path(), {"<sip:alice@127.0.0.1>;auth_pass=secret-a;outbound=\"sip:127.0.0.1:" + std::to_string(port) +
                                  "\";regint=600;audio_codecs=PCMU",
                              {"/dial sip:bob@127.0.0.1"}});
  ASSERT_TRUE(test::WaitFor([&] { return !BindingsOf("alice@127.0.0.1").empty(); })) << alice.LogTail();
  // bob answers; alice hangs up when she stops, through the server.
  ASSERT_TRUE(test::WaitFor([&] { return alice.LogTail().find("Call established") != std::string::npos; })) << alice.LogTail();
  alice.Stop();
  EXPECT_EQ(bob.Wait(), 0) << bob.Log() << alice.LogTail();
}

TEST_F(Registrar, AnswersWhatItCannotRouteAndHopAndLoopLimits) {
  Start(false);
  const std::string ours = "127.0.0.1:" + std::to_string(port);
  auto request = [&](const std::string& line, const std::string& extra) {
    // rport: answers come back to the peer's own port.
    const std::string text = line + " SIP/2.0\r\n"
                             "Via: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKx" + std::to_string(line.size()) + "\r\n" +
                             extra +
                             "From: <sip:eve@example.invalid>;tag=1\r\nTo: <sip:bob@127.0.0.1>\r\n"
                             "Call-ID: limits-" + std::to_string(line.size() + extra.size()) + "\r\n"
                             "CSeq: 1 " + line.substr(0, line.find(' ')) + "\r\nContent-Length: 0\r\n\r\n";
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  struct Case {
    const char* what;
    std::string line;
    std::string extra;
    std::string status;
  };
  const Case cases[] = {
      {"no contact bound", "INVITE sip:bob@" + ours, "", "SIP/2.0 480"},
      {"hops used up", "OPTIONS sip:bob@" + ours, "Max-Forwards: 0\r\n", "SIP/2.0 483"},
      {"our own Via", "OPTIONS sip:bob@" + ours, "Via: SIP/2.0/UDP " + ours + ";branch=z9hG4bKloop\r\n",
       "SIP/2.0 482"},
      {"keep-alive", "OPTIONS sip:" + ours, "", "SIP/2.0 200"},
      {"bad contact", "REGISTER sip:127.0.0.1", "Contact: <sip:bob@127.0.0.1;expires=x\r\n", "SIP/2.0 400"},
      {"star with expiry", "REGISTER sip:127.0.0.1", "Contact: *\r\nExpires: 60\r\n", "SIP/2.0 400"},
  };
  test::CUdpTestPeer peer;
  for (const Case& c : cases) {
    peer.SendTo(port, request(c.line, c.extra));
    const std::vector<std::uint8_t> answer = peer.Receive(5000);
    EXPECT_EQ(std::string(answer.begin(), answer.end()).substr(0, 11), c.status) << c.what;
  }
}

TEST_F(Registrar, StartReportsARegistrarThatCannotOpenItsPortAtOnce) {
  test::CUdpTestPeer holder;  // holds the port the registrar wants
  port = holder.Port();
  test::CTraceCapture trace;
  ReproSettings& settings = Repro().Settings();
  settings.databasePath = folder.Path();
  settings.serverAddress = "127.0.0.1";
  settings.sipPort = port;
  ASSERT_EQ(PrepareRegistrarDatabase(), 0);
  EXPECT_FALSE(StartRegistrar());
  EXPECT_EQ(trace.Count("the registrar did not start"), 1);
  EXPECT_FALSE(AddRegistrarUser("alice", "secret-a", "Alice"));
}

TEST_F(Registrar, ForksToEveryContactAndCancelsTheLoser) {
  Start(true);
  const std::vector<std::string> credentials = {"-s", "bob", "-au", "bob", "-ap", "secret-b"};
  const std::uint16_t winnerPort = test::FreeUdpPort();
  const std::uint16_t loserPort = test::FreeUdpPort();
  EXPECT_EQ(Run("register-1", test::RegisterScenario({}), credentials, winnerPort), 0);
  EXPECT_EQ(Run("register-2", test::RegisterScenario({}), credentials, loserPort), 0);
  ASSERT_EQ(BindingsOf("bob@127.0.0.1").size(), 2u);

  CSippPeer loser(folder.Path(), "loser");
  loser.Start(test::CancelledCallee(), port, loserPort, {});
  CSippPeer winner(folder.Path(), "winner");
  winner.Start(test::AnsweringCallee(port), port, winnerPort, {});
  EXPECT_EQ(Run("caller", test::CallerScenario("bob", port), {}), 0);
  EXPECT_EQ(winner.Wait(), 0) << winner.Log();
  EXPECT_EQ(loser.Wait(), 0) << loser.Log();
}

std::int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Sends r without credentials from peer, again each second as a UDP client
// does (a burst before it can fill the registrar's socket), and keeps the
// nonce of the registrar's challenge in r; the challenge's text.
std::string TakeChallenge(test::CUdpTestPeer& peer, std::uint16_t port, test::DigestRegister& r) {
  const std::vector<std::uint8_t> request = RegisterDatagram(r);
  std::string answer;
  for (int attempt = 0; attempt < 5 && answer.empty(); ++attempt) {
    peer.SendTo(port, request);
    answer = Text(peer.Receive(1000));
  }
  r.nonce = test::NonceOf(answer);
  return answer;
}

// A stranger (a foreign domain, no credentials) reaches our users, and no
// one else: nothing reaches the outside address.
TEST_F(Registrar, RelaysNothingForStrangersButTakesTheirCallsToOurUsers) {
  Start(true);
  test::CUdpTestPeer outside;
  test::CUdpTestPeer stranger;
  const std::string ours = "127.0.0.1:" + std::to_string(port);
  const std::string elsewhere = "127.0.0.1:" + std::to_string(outside.Port());
  struct Case {
    const char* what;
    std::string line;
    std::string extra;
    bool inDialog;
    const char* status;
  };
  const Case cases[] = {
      {"an INVITE to an outside URI", "INVITE sip:2125551212@" + elsewhere, "", false, "SIP/2.0 403"},
      {"an OPTIONS to an outside URI", "OPTIONS sip:2125551212@" + elsewhere, "", false, "SIP/2.0 403"},
      {"a Route onward after ours", "INVITE sip:bob@" + ours,
       "Route: <sip:" + ours + ";lr>\r\nRoute: <sip:" + elsewhere + ";lr>\r\n", false, "SIP/2.0 403"},
      {"a dialog not routed through us", "BYE sip:2125551212@" + elsewhere, "", true, "SIP/2.0 403"},
      {"a dialog naming our route without its seal", "BYE sip:2125551212@" + elsewhere,
       "Route: <sip:" + ours + ";lr>\r\n", true, "SIP/2.0 403"},
      {"a dialog with a forged seal", "BYE sip:2125551212@" + elsewhere,
       "Route: <sip:" + ours + ";lr;orun=0123456789abcdef>\r\n", true, "SIP/2.0 403"},
      {"a call to our user (no contact bound)", "INVITE sip:bob@" + ours, "", false, "SIP/2.0 480"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string method = c.line.substr(0, c.line.find(' '));
    const std::string id = std::to_string(++n);
    const std::string text = c.line + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKrelay" + id + "\r\n" + c.extra +
                             "From: <sip:eve@example.invalid>;tag=1\r\nTo: <sip:bob@127.0.0.1>" +
                             (c.inDialog ? ";tag=2" : "") + "\r\nCall-ID: relay-" + id +
                             "\r\nCSeq: 1 " + method + "\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    stranger.SendTo(port, std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(Text(stranger.Receive(5000)).substr(0, 11), c.status) << c.what;
  }
  EXPECT_TRUE(outside.Receive(300).empty()) << "a request was relayed";
}

// A stranger allowed to call our user gets our sealed Record-Route: inside
// that call its requests and the callee's pass, in both directions, while
// the same route toward any other host, with another To tag, or with a
// Route of its own after ours is refused and relays nothing.
TEST_F(Registrar, ForwardsInDialogRequestsOnlyWithinTheDialogItRecorded) {
  Start(false);
  test::CUdpTestPeer phone;                 // bob's device
  test::CUdpTestPeer stranger(0x7F000002);  // anyone outside
  test::CUdpTestPeer victim(0x7F000003);
  const std::string phoneUri = "sip:bob@127.0.0.1:" + std::to_string(phone.Port());
  const std::string strangerUri = "sip:eve@127.0.0.2:" + std::to_string(stranger.Port());
  const std::string victimUri = "sip:victim@127.0.0.3:" + std::to_string(victim.Port());
  phone.SendTo(port, ContactsRegister("bob", 1, phone.Port()));
  ASSERT_EQ(Text(phone.Receive(5000)).substr(0, 11), "SIP/2.0 200");

  const std::string invite = "INVITE sip:bob@127.0.0.1:" + std::to_string(port) +
                             " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.2:9;rport;branch=z9hG4bKdlg0\r\n"
                             "From: <sip:eve@example.invalid>;tag=eve1\r\nTo: <sip:bob@127.0.0.1>\r\n"
                             "Call-ID: dialog-1\r\nCSeq: 1 INVITE\r\nContact: <" + strangerUri +
                             ">\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  stranger.SendTo(port, std::vector<std::uint8_t>(invite.begin(), invite.end()));
  const std::string forwarded = ReceiveStarting(phone, "INVITE ");
  ASSERT_FALSE(forwarded.empty());
  const std::string answer = "SIP/2.0 200 OK\r\n" + HeaderLines(forwarded, "Via") + HeaderLines(forwarded, "Record-Route") +
                             HeaderLines(forwarded, "From") + "To: <sip:bob@127.0.0.1>;tag=bob1\r\n"
                             "Call-ID: dialog-1\r\nCSeq: 1 INVITE\r\nContact: <" + phoneUri +
                             ">\r\nContent-Length: 0\r\n\r\n";
  phone.SendTo(port, std::vector<std::uint8_t>(answer.begin(), answer.end()));
  const std::string answered = ReceiveStarting(stranger, "SIP/2.0 200");
  const std::string route = HeaderLines(answered, "Record-Route").substr(std::string("Record-").size());
  ASSERT_NE(route.find(";orun="), std::string::npos) << answered;

  struct Case {
    const char* what;
    bool fromStranger;
    std::string line;
    std::string tags;  // From and To
    std::string extraRoute;
    const char* status;  // empty: forwarded to the other side
  };
  const std::string strangerTags = "From: <sip:eve@example.invalid>;tag=eve1\r\nTo: <sip:bob@127.0.0.1>;tag=bob1\r\n";
  const std::string phoneTags = "From: <sip:bob@127.0.0.1>;tag=bob1\r\nTo: <sip:eve@example.invalid>;tag=eve1\r\n";
  const Case cases[] = {
      {"the ACK", true, "ACK " + phoneUri, strangerTags, "", ""},
      {"an OPTIONS to another host", true, "OPTIONS " + victimUri, strangerTags, "", "SIP/2.0 403"},
      {"an INVITE to another host", true, "INVITE " + victimUri, strangerTags, "", "SIP/2.0 403"},
      {"another To tag", true, "MESSAGE " + phoneUri,
       "From: <sip:eve@example.invalid>;tag=eve1\r\nTo: <sip:bob@127.0.0.1>;tag=other\r\n", "", "SIP/2.0 403"},
      {"a Route of its own after ours", true, "MESSAGE " + phoneUri, strangerTags,
       "Route: <" + victimUri + ";lr>\r\n", "SIP/2.0 403"},
      {"a MESSAGE inside the call", true, "MESSAGE " + phoneUri, strangerTags, "", ""},
      {"the callee back to the caller", false, "INFO " + strangerUri, phoneTags, "", ""},
      {"the callee to another host", false, "INFO " + victimUri, phoneTags, "", "SIP/2.0 403"},
      {"the BYE", true, "BYE " + phoneUri, strangerTags, "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    test::CUdpTestPeer& from = c.fromStranger ? stranger : phone;
    test::CUdpTestPeer& to = c.fromStranger ? phone : stranger;
    const std::string method = c.line.substr(0, c.line.find(' '));
    ++n;
    const std::string text = c.line + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKdlg" +
                             std::to_string(n) + "\r\n" + route + c.extraRoute + c.tags +
                             "Call-ID: dialog-1\r\nCSeq: " + std::to_string(n + 1) + " " + method +
                             "\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    from.SendTo(port, std::vector<std::uint8_t>(text.begin(), text.end()));
    if (*c.status != '\0') {
      EXPECT_EQ(Text(from.Receive(5000)).substr(0, 11), c.status) << c.what;
    } else {
      EXPECT_FALSE(ReceiveStarting(to, method + " ").empty()) << c.what;
    }
  }
  EXPECT_TRUE(victim.Receive(300).empty()) << "a request was relayed";
}

// A captured REGISTER sent again (another port, another contact) is
// refused; the device's own next count is taken.
TEST_F(Registrar, RefusesAReplayedAuthorizationAndTakesTheNextNonceCount) {
  Start(true);
  test::CUdpTestPeer phone;
  test::DigestRegister r{"alice", "alice", "secret-a"};
  r.contactPort = 5001;
  std::string answer = TakeChallenge(phone, port, r);
  ASSERT_EQ(answer.substr(0, 11), "SIP/2.0 401") << answer;
  phone.SendTo(port, RegisterDatagram(r));
  ASSERT_EQ(Text(phone.Receive(5000)).substr(0, 11), "SIP/2.0 200");

  test::CUdpTestPeer thief;
  r.contactPort = 6666;
  thief.SendTo(port, RegisterDatagram(r));
  answer = Text(thief.Receive(5000));
  EXPECT_EQ(answer.substr(0, 11), "SIP/2.0 401");
  EXPECT_NE(answer.find("stale=true"), std::string::npos) << "a client of good faith asks again at once";
  const std::vector<SipBinding> bound = BindingsOf("alice@127.0.0.1");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].contact, "sip:alice@127.0.0.1:5001");

  r.contactPort = 5001;
  r.nonceCount = "00000002";
  phone.SendTo(port, RegisterDatagram(r));
  EXPECT_EQ(Text(phone.Receive(5000)).substr(0, 11), "SIP/2.0 200");
}

// Wrong passwords are answered later and later (from the source and for the
// user); a burst from one source has one guess checked; the right password
// is taken at once.
TEST_F(Registrar, SlowsPasswordGuessingPerSourceAndUserButTakesTheRightOneAtOnce) {
  Start(true);
  test::CUdpTestPeer guesser;
  test::DigestRegister r{"bob", "bob", "guess"};
  (void)TakeChallenge(guesser, port, r);
  ASSERT_FALSE(r.nonce.empty());

  // 50, 100, 200, 400 and 800 ms.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    guesser.SendTo(port, RegisterDatagram(r));
    ASSERT_EQ(Text(guesser.Receive(5000)).substr(0, 11), "SIP/2.0 401") << i;
  }
  EXPECT_GE(ElapsedMs(start), 1400);

  for (int i = 0; i < 10; ++i) {
    guesser.SendTo(port, RegisterDatagram(r));
  }
  int answers = 0;
  while (!guesser.Receive(2000).empty()) ++answers;
  EXPECT_EQ(answers, 1) << "the guesses sent while a refusal was held were checked";

  // Another source guessing the same user waits too; the right password does not.
  test::CUdpTestPeer other(0x7F000002);
  start = std::chrono::steady_clock::now();
  other.SendTo(port, RegisterDatagram(r));
  EXPECT_EQ(Text(other.Receive(5000)).substr(0, 11), "SIP/2.0 401");
  EXPECT_GE(ElapsedMs(start), 900);
  r.password = "secret-b";
  start = std::chrono::steady_clock::now();
  other.SendTo(port, RegisterDatagram(r));
  EXPECT_EQ(Text(other.Receive(5000)).substr(0, 11), "SIP/2.0 200");
  EXPECT_LT(ElapsedMs(start), 500);
  EXPECT_EQ(BindingsOf("bob@127.0.0.1").size(), 1u);
}

// A hundred addresses guessing one user's password together have about two
// guesses a second answered, against one a second for one address; the
// user's own device, which signed in before, is answered at once all the
// while.
TEST_F(Registrar, BoundsTheGuessesAgainstOneUserFromManyAddresses) {
  Start(true);
  test::CUdpTestPeer phone;
  test::DigestRegister right{"bob", "bob", "secret-b"};
  (void)TakeChallenge(phone, port, right);
  phone.SendTo(port, RegisterDatagram(right));
  ASSERT_EQ(Text(phone.Receive(5000)).substr(0, 11), "SIP/2.0 200");

  constexpr int kAddresses = 100;
  std::vector<std::unique_ptr<test::CUdpTestPeer>> guessers;
  for (int i = 0; i < kAddresses; ++i) guessers.push_back(std::make_unique<test::CUdpTestPeer>(0x7F000002 + i));
  test::DigestRegister wrong{"bob", "bob", "guess"};
  wrong.callId = "guess";  // branches of their own
  wrong.nonce = right.nonce;
  int answered = 0;
  const auto collect = [&](int timeoutMs) {
    for (auto& guesser : guessers) {
      for (std::string text = Text(guesser->Receive(timeoutMs)); !text.empty(); text = Text(guesser->Receive(0))) {
        EXPECT_EQ(text.substr(0, 11), "SIP/2.0 401");
        ++answered;
      }
      timeoutMs = 0;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::int64_t slowestRightMs = 0;
  // Ten rounds of a guess from each address, 200 ms apart; the device signs in again between them.
  for (int round = 0; round < 10; ++round) {
    for (auto& guesser : guessers) guesser->SendTo(port, RegisterDatagram(wrong));
    char count[9];
    std::snprintf(count, sizeof(count), "%08x", round + 2);
    right.nonceCount = count;
    const auto sent = std::chrono::steady_clock::now();
    phone.SendTo(port, RegisterDatagram(right));
    EXPECT_EQ(Text(phone.Receive(5000)).substr(0, 11), "SIP/2.0 200") << round;
    slowestRightMs = std::max(slowestRightMs, ElapsedMs(sent));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    collect(0);
  }
  collect(1500);  // what is still held
  const double seconds = static_cast<double>(ElapsedMs(start)) / 1000.0;
  // The user's delays (50, 100, 200, 400 and 800 ms at first, then 1 s),
  // each of them for its share of refusals held together.
  const int share = static_cast<int>(CSipAuthentication::kHeldPerUser);
  EXPECT_LE(answered, share * (5 + static_cast<int>(seconds) + 1)) << "in " << seconds << " s";
  EXPECT_GE(answered, 3) << "guesses are still answered";
  EXPECT_LT(slowestRightMs, 300) << "the user's own device waits for nothing";
}

// Credentials cut and damaged at random (nonces, counts, hashes, names):
// each is refused or taken cleanly, and the registrar still serves.
TEST_F(Registrar, SurvivesDamagedCredentials) {
  Start(true);
  test::CUdpTestPeer peer;
  test::DigestRegister r{"alice", "alice", "secret-a"};
  r.contactPort = 7000;
  (void)TakeChallenge(peer, port, r);
  ASSERT_FALSE(r.nonce.empty());
  constexpr unsigned kSeed = 20261217;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937 random(kSeed);
  for (int i = 0; i < 1000; ++i) {
    std::vector<std::uint8_t> bytes = RegisterDatagram(r);
    const std::string text = Text(bytes);
    const std::size_t from = text.find("Authorization:") + 14;
    const std::size_t to = text.find("\r\n", from);
    if (i % 3 == 0) {
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from + random() % (to - from)),
                  bytes.begin() + static_cast<std::ptrdiff_t>(to));
    } else {
      for (int k = 0; k < 3; ++k) bytes[from + random() % (to - from)] = static_cast<std::uint8_t>(random());
    }
    peer.SendTo(port, bytes);
  }
  // The right credentials from another address are taken at once.
  test::CUdpTestPeer device(0x7F000003);
  test::DigestRegister good{"alice", "alice", "secret-a"};
  good.contactPort = 5001;
  good.callId = "device";
  ASSERT_FALSE(TakeChallenge(device, port, good).empty());
  device.SendTo(port, RegisterDatagram(good));
  EXPECT_EQ(Text(device.Receive(5000)).substr(0, 11), "SIP/2.0 200");
  EXPECT_LE(BindingsOf("alice@127.0.0.1").size(), 2u);
}

// A login "desk7|auth7": the device registers as desk7 with auth7's
// credentials, which register no one else (auth7 itself included).
TEST_F(Registrar, RegistersASplitLoginAsItsRecordUserWithItsAuthenticationUser) {
  Start(true);
  ASSERT_TRUE(AddRegistrarUser("auth7", "secret-7", "Desk 7", "desk7"));
  EXPECT_EQ(Run("desk7", test::RegisterScenario({}), {"-s", "desk7", "-au", "auth7", "-ap", "secret-7"}), 0);
  EXPECT_EQ(BindingsOf("desk7@127.0.0.1").size(), 1u);
  RegisterSteps refused;
  refused.finalCode = 403;
  EXPECT_EQ(Run("as-bob", test::RegisterScenario(refused), {"-s", "bob", "-au", "auth7", "-ap", "secret-7"}), 0);
  EXPECT_TRUE(BindingsOf("bob@127.0.0.1").empty());
  EXPECT_EQ(Run("as-auth7", test::RegisterScenario(refused), {"-s", "auth7", "-au", "auth7", "-ap", "secret-7"}), 0);
  EXPECT_TRUE(BindingsOf("auth7@127.0.0.1").empty()) << "no label registers as its authentication user";
}

TEST_F(Registrar, SurvivesMalformedDatagramsAndRegistersNothingFromThem) {
  Start(true);
  const std::string valid =
      "REGISTER sip:127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK1\r\n"
      "From: <sip:eve@127.0.0.1>;tag=1\r\nTo: <sip:eve@127.0.0.1>\r\nCall-ID: c1\r\nCSeq: 1 REGISTER\r\n"
      "Contact: <sip:eve@127.0.0.1:9>\r\nContent-Length: 0\r\n\r\n";
  std::mt19937 random(20261216);
  SCOPED_TRACE("seed 20261216");
  test::CUdpTestPeer peer;
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> bytes(valid.begin(), valid.end());
    if (i % 2 == 0) {
      // Cut and damaged copies of a valid request: a header torn apart, a
      // byte changed, the request cut short.
      bytes.resize(1 + random() % bytes.size());
      for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      if (bytes.size() == valid.size() && std::string(bytes.begin(), bytes.end()) == valid) continue;
    } else {
      bytes.resize(1 + random() % 600);
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    }
    peer.SendTo(port, bytes);
  }
  // The loop still serves: a real registration after the flood is taken.
  EXPECT_EQ(Run("after", test::RegisterScenario({}), {"-s", "alice", "-au", "alice", "-ap", "secret-a"}), 0);
  CRegistrationDatabase* database = GetInMemoryRegistrationDatabasePtr();
  ASSERT_NE(database, nullptr);
  for (const SipBinding& binding : database->Bindings("alice@127.0.0.1")) EXPECT_EQ(binding.user, "alice");
  EXPECT_EQ(database->Size(), 1u) << "a damaged datagram was registered";
}

}  // namespace
}  // namespace orun
