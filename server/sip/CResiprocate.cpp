/*
 * Implements a SIP user agent on libre: it registers with a registrar and carries one call at a
 * time. The libre objects sit in an Agent that belongs to the SIP loop; the public methods run on
 * the caller's thread and reach it through SipLoop().RunAndWait, checking first that the loop has
 * not freed it. Events travel the other way: libre's callbacks run on the loop and pass them to
 * the CResiprocateHandler, which the owner polls with Process. Initialize must succeed before
 * calls can be made, and Shutdown frees the agent.
 */
#include "server/sip/CResiprocate.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

#include "common/base/CSoftwareVersion.h"
#include "common/log/Trace.h"
#include "server/sip/CRepro.h"
#include "server/sip/CSipLoop.h"
#include "server/sip/CSipRegistration.h"
#include "server/sip/CStunProbe.h"
#include "server/sip/LibreHeaders.h"
#include "server/sip/SipMessageText.h"

namespace orun {

// The loop's side of one user agent. handler is borrowed from the CResiprocate that made the agent
// and must outlive it; the libre pointers are references that DropSession and FreeAgent release. A
// null session means no call is up, which is how the agent is found free for the next one.
struct CResiprocate::Agent {
  CResiprocateHandler* handler = nullptr;
  sip* stack = nullptr;
  std::unique_ptr<CSipRegistration> registration;
  CStunProbe stun;
  sipsess_sock* sessions = nullptr;
  struct sipsess* session = nullptr;
  sip_lsnr* options = nullptr;
  bool outgoing = false;
  std::uint16_t sessionExpiryS = 0;  // 0: no session timer
  tmr refresh{};                     // the caller's refresh of the session
  std::string answerHeaders;         // of our 200 to the incoming call
  std::string addressOfRecord;  // "sip:user@host[:port]"
  std::string contact;          // "sip:user@address:port"
  // What libre writes into a call's Contact: the user (at the transport's
  // address), or the whole URI when STUN mapped the address.
  std::string contactUser;
  std::string realm;
  std::string user;
  std::string authenticationUser;
  std::string password;
  std::string route;  // the proxy, with the outbound flag
  std::string userAgent;
};

namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceSipClient);
constexpr int kProcessStepMs = 5;
// A larger body is treated as no body at all, see Body.
constexpr std::size_t kMaxBodyBytes = 8192;

using Agent = CResiprocate::Agent;

// The STUN probe's outcome, handed from the loop to the waiting thread.
struct StunOutcome {
  // Three tests 2,000 ms apart, and room for a busy machine.
  static constexpr int kBoundMs = 10000;

  // Null means that no mapped address was found. done is set either way, so the waiting thread
  // wakes on failure too.
  void Finish(const sa* mapped) {
    std::lock_guard lock(mutex);
    done = true;
    found = mapped != nullptr;
    if (found) address = *mapped;
    changed.notify_all();
  }
  bool Wait(sa& mapped) {
    std::unique_lock lock(mutex);
    // The predicate also covers a Finish that came before the wait began. On a timeout found is
    // still false and mapped is left untouched.
    changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return done; });
    if (found) mapped = address;
    return found;
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool found = false;
  sa address{};
};

// Agents alive on the loop: a loop that stops frees them, and an agent's
// owner then finds its pointer gone from here.
std::set<Agent*>& LiveAgents() {
  // Read and changed in work handed to the SIP loop and in its stop hook, so it has no lock of its
  // own.
  static std::set<Agent*> agents;
  return agents;
}

// Compares the pointer without following it, so it may be asked about an agent that has already
// been deleted.
bool Alive(Agent* agent) { return LiveAgents().count(agent) != 0; }

// A call's life in the trace: outgoing calls are named "UAC(INVITE)",
// incoming ones by the agent.
void TraceCall(const Agent* agent, const char* what) {
  TraceInfo(kCode, "%s : ResiprocateAppDialogSet: %s.",
            agent->outgoing ? "UAC(INVITE)" : agent->handler->LogName().c_str(), what);
}

// Frees the call's session (a BYE or CANCEL when it still runs).
void DropSession(Agent* agent) {
  // The timer goes first: left running, OnRefresh could fire on an agent that FreeAgent has since
  // deleted.
  tmr_cancel(&agent->refresh);
  if (agent->session == nullptr) return;
  // mem_deref returns null, so the assignment also marks the agent as free for another call and
  // makes a second DropSession harmless.
  agent->session = static_cast<struct sipsess*>(mem_deref(agent->session));
  TraceCall(agent, "destroyed");
}

// Must run on the loop. The order matters: the call, the registration and the listeners all use
// the stack, so they go before it is closed and released. The agent leaves the live set before it
// is deleted, so Alive turns false for owners still holding the pointer. The handler is not freed
// here.
void FreeAgent(Agent* agent) {
  DropSession(agent);
  agent->stun.Close();
  agent->registration.reset();
  agent->options = static_cast<sip_lsnr*>(mem_deref(agent->options));
  agent->sessions = static_cast<sipsess_sock*>(mem_deref(agent->sessions));
  if (agent->stack != nullptr) sip_close(agent->stack, true);
  agent->stack = static_cast<sip*>(mem_deref(agent->stack));
  LiveAgents().erase(agent);
  delete agent;
}

void InstallStopHook() {
  static std::once_flag once;
  // One hook serves every agent, so it is set once per process. Its loop ends because each
  // FreeAgent takes the agent it was given out of the set.
  std::call_once(once, [] {
    SipLoop().SetStopHook([] {
      while (!LiveAgents().empty()) FreeAgent(*LiveAgents().begin());
    });
  });
}

std::string Body(const sip_msg* msg) {
  if (msg == nullptr || mbuf_get_left(msg->mb) == 0 || mbuf_get_left(msg->mb) > kMaxBodyBytes) return {};
  return std::string(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb));
}

// Returns a new buffer that the caller must release with mem_deref, or null for an empty text,
// which the calls below pass on as a message without a body.
mbuf* Description(const std::string& sdp) {
  if (sdp.empty()) return nullptr;
  mbuf* mb = mbuf_alloc(sdp.size());
  if (mb == nullptr) return nullptr;
  (void)mbuf_write_str(mb, sdp.c_str());
  // Writing leaves the position at the end; without this rewind the buffer would read as empty.
  mb->pos = 0;
  return mb;
}

// A display name between quotes: quotes and backslashes escaped, control
// characters dropped.
std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  // The limit of 100 counts bytes of the name before escaping. A name a"b comes out as "a\"b",
  // quotes included.
  for (char c : name.substr(0, 100)) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Ipv4Text(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address >> 24, address >> 16 & 255, address >> 8 & 255,
                address & 255);
  return text;
}

int OnAuthenticate(char** user, char** password, const char* realm, void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  // The credentials are given out for the configured host name alone; a challenge from another
  // realm fails with EAUTH.
  if (agent->realm != realm) return EAUTH;
  if (str_dup(user, agent->authenticationUser.c_str()) != 0) return ENOMEM;
  return str_dup(password, agent->password.c_str());
}

void OnRegistrationResponse(Agent* agent, int code, const std::string& reason) {
  if (code >= 200 && code < 300) {
    agent->handler->OnRegistered();
  } else {
    agent->handler->OnRegistrationFailed(code, reason);
  }
}

int OnOffer(mbuf** description, const sip_msg* msg, void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  const std::string answer = agent->handler->OnOffer(Body(msg));
  *description = Description(answer);
  // Without a description, because the handler gave no answer or no buffer could be had, the offer
  // fails with EPROTO.
  return *description != nullptr ? 0 : EPROTO;
}

int OnAnswer(const sip_msg* msg, void* arg) {
  static_cast<Agent*>(arg)->handler->OnAnswer(Body(msg));
  return 0;
}

void OnProgress(const sip_msg* msg, void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  TraceInfo(kCode, "%s : ClientInviteSession-onProvisional  - %s", agent->handler->LogName().c_str(), "");
  const std::string sdp = Body(msg);
  // A provisional response can already carry the answer, which lets media start before the call is
  // picked up; one without a body changes nothing.
  if (!sdp.empty()) agent->handler->OnAnswer(sdp);
}

// The interval of a Session-Expires header ("90;refresher=uac"), 0 when none.
std::uint32_t SessionExpiresOf(const sip_msg* msg) {
  const sip_hdr* header = msg != nullptr ? sip_msg_hdr(msg, SIP_HDR_SESSION_EXPIRES) : nullptr;
  if (header == nullptr) return 0;
  std::uint32_t seconds = 0;
  // Reading stops at the first character that is no digit, so "90;refresher=uac" gives 90. Nine
  // digits at most keep the sum within 32 bits.
  for (std::size_t i = 0; i < header->val.l && i < 9 && header->val.p[i] >= '0' && header->val.p[i] <= '9'; ++i) {
    seconds = seconds * 10 + static_cast<std::uint32_t>(header->val.p[i] - '0');
  }
  return seconds;
}

// The caller refreshes the session with a re-INVITE at half the interval.
void OnRefresh(void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  // With the call gone the timer is not started again, which ends the refreshing.
  if (agent->session == nullptr) return;
  mbuf* description = Description(agent->handler->LocalSdp());
  (void)sipsess_modify(agent->session, description);
  mem_deref(description);
  // Seconds times 500 is half the interval in milliseconds: 90 s gives a refresh every 45,000 ms.
  // The timer fires once, so each refresh starts the next.
  tmr_start(&agent->refresh, agent->sessionExpiryS * 500ULL, &OnRefresh, agent);
}

void OnEstablished(const sip_msg* msg, void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  agent->handler->OnConnected();
  // On an incoming call the other side is named as refresher in our answer, so no timer runs here.
  if (!agent->outgoing || agent->sessionExpiryS == 0) return;
  // The callee may have shortened the interval.
  const std::uint32_t granted = SessionExpiresOf(msg);
  // A longer interval than ours is ignored. If we asked for 90 and 60 is granted, the refresh
  // comes after 30 s.
  if (granted > 0 && granted < agent->sessionExpiryS) agent->sessionExpiryS = static_cast<std::uint16_t>(granted);
  tmr_start(&agent->refresh, agent->sessionExpiryS * 500ULL, &OnRefresh, agent);
}

// Our 200's headers: with a session timer we support it, and a caller that
// asked for one refreshes it.
std::string AnswerHeaders(const Agent* agent, const sip_msg* msg) {
  std::string headers = "User-Agent: " + agent->userAgent + "\r\n";
  if (agent->sessionExpiryS == 0) return headers;
  headers += "Supported: timer\r\n";
  // The caller's interval is returned unchanged; a caller that sent none gets just the Supported
  // header.
  const std::uint32_t asked = SessionExpiresOf(msg);
  if (asked > 0) headers += "Require: timer\r\nSession-Expires: " + std::to_string(asked) + ";refresher=uac\r\n";
  return headers;
}

// INFO inside the call is taken and ignored.
void OnInfo(sip* stack, const sip_msg* msg, void* arg) {
  TraceInfo(kCode, "%s : InviteSession-onInfo - %s", static_cast<Agent*>(arg)->handler->LogName().c_str(), "");
  (void)sip_reply(stack, msg, 200, "OK");
}

// Transfers are not ours to make: the answer libre gives without a handler.
void OnRefer(sip* stack, const sip_msg* msg, void* arg) {
  TraceInfo(kCode, "%s : InviteSession-onRefer - %s", static_cast<Agent*>(arg)->handler->LogName().c_str(), "");
  (void)sip_reply(stack, msg, 501, "Not Implemented");
}

void OnClosed(int err, const sip_msg* msg, void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  // Dropped before the handler is told, so the agent already counts as free when the handler
  // learns of the end.
  DropSession(agent);
  // A response gives its own status, such as 486 for a busy callee. Otherwise an error gives 0,
  // and an end without one, such as the other side's BYE, gives 200.
  const int code = msg != nullptr && !msg->req ? msg->scode : (err != 0 ? 0 : 200);
  agent->handler->OnTerminated(agent->outgoing, code, msg != nullptr ? BoundedText(msg->reason) : "");
}

void OnIncomingCall(const sip_msg* msg, void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  // A second call while one is up is answered as busy without asking the handler; with none up,
  // the handler may still decline.
  if (agent->session != nullptr ||
      !agent->handler->OnNewServerSession(BoundedText(msg->from.dname, 100), BoundedText(msg->from.uri.user, 100))) {
    (void)sip_treply(nullptr, agent->stack, msg, 486, "Busy Here");
    return;
  }
  const std::string ua = agent->userAgent;
  if (sipsess_accept(&agent->session, agent->sessions, msg, 180, "Ringing", agent->contactUser.c_str(),
                     "application/sdp", nullptr, &OnAuthenticate, agent, false, &OnOffer, &OnAnswer, &OnEstablished,
                     &OnInfo, &OnRefer, &OnClosed, agent, "User-Agent: %s\r\n", ua.c_str()) != 0) {
    (void)sip_treply(nullptr, agent->stack, msg, 500, "Server Internal Error");
    // The handler had already taken the call in OnNewServerSession, so it has to hear that the
    // call is over.
    agent->handler->OnEndedByUs();
    return;
  }
  agent->outgoing = false;
  // Kept in the agent because the 200 may be sent further down or much later by AcceptPendingCall,
  // when the INVITE is no longer at hand.
  agent->answerHeaders = AnswerHeaders(agent, msg);
  TraceCall(agent, "created");
  // Code 200 answers at once and another non-zero code rejects. Code 0 does neither: the call goes
  // on ringing until AcceptPendingCall finds an answer to send or the call ends.
  const InboundDecision decision = agent->handler->OnIncomingOffer(Body(msg));
  if (decision.code == 200) {
    mbuf* description = Description(decision.answerSdp);
    (void)sipsess_answer(agent->session, 200, "OK", description, "%s", agent->answerHeaders.c_str());
    mem_deref(description);
  } else if (decision.code != 0) {
    // A rejection's text is the rest of the response, length and blank line included.
    (void)sipsess_reject(agent->session, decision.code, decision.reason, "User-Agent: %s\r\nContent-Length: 0\r\n\r\n",
                         ua.c_str());
    DropSession(agent);
  }
}

bool OnOptions(const sip_msg* msg, void* arg) {
  auto* agent = static_cast<Agent*>(arg);
  // A MESSAGE inside the call (libre's sessions leave it to us) is taken and ignored.
  if (pl_strcmp(&msg->met, "MESSAGE") == 0 && pl_isset(&msg->to.tag) && agent->session != nullptr) {
    TraceInfo(kCode, "%s : InviteSession-onMessage - %s", agent->handler->LogName().c_str(), "");
    (void)sip_reply(agent->stack, msg, 200, "OK");
    return true;
  }
  // Returning false leaves the request to libre's other listeners; true means it has been answered
  // here.
  if (pl_strcmp(&msg->met, "OPTIONS") != 0) return false;
  (void)sip_replyf(agent->stack, msg, 200, "OK",
                   "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS\r\nAccept: application/sdp\r\nContent-Length: 0\r\n\r\n");
  return true;
}

// Opens the transports and listeners and starts registering; runs on the loop. port is the port to
// bind, 0 for a free one, and returns the one in use. On an error the agent stays partly open, and
// the caller must pass it to FreeAgent.
int OpenAgent(Agent* agent, const SipAgentSettings& settings, std::uint16_t expiryS, std::uint16_t& port) {
  // The probe holds the very port the transport is about to bind, the one STUN mapped, so it has
  // to let go first.
  agent->stun.Close();
  int err = sip_alloc(&agent->stack, nullptr, 32, 32, 32, agent->userAgent.c_str(), nullptr, nullptr);
  if (err != 0) return err;
  sa local{};
  sa_set_in(&local, settings.ownAddress, port);
  err = sip_transp_add(agent->stack, SIP_TRANSP_UDP, &local);
  if (err != 0) return err;
  sa bound{};
  err = sip_transp_laddr(agent->stack, &bound, SIP_TRANSP_UDP, nullptr);
  if (err != 0) return err;
  // Read back because port 0 lets the system choose; TCP and the Contact below need the real
  // number.
  port = sa_port(&bound);
  sa_set_port(&local, port);
  // Already filled when STUN found a mapped address, which then stands in place of our own.
  if (agent->contact.empty()) {
    agent->contact = "sip:" + agent->user + "@" + Ipv4Text(settings.ownAddress) + ":" + std::to_string(port);
  }
  // UDP alone is enough to work with, so a missing TCP transport is traced and the start goes on.
  if (sip_transp_add(agent->stack, SIP_TRANSP_TCP, &local) != 0) {
    TraceWarning(kCode, "[%s]: no TCP transport on port %u", agent->handler->LogName().c_str(), port);
  }
  err = sipsess_listen(&agent->sessions, agent->stack, 32, &OnIncomingCall, agent);
  if (err == 0) err = sip_listen(&agent->options, agent->stack, true, &OnOptions, agent);
  if (err != 0) return err;
  SipRegistrationRequest request;
  request.registrar = "sip:" + Ipv4Text(settings.proxyAddress) + ":" + std::to_string(settings.sipPort);
  request.addressOfRecord = agent->addressOfRecord;
  request.contact = agent->contact;
  request.route = agent->route;
  if (settings.outboundProxy) {
    request.regId = 1;
    request.extraHeaders = "Supported: outbound, path\r\n";
  }
  request.expiryS = expiryS;
  agent->registration = std::make_unique<CSipRegistration>();
  // The callback keeps a bare pointer to the agent, so the registration must not outlive it;
  // FreeAgent resets it before the delete.
  return agent->registration->Start(agent->stack, std::move(request), &OnAuthenticate, agent,
                                    [agent](int code, const std::string& reason) {
                                      OnRegistrationResponse(agent, code, reason);
                                    });
}

}  // namespace

CResiprocate::CResiprocate() { InstallStopHook(); }

CResiprocate::~CResiprocate() { Shutdown(); }

// Runs in up to three steps: register the credentials, probe STUN if a server is set, then open
// the agent on the loop. It blocks the calling thread, for as long as 10 s when the STUN server
// stays silent. False means that no agent is left behind.
bool CResiprocate::Initialize(const SipAgentSettings& settings) {
  const std::string& authentication = settings.authenticationUser.empty() ? settings.user : settings.authenticationUser;
  std::string prefix = settings.prefix != 0 ? std::string(1, settings.prefix) : std::string();
  // A prefix marks an internal agent, whose credentials have to be in the registrar's user store
  // before it registers. The name is kept so that Shutdown can erase it.
  if (!prefix.empty()) {
    m_internalUser = prefix + authentication.substr(0, 49);
    (void)AddRegistrarUser(m_internalUser, settings.password, "Internal", prefix + settings.user);
  }
  m_logName = (prefix + settings.user).substr(0, 20);
  m_userAgent = "Pelliton OXB v" + CSoftwareVersion(true).Format();

  auto* agent = new Agent;
  agent->user = EscapedSipUser(prefix + settings.user);
  agent->contactUser = agent->user;
  agent->realm = settings.hostName;
  agent->addressOfRecord = "sip:" + agent->user + "@" + settings.hostName +
                           (settings.sipPort != 5060 ? ":" + std::to_string(settings.sipPort) : std::string());
  // Cut to 49 bytes just as in m_internalUser above; the two must match, or the registrar would
  // not know the user.
  agent->authenticationUser = prefix + authentication.substr(0, 49);
  agent->password = settings.password.substr(0, 49);
  agent->userAgent = m_userAgent;
  agent->sessionExpiryS = m_sessionExpiryS;
  if (settings.outboundProxy) {
    agent->route = "sip:" + Ipv4Text(settings.proxyAddress) + ":" + std::to_string(settings.sipPort) + ";lr";
  }
  std::string ownText = Ipv4Text(settings.ownAddress);
  // With our own address equal to the proxy's, a failed probe is no cause for a warning: the local
  // address will do as contact.
  const bool contactKnown = settings.ownAddress == settings.proxyAddress;
  int err = EINVAL;
  std::uint16_t port = 0;
  bool ran = true;
  // Once on the loop the agent is the loop's: a loop that stops frees it.
  const std::string user = agent->user;
  std::string mappedContact;
  if (settings.stunAddress != 0) {
    // Shared with the probe's callback, which may still come after the wait has given up and this
    // function has returned.
    auto outcome = std::make_shared<StunOutcome>();
    ran = SipLoop().RunAndWait([&] {
      LiveAgents().insert(agent);
      sa local{};
      sa server{};
      sa_set_in(&local, settings.ownAddress, 0);
      sa_set_in(&server, settings.stunAddress, settings.stunPort);
      if (agent->stun.Start(local, server, [outcome](const sa* mapped) { outcome->Finish(mapped); }) == 0) {
        port = agent->stun.Port();
      } else {
        // A probe that could not start is reported at once, sparing the caller the full 10 s wait.
        outcome->Finish(nullptr);
      }
    });
    if (!ran) {
      delete agent;
      return false;
    }
    sa mapped{};
    // The wait is on the calling thread, outside RunAndWait, since the loop has to stay free to
    // run the probe.
    if (outcome->Wait(mapped)) {
      char text[16];
      (void)re_snprintf(text, sizeof(text), "%j", &mapped);
      ownText = text;
      mappedContact = "sip:" + user + "@" + ownText + ":" + std::to_string(sa_port(&mapped));
    } else if (!contactKnown) {
      TraceWarning(kCode, "[%s]: ***WARNING***: No response from STUN Server!!!!!", m_logName.c_str());
    }
  }
  SdpParty party;
  party.ownAddress = ownText;
  // Made before the agent opens, because the registration and incoming calls report to it from
  // then on.
  m_handler = std::make_unique<CResiprocateHandler>(m_logName, party, m_wake);
  const std::uint16_t expiryS = m_registrationExpiryS;
  const bool probed = settings.stunAddress != 0;
  ran = SipLoop().RunAndWait([&] {
    // The agent was freed while the probe ran and must not be touched. err is still EINVAL, so the
    // start is reported as failed.
    if (probed && !Alive(agent)) return;
    agent->handler = m_handler.get();
    if (!mappedContact.empty()) {
      agent->contact = mappedContact;
      agent->contactUser = mappedContact;
    }
    // Changes nothing after a probe, which put the agent in the set already.
    LiveAgents().insert(agent);
    err = OpenAgent(agent, settings, expiryS, port);
    if (err != 0) FreeAgent(agent);
  });
  if (!ran) {
    // A loop that stopped after the probe freed the agent with the others.
    if (!probed) delete agent;
    return false;
  }
  if (err != 0) {
    TraceError(kCode, "[%s]: the user agent cannot start (error %d)", m_logName.c_str(), err);
    return false;
  }
  // Set on success alone: the other methods take a null m_agent to mean there is nothing to act
  // on.
  m_agent = agent;
  m_transportPort = port;
  return true;
}

// Waits up to 5 ms for one handler event, so the owner can call it in a loop without spinning.
void CResiprocate::Process() {
  if (m_handler) (void)m_handler->WaitForEvent(kProcessStepMs);
}

// Starts a call and returns 0 once the INVITE is under way, not when it is answered; the outcome
// arrives through the handler. Returns -1 when there is no agent, a call is already up or libre
// refuses.
int CResiprocate::Invite(const std::string& target, const std::string& callerName) {
  if (m_agent == nullptr) return -1;
  const std::string offer = m_sendSdp ? m_handler->MakeOffer() : std::string();
  Agent* agent = m_agent;
  // Stays so when the loop does not run the work, the agent is gone or a call is up, and each of
  // these then returns -1.
  int err = ENOENT;
  (void)SipLoop().RunAndWait([&] {
    if (!Alive(agent) || agent->session != nullptr) return;
    // The stack writes the User-Agent of every request itself.
    std::string headers;
    if (agent->sessionExpiryS != 0) {
      headers += "Supported: timer\r\nSession-Expires: " + std::to_string(agent->sessionExpiryS) + ";refresher=uac\r\n";
    }
    if (!callerName.empty()) {
      // Strips the leading "sip:", so "sip:100@host" gives "100@host" for the headers below.
      const std::string self = agent->addressOfRecord.substr(4);
      headers += "P-Asserted-Identity: " + QuotedName(callerName) + " <sip:" + self + ">\r\n";
      headers += "Remote-Party-ID: " + QuotedName(callerName) + " <sip:" + self +
                 ">;party=calling;screen=yes;privacy=off\r\n";
    }
    const char* routes[] = {agent->route.c_str()};
    mbuf* description = Description(offer);
    err = sipsess_connect(&agent->session, agent->sessions, target.c_str(), nullptr, agent->addressOfRecord.c_str(),
                          agent->contactUser.c_str(), agent->route.empty() ? nullptr : routes,
                          agent->route.empty() ? 0 : 1, "application/sdp", description, &OnAuthenticate, agent,
                          false, &OnOffer, &OnAnswer,
                          &OnProgress, &OnEstablished, &OnInfo, &OnRefer, &OnClosed, agent, "%s", headers.c_str());
    mem_deref(description);
    if (err == 0) {
      agent->outgoing = true;
      TraceCall(agent, "created");
      agent->handler->OnNewClientSession();
    }
  });
  return err == 0 ? 0 : -1;
}

// Sends the answer to a call left ringing, once the handler has one. Without a call or an answer
// it does nothing, so it can be called again and again.
void CResiprocate::AcceptPendingCall() {
  if (m_agent == nullptr) return;
  Agent* agent = m_agent;
  (void)SipLoop().RunAndWait([&] {
    if (!Alive(agent) || agent->session == nullptr) return;
    const std::string sdp = agent->handler->TakePendingAccept();
    if (sdp.empty()) return;
    mbuf* description = Description(sdp);
    (void)sipsess_answer(agent->session, 200, "OK", description, "%s", agent->answerHeaders.c_str());
    mem_deref(description);
  });
}

void CResiprocate::GetRemoteParty(std::string& displayName, std::string& user) const {
  if (m_handler) m_handler->GetRemoteParty(displayName, user);
}

void CResiprocate::EndSession() {
  // A null m_agent is ruled out first, since m_handler is set whenever m_agent is.
  if (m_agent == nullptr) return;
  int failedCode = 0;
  if (m_handler->InviteFailed(&failedCode)) TraceError(kCode, "[%s]: Invite Session Failed", m_logName.c_str());
  Agent* agent = m_agent;
  bool ended = false;
  (void)SipLoop().RunAndWait([&] {
    if (!Alive(agent) || agent->session == nullptr) return;
    // Ending sends BYE, or CANCEL while our INVITE rings.
    DropSession(agent);
    TraceInfo(kCode, "[%s]: Ended active %s Invite Session", m_logName.c_str(), agent->outgoing ? "Client" : "Server");
    agent->handler->OnEndedByUs();
    ended = true;
  });
  // ended stays false when the loop did not run the work, the agent was gone or no call was up.
  if (ended) {
    (void)m_handler->TakeTerminated();
  } else {
    TraceWarning(kCode, "[%s]: Session did not end normally likely due to no active Server/Client session",
                 m_logName.c_str());
  }
}

// Can be called again, as the destructor does: the agent pointer and the internal user are cleared
// once dealt with.
void CResiprocate::Shutdown() {
  if (m_agent != nullptr) {
    Agent* agent = m_agent;
    bool stopped = false;
    (void)SipLoop().RunAndWait([&] {
      if (!Alive(agent)) return;
      // Read before FreeAgent, which deletes the agent and its registration.
      stopped = agent->registration != nullptr && agent->handler->Registered();
      if (stopped) TraceInfo(kCode, "[%s]: Client Registration Stopped", m_logName.c_str());
      FreeAgent(agent);
      // Freeing is immediate on libre: the agent can be deleted at once.
      TraceInfo(kCode, "%s : onDumCanBeDeleted", m_logName.c_str());
    });
    if (!stopped) {
      TraceError(kCode, "[%s]: ERROR: Client Registration NOT Terminated", m_logName.c_str());
      TraceWarning(kCode, "[%s]: Registration did not end succesfully", m_logName.c_str());
    }
    m_agent = nullptr;
  }
  // Erased after the agent is gone, so the credentials stay in the store for as long as its
  // registration may use them.
  if (!m_internalUser.empty()) {
    (void)EraseRegistrarUser(m_internalUser);
    m_internalUser.clear();
  }
}

}  // namespace orun
