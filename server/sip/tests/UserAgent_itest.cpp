/*
 * Runs a SIP agent as alice over real UDP sockets on loopback and checks what its peers, its
 * registrar and the traces show of it. StartAgent brings up the fixture's registrar, then the
 * agent, and waits until the agent is registered; tests that bring their own registrar call Start
 * and Initialize themselves. SIPp scenarios play most far ends, a plain UDP peer sends handwritten
 * requests, and a small responder plays the STUN server. Expiry times are set before the agent is
 * initialized, and a trace capture must exist before the events it is to count.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server/sip/CResiprocate.h"
#include "server/sip/tests/KamailioRegistrar.h"
#include "server/sip/tests/RegistrarFixture.h"
#include "server/sip/tests/SipScenarios.h"
#include "tests/support/Loopback.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// Another loopback address: an agent there is not on the registrar's, so
// only STUN can tell it its contact.
constexpr std::uint32_t kOtherLoopback = 0x7F000002;

// A STUN server on loopback that answers every binding request with the
// requester's port mapped to 203.0.113.7, as a NAT in front of it would.
class CStunResponder {
 public:
  // Binds with the port left at zero, so the kernel picks a free one, and getsockname reads it
  // back for Port(). The thread starts last because Serve() uses the descriptor at once.
  CStunResponder() {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(test::kLoopbackHost);
    socklen_t length = sizeof(local);
    bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  // The order matters: the descriptor is closed only after the thread has ended, or Serve() could
  // poll a number already given to another socket.
  ~CStunResponder() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  std::uint16_t Port() const { return m_port; }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd ready{m_fd, POLLIN, 0};
      // The 20 ms limit lets the loop look at m_stop even when no request comes, so the
      // destructor's join stays short.
      if (poll(&ready, 1, 20) != 1) continue;
      std::uint8_t request[548];
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t size = recvfrom(m_fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &length);
      // A STUN header is 20 bytes and a binding request has type 0x0001; other datagrams get no
      // answer.
      if (size < 20 || request[0] != 0x00 || request[1] != 0x01) continue;
      // Success response, the request's cookie and id, one XOR-MAPPED-ADDRESS.
      std::uint8_t reply[32] = {0x01, 0x01, 0x00, 12};
      // Bytes 4 to 19 are the magic cookie and the transaction id. The requester recognises its
      // answer by them, so they go back unchanged.
      std::copy(request + 4, request + 20, reply + 4);
      const std::uint16_t port = ntohs(from.sin_port) ^ 0x2112;
      const std::uint32_t address = 0xCB007107u ^ 0x2112A442u;
      // Type 0x0020, a value length of 8, a zero byte, family 1 for IPv4, then port and address.
      // The shifts put the high byte first whatever the host's byte order. With the 20-byte header
      // this fills the 32-byte reply, whose own length field of 12 counts the attribute alone.
      const std::uint8_t attribute[12] = {0x00, 0x20, 0x00, 8, 0x00, 0x01, std::uint8_t(port >> 8), std::uint8_t(port),
                                          std::uint8_t(address >> 24), std::uint8_t(address >> 16),
                                          std::uint8_t(address >> 8), std::uint8_t(address)};
      std::copy(attribute, attribute + 12, reply + 20);
      sendto(m_fd, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  int m_fd = -1;
  std::uint16_t m_port = 0;
  // Atomic because the destroying thread sets it while Serve() reads it.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A SIP label's agent registered as alice with the registrar on loopback.
// The registrar has no domain name, so its Record-Route is its address.
class UserAgent : public test::CRegistrarFixture {
 protected:
  // Alice's agent on loopback, registering at registrarPort there.
  static SipAgentSettings Alice(std::uint16_t registrarPort) {
    SipAgentSettings settings;
    settings.ownAddress = test::kLoopbackHost;
    settings.proxyAddress = test::kLoopbackHost;
    settings.sipPort = registrarPort;
    settings.hostName = "127.0.0.1";
    settings.user = "alice";
    settings.password = "secret-a";
    return settings;
  }
  // Returns once the registrar has accepted the agent, so a test can look up the binding or place
  // a call straight away. Without a stunPort the STUN address stays zero as well.
  void StartAgent(std::uint32_t own = test::kLoopbackHost, std::uint16_t stunPort = 0) {
    Start(true, "");
    SipAgentSettings settings = Alice(port);
    settings.ownAddress = own;
    settings.stunAddress = stunPort != 0 ? test::kLoopbackHost : 0;
    settings.stunPort = stunPort;
    ASSERT_TRUE(agent.Initialize(settings));
    ASSERT_TRUE(test::WaitFor([&] { return agent.Handler()->Registered(); }));
  }
  // The 200 the agent at own gives an INVITE without an offer, accepted at once.
  std::string AnswerToInvite(std::uint32_t own, const std::string& extraHeaders) {
    agent.Handler()->SetInboundMode(2);
    // The Via names port 9, where nobody listens for the answer; its rport parameter asks for
    // replies to the port the request really came from, which is the test peer's. The fixed
    // Call-ID and branch suit one such call per agent.
    const std::string invite =
        "INVITE sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKraw\r\n"
        "From: <sip:eve@example.invalid>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: raw-1\r\n"
        "CSeq: 1 INVITE\r\nContact: <sip:eve@127.0.0.1:9>\r\nMax-Forwards: 70\r\n" + extraHeaders +
        "Content-Length: 0\r\n\r\n";
    test::CUdpTestPeer caller;
    caller.SendTo(own, agent.TransportPort(), std::vector<std::uint8_t>(invite.begin(), invite.end()));
    std::string answer;
    // Provisional answers may come before the 200, so up to three datagrams are read. If none is a
    // 200, the last one is returned, and the callers' checks fail and print it.
    for (int i = 0; i < 3 && answer.rfind("SIP/2.0 200", 0) != 0; ++i) {
      const std::vector<std::uint8_t> datagram = caller.Receive(5000);
      answer.assign(datagram.begin(), datagram.end());
    }
    return answer;
  }
  // The agent goes first, while the registrar is still there to answer the removal of its binding.
  // Some tests have already shut the agent down, so Shutdown() has to bear a second call.
  void TearDown() override {
    agent.Shutdown();
    test::CRegistrarFixture::TearDown();
  }

  CResiprocate agent;
};

TEST_F(UserAgent, RegistersWithDigestThroughTheRegistrar) {
  StartAgent();
  const std::vector<SipBinding> bound = BindingsOf("alice@127.0.0.1");
  ASSERT_EQ(bound.size(), 1u);
  // The contact carries the agent's own transport port, not the registrar's port it was set up
  // with.
  EXPECT_EQ(bound[0].contact, "sip:alice@127.0.0.1:" + std::to_string(agent.TransportPort()));
  // Shutting down removes the binding.
  test::CTraceCapture trace;
  // Capturing begins only after registration, so the counts below concern the shutdown alone.
  test::CAllTracesOn allTraces;
  agent.Shutdown();
  EXPECT_TRUE(test::WaitFor([&] { return BindingsOf("alice@127.0.0.1").empty(); }));
  EXPECT_EQ(trace.Count("[alice]: Client Registration Stopped"), 1);
  EXPECT_EQ(trace.Count("alice : onDumCanBeDeleted"), 1);
}

TEST_F(UserAgent, AgreesToTheCallersSessionTimer) {
  agent.SetSessionExpiry(1800);
  StartAgent();
  // The agent is set to 1800 s and the caller asks for 90. The answer keeps the caller's 90 and
  // names the caller (uac) as the one to refresh.
  const std::string answer = AnswerToInvite(test::kLoopbackHost, "Supported: timer\r\nSession-Expires: 90\r\n");
  EXPECT_NE(answer.find("Supported: timer\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Session-Expires: 90;refresher=uac\r\n"), std::string::npos) << answer;
}

TEST_F(UserAgent, RefreshesTheRegistrationBeforeItExpires) {
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  // With a 2 s expiry a refresh is due almost at once. The capture is already running, so the
  // first registration counts as one success and its refresh makes two.
  agent.SetRegistrationExpiry(2);
  StartAgent();
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("alice : ClientRegistration-onSuccess - ") >= 2; }));
  // A refresh has to renew the binding it made, not add a second one beside it.
  EXPECT_EQ(BindingsOf("alice@127.0.0.1").size(), 1u);
}

TEST_F(UserAgent, RegistersWithDigestAndRefreshesAtAnOutsideRegistrar) {
  Start(true, "");  // the agents' loop
  const std::uint16_t kamailioPort = test::FreeUdpPort();
  test::CKamailioRegistrar kamailio(folder.Path(), kamailioPort, {{"alice", "secret-a"}});
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  agent.SetRegistrationExpiry(2);
  SipAgentSettings settings = Alice(kamailioPort);
  // Until kamailio listens, the REGISTER's retransmissions wait for it.
  ASSERT_TRUE(agent.Initialize(settings));
  // The longer limit covers kamailio's start as well as the first registration and its refresh.
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("alice : ClientRegistration-onSuccess - ") >= 2; }, 15000))
      << kamailio.Log();
  EXPECT_FALSE(agent.Handler()->RegistrationFailed());
}

TEST_F(UserAgent, RegistersTheContactThatStunMapped) {
  CStunResponder stun;
  test::CTraceCapture trace;
  StartAgent(kOtherLoopback, stun.Port());
  const std::vector<SipBinding> bound = BindingsOf("alice@127.0.0.1");
  ASSERT_EQ(bound.size(), 1u);
  // The responder keeps the requester's port and replaces just the address, so the port is still
  // the agent's own.
  const std::string mapped = "sip:alice@203.0.113.7:" + std::to_string(agent.TransportPort());
  EXPECT_EQ(bound[0].contact, mapped);
  EXPECT_EQ(trace.Count("No response from STUN Server"), 0);

  // A call's answer gives the mapped contact and describes the mapped address.
  const std::string answer = AnswerToInvite(kOtherLoopback, "");
  EXPECT_NE(answer.find("Contact: <" + mapped + ">"), std::string::npos) << answer;
  // The session description needs the mapped address too: it tells the caller where to send audio,
  // as the Contact tells it where to send requests.
  EXPECT_NE(answer.find("c=IN IP4 203.0.113.7"), std::string::npos) << answer;
}

TEST_F(UserAgent, WarnsOnceWhenStunStaysSilentAndRegistersAnyway) {
  // The peer's socket takes the requests and never answers. They stay queued there, so they can be
  // counted after registration is over.
  test::CUdpTestPeer silent;
  test::CTraceCapture trace;
  StartAgent(kOtherLoopback, silent.Port());
  EXPECT_EQ(trace.Count("[alice]: ***WARNING***: No response from STUN Server!!!!!"), 1);
  // Three tests 2,000 ms apart reached the server before the agent gave up.
  int tests = 0;
  while (!silent.Receive(0).empty()) ++tests;
  EXPECT_EQ(tests, 3);
  const std::vector<SipBinding> bound = BindingsOf("alice@127.0.0.1");
  ASSERT_EQ(bound.size(), 1u);
  // With no mapping learned, the contact falls back to the agent's own address.
  EXPECT_EQ(bound[0].contact, "sip:alice@127.0.0.2:" + std::to_string(agent.TransportPort()));
}

TEST_F(UserAgent, AnswersIncomingCallsByInboundMode) {
  StartAgent();
  struct Case {
    int mode;
    int code;
  };
  for (const Case& c : {Case{0, 480}, Case{1, 403}}) {
    agent.Handler()->SetInboundMode(c.mode);
    // Zero means the scenario ran to its end as written, so a different status code from the agent
    // fails here.
    EXPECT_EQ(Run("refused-" + std::to_string(c.code), test::RefusedCallerScenario("alice", port, c.code), {}), 0);
  }

  // Accepted at once: connected until the caller's BYE.
  agent.Handler()->SetInboundMode(2);
  EXPECT_EQ(Run("accepted", test::CallerScenario("alice", port), {}), 0);
  // The end of this call is awaited before the next one is placed, as a caller who finds the agent
  // occupied gets 486.
  EXPECT_TRUE(test::WaitFor([&] { return agent.Handler()->TakeTerminated(); }));
  EXPECT_EQ(agent.Handler()->Choice().codecName, "PCMU");

  // Deferred: rings until accepted; a second call meanwhile is busy.
  agent.Handler()->SetInboundMode(3);
  test::CSippPeer caller(folder.Path(), "deferred");
  // Started in the background, since the test has to act while this caller is still ringing; its
  // result is collected by Wait() below.
  caller.Start(test::CallerScenario("alice", port), port, test::FreeUdpPort(), {});
  // Without this wait the second caller could arrive first, ring in its place and never see the
  // 486.
  ASSERT_TRUE(test::WaitFor([&] { return agent.Handler()->PendingAccept(); }));
  std::string name;
  std::string user;
  agent.GetRemoteParty(name, user);
  EXPECT_EQ(user, "carol");
  EXPECT_EQ(Run("busy", test::RefusedCallerScenario("alice", port, 486), {}), 0);
  agent.AcceptPendingCall();
  EXPECT_EQ(caller.Wait(), 0) << caller.Log();
  EXPECT_TRUE(test::WaitFor([&] { return agent.Handler()->TakeTerminated(); }));

  // Without an offer: ours goes in the 200 and the ACK's answer is read.
  agent.Handler()->SetInboundMode(2);
  EXPECT_EQ(Run("offerless", test::OfferlessCallerScenario("alice", port), {}), 0);
  // PCMA differs from the PCMU of the earlier call, so a choice left over from that call would
  // show.
  EXPECT_EQ(agent.Handler()->Choice().codecName, "PCMA");

  // A re-INVITE is answered with the description already given; INFO,
  // MESSAGE and REFER inside the call are traced.
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  EXPECT_EQ(Run("reinvite", test::ReinvitingCallerScenario("alice", port), {}), 0);
  for (const char* line : {"alice : InviteSession-onInfo - ", "alice : InviteSession-onMessage - ",
                           "alice : InviteSession-onRefer - "}) {
    EXPECT_EQ(trace.Count(line), 1) << line;
  }
}

// text with its description's audio line ("m=audio [media_port] RTP/AVP 0")
// replaced by media.
std::string WithMedia(std::string text, const std::string& media) {
  const std::string audio = "m=audio [media_port] RTP/AVP 0\n";
  // Replaces the first such line only. If the scenario no longer holds it, find gives npos and
  // replace throws, so a test cannot go on quietly with the unchanged offer.
  text.replace(text.find(audio), audio.size(), media);
  return text;
}

TEST_F(UserAgent, RefusesAnOfferWithoutOurCodecsAndStaysFreeForTheNextCall) {
  StartAgent();
  agent.Handler()->SetInboundMode(2);
  struct Case {
    const char* name;
    const char* media;
  };
  // Three ways to have nothing usable: an audio codec we lack, no audio at all, and a line that
  // does not parse. Each must end in 415.
  const Case cases[] = {
      {"g729", "m=audio [media_port] RTP/AVP 18\na=rtpmap:18 G729/8000\n"},
      {"video", "m=video [media_port] RTP/AVP 96\na=rtpmap:96 H264/90000\n"},
      {"garbage", "m=audio x RTP/AVP zz\n\x01\x7f~~\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("refused-") + c.name, WithMedia(test::RefusedCallerScenario("alice", port, 415), c.media),
                  {}),
              0)
        << c.name;
  }
  // A refused call must leave nothing waiting to be accepted, or the next caller would be turned
  // away.
  EXPECT_FALSE(agent.Handler()->PendingAccept());
  // The next call with a codec of ours is answered, not found busy.
  EXPECT_EQ(Run("answered", test::CallerScenario("alice", port), {}), 0);
  EXPECT_TRUE(test::WaitFor([&] { return agent.Handler()->TakeTerminated(); }));
}

TEST_F(UserAgent, EndsAnOutgoingCallWhoseAnswerHasNoCodecOfOurs) {
  StartAgent();
  const std::uint16_t bobPort = test::FreeUdpPort();
  // Bob registers from bobPort and the callee below listens on that same port, because the
  // registrar forwards the call to the contact it has bound.
  EXPECT_EQ(Run("bob-register", test::RegisterScenario({}), {"-s", "bob", "-au", "bob", "-ap", "secret-b"}, bobPort), 0);
  test::CSippPeer bob(folder.Path(), "bob");
  bob.Start(WithMedia(test::AnsweringCallee(port, "", "127\\.0\\.0\\.1"), "m=audio [media_port] RTP/AVP 18\n"), port,
            bobPort, {});
  test::CTraceCapture trace;
  // The port in the URI is the registrar's, so the call reaches bob through his binding there.
  ASSERT_EQ(agent.Invite("sip:bob@127.0.0.1:" + std::to_string(port), ""), 0);
  int code = 0;
  // Bob does answer the call; the failure and its 488 come from the agent, which finds payload
  // type 18 alone in the answer.
  ASSERT_TRUE(test::WaitFor([&] { return agent.Handler()->InviteFailed(&code); })) << bob.Log();
  EXPECT_EQ(code, 488);
  EXPECT_EQ(agent.Handler()->InviteReason(), "Not Acceptable Here");
  EXPECT_FALSE(agent.Handler()->Connected()) << "no call is set up on a codec we lack";
  EXPECT_EQ(trace.Count("[alice]: ERROR: the far end's answer holds no codec of ours; the call is ended"), 1);
  agent.EndSession();  // the BYE
  EXPECT_EQ(bob.Wait(), 0) << bob.Log();
}

TEST_F(UserAgent, RegistersOutboundThroughItsProxyLengthensABriefExpiryAndKeepsARefusal) {
  Start(true, "");
  const std::uint16_t registrarPort = test::FreeUdpPort();
  // Builds one SIPp response. The [last_...] keywords echo the request's headers, so the agent can
  // match the response to its REGISTER.
  auto reply = [](const std::string& status, const std::string& extra) {
    return "<send><![CDATA[\nSIP/2.0 " + status + "\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]reg\n"
           "[last_Call-ID:]\n[last_CSeq:]\n" + extra + "Content-Length: 0\n\n]]></send>\n";
  };
  // The dots before the addresses are escaped to be literal, while the one before sip: stands for
  // the opening angle bracket, which an XML attribute cannot hold.
  const std::string route = "Route: .sip:127\\.0\\.0\\.1:" + std::to_string(registrarPort) + ";lr";
  test::CSippPeer registrar(folder.Path(), "outside-registrar");
  // The registrar's script: 423 with a minimum of 120 s, then 401 once the agent asks for 120,
  // then 403 once it sends credentials. The log action exists to use the variable, as SIPp rejects
  // a variable that is assigned and never read.
  registrar.Start("<recv request=\"REGISTER\"><action>" +
                      test::HeaderCheck("Supported:", "outbound, path", "supported") +
                      test::HeaderCheck("Contact:", "reg-id=1", "regid") +
                      "<ereg regexp=\"" + route + "\" search_in=\"msg\" check_it=\"true\" assign_to=\"route\"/>"
                      "<log message=\"route [$route]\"/></action></recv>\n" +
                      reply("423 Interval Too Brief", "Min-Expires: 120\n") +
                      "<recv request=\"REGISTER\"><action>" + test::HeaderCheck("Contact:", "expires=120", "longer") +
                      "</action></recv>\n" +
                      reply("401 Unauthorized",
                            "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"n1\", qop=\"auth\"\n") +
                      "<recv request=\"REGISTER\"><action>" +
                      test::HeaderCheck("Authorization:", "username=.alice.", "digest") + "</action></recv>\n" +
                      reply("403 Forbidden", ""),
                  port, registrarPort, {});
  SipAgentSettings settings = Alice(registrarPort);
  settings.outboundProxy = true;
  ASSERT_TRUE(agent.Initialize(settings));
  int code = 0;
  // The 423 and the 401 must be handled on the way and not reported: the first failure seen here
  // has to be the final 403.
  EXPECT_TRUE(test::WaitFor([&] { return agent.Handler()->RegistrationFailed(&code); }));
  EXPECT_EQ(code, 403);
  EXPECT_EQ(registrar.Wait(), 0) << registrar.Log();
}

// A registrar may bind the contact before its answer reaches us: an agent
// stopped while its REGISTER awaits the answer still removes the binding.
TEST_F(UserAgent, StoppedBeforeTheRegistrarAnswersItRemovesItsBinding) {
  Start(true, "");
  const std::uint16_t registrarPort = test::FreeUdpPort();
  test::CSippPeer registrar(folder.Path(), "slow-registrar");
  // The first REGISTER, with an expiry above zero, is deliberately left unanswered. Only the
  // second one gets a 200, and it must carry expires=0; the $ keeps a longer value from passing.
  registrar.Start("<recv request=\"REGISTER\"><action>" + test::HeaderCheck("Contact:", "expires=[1-9]", "binding") +
                      "</action></recv>\n<recv request=\"REGISTER\"><action>" +
                      test::HeaderCheck("Contact:", "expires=0$", "removal") + "</action></recv>\n" +
                      test::Response("200 OK", "", false),
                  port, registrarPort, {});
  // The agent is stopped right after it starts, so the registrar must already be listening or the
  // first REGISTER could be lost.
  ASSERT_TRUE(registrar.AwaitListening()) << registrar.Log();
  ASSERT_TRUE(agent.Initialize(Alice(registrarPort)));
  agent.Shutdown();
  EXPECT_EQ(registrar.Wait(), 0) << registrar.Log();
}

TEST_F(UserAgent, AnswersOptions) {
  StartAgent();
  const std::string options =
      "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKopt\r\n"
      "From: <sip:eve@example.invalid>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: options-1\r\n"
      "CSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  test::CUdpTestPeer peer;
  peer.SendTo(agent.TransportPort(), std::vector<std::uint8_t>(options.begin(), options.end()));
  const std::vector<std::uint8_t> answer = peer.Receive(5000);
  const std::string text(answer.begin(), answer.end());
  // Eleven characters cover the version and the code and leave the reason phrase free. If no
  // answer came the text is empty, and this check fails without throwing.
  EXPECT_EQ(text.substr(0, 11), "SIP/2.0 200");
  EXPECT_NE(text.find("Allow: INVITE, ACK, CANCEL, BYE, OPTIONS"), std::string::npos) << text;
}

TEST_F(UserAgent, CallsThroughTheProxyWithItsIdentityRefreshesTheSessionAndEndsTheCall) {
  agent.SetSessionExpiry(1800);
  StartAgent();
  const std::uint16_t bobPort = test::FreeUdpPort();
  EXPECT_EQ(Run("bob-register", test::RegisterScenario({}), {"-s", "bob", "-au", "bob", "-ap", "secret-b"}, bobPort), 0);
  test::CSippPeer bob(folder.Path(), "bob");
  // Bob shortens the session to 2 s: the refresh comes after about 1 s.
  const std::string refresh = "<recv request=\"INVITE\"/>\n" + test::Response("200 OK", "", true) +
                              "<recv request=\"ACK\"/>\n";
  // Bob checks the INVITE as it arrives, so a missing header ends his scenario and shows in his
  // log. The agent proposes 1800 s; his answer cuts that to 2 and leaves refreshing to the agent
  // (uac).
  bob.Start(test::AnsweringCallee(port,
                                  test::HeaderCheck("User-Agent:", "Pelliton OXB v", "agent") +
                                      // Once: the stack already writes it into every request.
                                      "<ereg regexp=\"User-Agent:.*User-Agent:\" search_in=\"msg\" "
                                      "check_it_inverse=\"true\" assign_to=\"twice\"/><log message=\"[$twice]\"/>" +
                                      // The quotes of the name escaped: \"Desk \\\"7\\\"\" <sip:
                                      test::HeaderCheck("P-Asserted-Identity:", "Desk ..7... .sip:alice@127", "pai") +
                                      test::HeaderCheck("Remote-Party-ID:", "party=calling;screen=yes", "rpid") +
                                      test::HeaderCheck("Supported:", "timer", "timer") +
                                      test::HeaderCheck("Session-Expires:", "1800;refresher=uac", "expires"),
                                  "127\\.0\\.0\\.1", "Require: timer\nSession-Expires: 2;refresher=uac\n", refresh),
            port, bobPort, {});
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  ASSERT_EQ(agent.Invite("sip:bob@127.0.0.1:" + std::to_string(port), "Desk \"7\""), 0);
  ASSERT_TRUE(test::WaitFor([&] { return agent.Handler()->Connected(); })) << bob.Log();
  EXPECT_EQ(agent.Handler()->Choice().codecName, "PCMU");
  // Bob's script expects the refresh before the BYE, so the call may be ended only after the
  // re-INVITE has been answered.
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("InviteSession-onAnswer(SDP) ... Type: Re-Invite") == 1; }))
      << bob.Log();
  agent.EndSession();
  // Nothing is waited for from here on: when EndSession() returns, the call must be gone and its
  // dialog set destroyed.
  EXPECT_FALSE(agent.Handler()->Connected());
  EXPECT_EQ(trace.Count("UAC(INVITE) : ResiprocateAppDialogSet: created."), 1);
  EXPECT_EQ(trace.Count("UAC(INVITE) : ResiprocateAppDialogSet: destroyed."), 1);
  EXPECT_EQ(bob.Wait(), 0) << bob.Log();
}

}  // namespace
}  // namespace orun
