#include <gtest/gtest.h>

#include <string>

#include "server/sip/tests/RawSipText.h"
#include "server/sip/tests/RegistrarFixture.h"
#include "tests/support/UdpTestPeer.h"

namespace orun {
namespace {

using test::Datagram;
using test::HeaderLines;
using test::ReceiveStarting;
using test::Text;
using Registrar = test::CRegistrarFixture;

constexpr const char* kSdp =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.3\r\ns=-\r\nc=IN IP4 127.0.0.3\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";

// An in-dialog request: line ("METHOD uri"), our Route, From and To, more
// header lines and an SDP body when sdp.
std::string InDialog(const std::string& line, const std::string& route, const std::string& tags,
                     const std::string& callId, int cseq, const std::string& more, bool sdp = false) {
  const std::string method = line.substr(0, line.find(' '));
  const std::string body = sdp ? kSdp : "";
  return line + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bK" + callId + "-" +
         std::to_string(cseq) + "\r\n" + route + tags + "Call-ID: " + callId + "\r\nCSeq: " + std::to_string(cseq) +
         " " + method + "\r\nMax-Forwards: 70\r\n" + more + (sdp ? "Content-Type: application/sdp\r\n" : "") +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The phone's 200 to a request the proxy forwarded to it: its Via and
// Record-Route lines back, its To tag added when the request had none.
std::string OkFrom(const std::string& forwarded, const std::string& toTag, const std::string& contact,
                   const std::string& more) {
  std::string to = HeaderLines(forwarded, "To");
  if (to.find(";tag=") == std::string::npos) to.insert(to.size() - 2, ";tag=" + toTag);
  return "SIP/2.0 200 OK\r\n" + HeaderLines(forwarded, "Via") + HeaderLines(forwarded, "Record-Route") +
         HeaderLines(forwarded, "From") + to + HeaderLines(forwarded, "Call-ID") + HeaderLines(forwarded, "CSeq") +
         "Contact: <" + contact + ">\r\n" + more + "Content-Length: 0\r\n\r\n";
}

// A stranger allowed to call our user names a third host in its Contact,
// by its INVITE, by a re-INVITE or by its SUBSCRIBE, then poses as our
// user: its requests with the tags swapped, our sealed Route and that
// host as Request-URI are refused and nothing reaches the host, while its
// own requests in the same dialog still reach our user. The stranger's
// Via and Contact never name where it sends from, as behind a NAT.
TEST_F(Registrar, RefusesACallersRequestsPosingAsItsCalleeTowardTheHostItNamed) {
  Start(false);
  test::CUdpTestPeer phone;                 // bob's device
  test::CUdpTestPeer stranger(0x7F000002);  // anyone outside
  test::CUdpTestPeer victim(0x7F000003);
  const std::string phoneUri = "sip:bob@127.0.0.1:" + std::to_string(phone.Port());
  const std::string strangerUri = "sip:eve@127.0.0.2:" + std::to_string(stranger.Port() + 1);
  const std::string victimUri = "sip:victim@127.0.0.3:" + std::to_string(victim.Port());
  phone.SendTo(port, test::ContactsRegister("bob", 1, phone.Port()));
  ASSERT_EQ(Text(phone.Receive(5000)).substr(0, 11), "SIP/2.0 200");

  struct Way {
    const char* what;
    const char* method;
    bool moveByReinvite;
  };
  const Way ways[] = {
      {"named by its INVITE", "INVITE", false},
      {"moved there by a re-INVITE", "INVITE", true},
      {"named by its SUBSCRIBE", "SUBSCRIBE", false},
  };
  const std::string strangerTags = "From: <sip:eve@example.invalid>;tag=eve1\r\nTo: <sip:bob@127.0.0.1>;tag=bob1\r\n";
  const std::string posingTags = "From: <sip:bob@127.0.0.1>;tag=bob1\r\nTo: <sip:eve@example.invalid>;tag=eve1\r\n";
  const std::string victimContact = "Contact: <" + victimUri + ">\r\n";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::string callId = std::string("pose-") + way.method + (way.moveByReinvite ? "-moved" : "");
    const bool subscription = std::string(way.method) == "SUBSCRIBE";
    const std::string dialogHeaders = subscription ? "Event: presence\r\nExpires: 600\r\n" : "";
    const std::string opening = std::string(way.method) + " sip:bob@127.0.0.1:" + std::to_string(port) +
                                " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bK" + callId +
                                "\r\nFrom: <sip:eve@example.invalid>;tag=eve1\r\nTo: <sip:bob@127.0.0.1>\r\n"
                                "Call-ID: " + callId + "\r\nCSeq: 1 " + way.method + "\r\nContact: <" +
                                (way.moveByReinvite ? strangerUri : victimUri) + ">\r\n" + dialogHeaders +
                                "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    stranger.SendTo(port, Datagram(opening));
    const std::string forwarded = ReceiveStarting(phone, std::string(way.method) + " ");
    ASSERT_FALSE(forwarded.empty());
    phone.SendTo(port, Datagram(OkFrom(forwarded, "bob1", phoneUri, dialogHeaders)));
    const std::string answered = ReceiveStarting(stranger, "SIP/2.0 200");
    const std::string route = HeaderLines(answered, "Record-Route").substr(std::string("Record-").size());
    ASSERT_NE(route.find(";orun="), std::string::npos) << answered;

    int cseq = 1;
    if (!subscription) {
      stranger.SendTo(port, Datagram(InDialog("ACK " + phoneUri, route, strangerTags, callId, cseq, "")));
      ASSERT_FALSE(ReceiveStarting(phone, "ACK ").empty()) << "the caller's ACK from where it called";
    }
    if (way.moveByReinvite) {
      // Posing as the callee, the re-INVITE itself is refused.
      stranger.SendTo(port, Datagram(InDialog("INVITE " + victimUri, route, posingTags, callId, ++cseq,
                                              victimContact, true)));
      EXPECT_EQ(Text(stranger.Receive(5000)).substr(0, 11), "SIP/2.0 403");
      stranger.SendTo(port, Datagram(InDialog("INVITE " + phoneUri, route, strangerTags, callId, ++cseq,
                                              victimContact, true)));
      const std::string reinvite = ReceiveStarting(phone, "INVITE ");
      ASSERT_FALSE(reinvite.empty()) << "the caller's own re-INVITE";
      phone.SendTo(port, Datagram(OkFrom(reinvite, "bob1", phoneUri, "")));
      ASSERT_FALSE(ReceiveStarting(stranger, "SIP/2.0 200").empty());
      stranger.SendTo(port, Datagram(InDialog("ACK " + phoneUri, route, strangerTags, callId, cseq, "")));
      ASSERT_FALSE(ReceiveStarting(phone, "ACK ").empty());
    }

    for (const char* method : {"OPTIONS", "MESSAGE", "INVITE", "INFO", "NOTIFY"}) {
      const bool invite = std::string(method) == "INVITE";
      const std::string more = invite ? victimContact : std::string(method) == "NOTIFY"
                                                            ? "Event: presence\r\nSubscription-State: active\r\n"
                                                            : "";
      stranger.SendTo(port, Datagram(InDialog(std::string(method) + " " + victimUri, route, posingTags, callId,
                                              ++cseq, more, invite)));
      EXPECT_EQ(Text(stranger.Receive(5000)).substr(0, 11), "SIP/2.0 403") << method;
    }

    // The dialog itself goes on: the caller's own request still reaches our user.
    const std::string last = subscription ? "SUBSCRIBE" : "BYE";
    stranger.SendTo(port, Datagram(InDialog(last + " " + phoneUri, route, strangerTags, callId, ++cseq,
                                            subscription ? "Event: presence\r\nExpires: 0\r\n" : "")));
    EXPECT_FALSE(ReceiveStarting(phone, last + " ").empty()) << "the caller's " << last;
  }
  EXPECT_TRUE(victim.Receive(300).empty()) << "a request reached the host the caller named";
}

}  // namespace
}  // namespace orun
