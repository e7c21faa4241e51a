#pragma once
// SIPp scenarios of the registrar and proxy tests: a registration (with a
// digest answer when challenged), a caller that follows Record-Route, and
// callees that answer or are cancelled.
#include <cstdint>
#include <string>

namespace orun::test {

struct RegisterSteps {
  std::string domain = "[remote_ip]";  // host of From and To
  int expires = 60;
  bool toTag = false;
  bool challenged = true;
  int finalCode = 200;
};

inline std::string RegisterRequest(const RegisterSteps& steps, int cseq, bool withAuthentication) {
  return "<send retrans=\"500\"><![CDATA[\n"
         "REGISTER sip:" + steps.domain + " SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "From: <sip:[service]@" + steps.domain + ">;tag=[pid]reg[call_number]\n"
         "To: <sip:[service]@" + steps.domain + ">" + (steps.toTag ? ";tag=stray" : "") + "\n"
         "Call-ID: [call_id]\n"
         "CSeq: " + std::to_string(cseq) + " REGISTER\n"
         "Contact: <sip:[service]@[local_ip]:[local_port]>;reg-id=1\n" +
         (withAuthentication ? "[authentication]\n" : "") +
         "Expires: " + std::to_string(steps.expires) + "\n"
         "Max-Forwards: 70\n"
         "Content-Length: 0\n\n]]></send>\n";
}

inline std::string RegisterScenario(const RegisterSteps& steps) {
  std::string scenario = RegisterRequest(steps, 1, false);
  if (steps.challenged) {
    scenario += "<recv response=\"401\" auth=\"true\"/>\n" + RegisterRequest(steps, 2, true);
  }
  return scenario + "<recv response=\"" + std::to_string(steps.finalCode) + "\"/>\n";
}

inline const char* kSdp =
    "v=0\n"
    "o=- 1 1 IN IP4 [local_ip]\n"
    "s=-\n"
    "c=IN IP4 [local_ip]\n"
    "t=0 0\n"
    "m=audio [media_port] RTP/AVP 0\n";

inline const char* kSdpPcma =
    "v=0\n"
    "o=- 2 2 IN IP4 [local_ip]\n"
    "s=-\n"
    "c=IN IP4 [local_ip]\n"
    "t=0 0\n"
    "m=audio [media_port] RTP/AVP 8\n";

// body: an SDP answer (PCMA) carried by the ACK.
inline std::string InDialogRequest(const std::string& method, int cseq, bool body = false) {
  // An ACK is never answered, so never sent again.
  return std::string(method == "ACK" ? "<send>" : "<send retrans=\"500\">") + "<![CDATA[\n" + method + " [next_url] SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "From: <sip:carol@example.invalid>;tag=[pid]caller[call_number]\n"
         "[last_To:]\n"
         "[routes]\n"
         "Call-ID: [call_id]\n"
         "CSeq: " + std::to_string(cseq) + " " + method + "\n"
         "Contact: <sip:carol@[local_ip]:[local_port]>\n"
         "Max-Forwards: 70\n" +
         (body ? std::string("Content-Type: application/sdp\nContent-Length: [len]\n\n") + kSdpPcma
               : std::string("Content-Length: 0\n\n")) +
         "]]></send>\n";
}

inline std::string Invite(const std::string& callee, std::uint16_t serverPort, const std::string& from, int cseq,
                          bool withAuthentication, bool withSdp = true) {
  const std::string target = callee + "@127.0.0.1:" + std::to_string(serverPort);
  return "<send retrans=\"500\"><![CDATA[\n"
         "INVITE sip:" + target + " SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "From: <sip:" + from + ">;tag=[pid]caller[call_number]\n"
         "To: <sip:" + target + ">\n"
         "Call-ID: [call_id]\n"
         "CSeq: " + std::to_string(cseq) + " INVITE\n"
         "Contact: <sip:carol@[local_ip]:[local_port]>\n" +
         (withAuthentication ? "[authentication]\n" : "") +
         "Max-Forwards: 70\n" +
         (withSdp ? std::string("Content-Type: application/sdp\nContent-Length: [len]\n\n") + kSdp
                  : std::string("Content-Length: 0\n\n")) +
         "]]></send>\n";
}

// Calls, then offers again inside the call: the answer must be the
// description the callee already gave (its origin line kept). Then INFO
// and MESSAGE are taken (200) and REFER is not (501).
inline std::string ReinvitingCallerScenario(const std::string& callee, std::uint16_t serverPort) {
  std::string reinvite = InDialogRequest("INVITE", 2, true);
  return Invite(callee, serverPort, "carol@example.invalid", 1, false) +
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"180\" optional=\"true\"/>\n"
         "<recv response=\"200\" rrs=\"true\"><action>"
         "<ereg regexp=\"o=- [0-9]+ [0-9]+\" search_in=\"body\" check_it=\"true\" assign_to=\"first\"/>"
         "</action></recv>\n" +
         InDialogRequest("ACK", 1) + reinvite + "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"200\"><action>"
         "<ereg regexp=\"o=- [0-9]+ [0-9]+\" search_in=\"body\" check_it=\"true\" assign_to=\"second\"/>"
         "<strcmp assign_to=\"same\" variable=\"first\" variable2=\"second\"/>"
         "<test assign_to=\"differ\" variable=\"same\" compare=\"not_equal\" value=\"0\"/>"
         "</action></recv>\n"
         "<nop condexec=\"differ\"><action><exec int_cmd=\"stop_now\"/></action></nop>\n" +
         InDialogRequest("ACK", 2) + InDialogRequest("INFO", 3) + "<recv response=\"200\"/>\n" +
         InDialogRequest("MESSAGE", 4) + "<recv response=\"200\"/>\n" + InDialogRequest("REFER", 5) +
         "<recv response=\"501\"/>\n" + InDialogRequest("BYE", 6) + "<recv response=\"200\"/>\n";
}

// Calls without an offer: the 200 must carry one (every codec, telephone
// events under 101), and the ACK answers it.
inline std::string OfferlessCallerScenario(const std::string& callee, std::uint16_t serverPort) {
  return Invite(callee, serverPort, "carol@example.invalid", 1, false, false) +
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"180\" optional=\"true\"/>\n"
         "<recv response=\"200\" rrs=\"true\"><action>"
         "<ereg regexp=\"RTP/AVP 102 100 9 103 99 8 0 3 101\" search_in=\"body\" check_it=\"true\" assign_to=\"m\"/>"
         "<log message=\"m [$m]\"/></action></recv>\n" +
         InDialogRequest("ACK", 1, true) + InDialogRequest("BYE", 2) + "<recv response=\"200\"/>\n";
}

// Calls callee@127.0.0.1:serverPort through the proxy from the address of
// record from, then ACK and BYE on the recorded route. A challenged caller
// is first refused with 407 and then answers the digest.
inline std::string CallerScenario(const std::string& callee, std::uint16_t serverPort,
                                  const std::string& from = "carol@example.invalid", bool challenged = false) {
  std::string scenario;
  int cseq = 1;
  if (challenged) {
    // The ACK of the 407 belongs to the INVITE's transaction: its branch.
    const std::string branch = "branch=z9hG4bKchallenged[call_number]";
    std::string first = Invite(callee, serverPort, from, cseq, false);
    first.replace(first.find("branch=[branch]"), 15, branch);
    scenario += first +
                "<recv response=\"407\" auth=\"true\"/>\n"
                "<send><![CDATA[\nACK sip:" + callee + "@127.0.0.1:" + std::to_string(serverPort) + " SIP/2.0\n"
                "Via: SIP/2.0/[transport] [local_ip]:[local_port];" + branch + "\n"
                "From: <sip:" + from + ">;tag=[pid]caller[call_number]\n"
                "[last_To:]\n"
                "Call-ID: [call_id]\n"
                "CSeq: 1 ACK\n"
                "Max-Forwards: 70\n"
                "Content-Length: 0\n\n]]></send>\n";
    ++cseq;
  }
  return scenario + Invite(callee, serverPort, from, cseq, challenged) +
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"180\" optional=\"true\"/>\n"
         "<recv response=\"200\" rrs=\"true\"/>\n" +
         InDialogRequest("ACK", cseq) + InDialogRequest("BYE", cseq + 1) + "<recv response=\"200\"/>\n";
}

// An ereg action that fails the scenario when header lacks regexp.
inline std::string HeaderCheck(const std::string& header, const std::string& regexp, const std::string& name) {
  return "<ereg regexp=\"" + regexp + "\" search_in=\"hdr\" header=\"" + header +
         "\" check_it=\"true\" assign_to=\"" + name + "\"/><log message=\"" + name + " [$" + name + "]\"/>";
}

// Calls and is refused with code; ACKs the refusal.
inline std::string RefusedCallerScenario(const std::string& callee, std::uint16_t serverPort, int code) {
  return Invite(callee, serverPort, "carol@example.invalid", 1, false) +
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"180\" optional=\"true\"/>\n"
         "<recv response=\"" + std::to_string(code) + "\"/>\n"
         "<send><![CDATA[\nACK sip:" + callee + "@127.0.0.1:" + std::to_string(serverPort) + " SIP/2.0\n"
         "[last_Via:]\n"
         "From: <sip:carol@example.invalid>;tag=[pid]caller[call_number]\n"
         "[last_To:]\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 ACK\n"
         "Max-Forwards: 70\n"
         "Content-Length: 0\n\n]]></send>\n";
}

inline std::string Response(const std::string& status, const std::string& cseq, bool withSdp,
                            const std::string& extraHeaders = "") {
  return "<send><![CDATA[\nSIP/2.0 " + status + "\n"
         "[last_Via:]\n"
         "[last_From:]\n"
         "[last_To:];tag=[pid]callee[call_number]\n"
         "[last_Call-ID:]\n" +
         (cseq.empty() ? "[last_CSeq:]\n" : "CSeq: " + cseq + "\n") +
         "[last_Record-Route:]\n"
         "Contact: <sip:[local_ip]:[local_port]>\n" + extraHeaders +
         (withSdp ? std::string("Content-Type: application/sdp\nContent-Length: [len]\n\n") + kSdp
                  : std::string("Content-Length: 0\n\n")) +
         "]]></send>\n";
}

// Answers an INVITE that carries our Record-Route (the domain sip.test),
// then takes ACK and BYE.
// checks: more ereg actions on the INVITE; routeHost: the Record-Route's
// host as a regular expression; answerHeaders: more lines of the 200;
// midCall: what happens between the ACK and the BYE.
inline std::string AnsweringCallee(std::uint16_t serverPort, const std::string& checks = "",
                                   const std::string& routeHost = "sip\\.test", const std::string& answerHeaders = "",
                                   const std::string& midCall = "") {
  return "<recv request=\"INVITE\"><action><ereg regexp=\"sip:" + routeHost + ":" + std::to_string(serverPort) +
         ";lr\" search_in=\"hdr\" header=\"Record-Route:\" check_it=\"true\" assign_to=\"route\"/>"
         "<log message=\"route [$route]\"/>" + checks + "</action></recv>\n" +
         Response("200 OK", "", true, answerHeaders) +
         "<recv request=\"ACK\"/>\n" + midCall +
         "<recv request=\"BYE\"/>\n" +
         Response("200 OK", "", false);
}

// Rings, then is cancelled: 200 to the CANCEL, 487 to the INVITE.
inline std::string CancelledCallee() {
  return "<recv request=\"INVITE\"/>\n" + Response("180 Ringing", "", false) +
         "<recv request=\"CANCEL\"/>\n" + Response("200 OK", "", false) +
         Response("487 Request Terminated", "1 INVITE", false) + "<recv request=\"ACK\"/>\n";
}

}  // namespace orun::test
