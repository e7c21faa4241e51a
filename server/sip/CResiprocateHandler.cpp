/*
 * Holds the state of one SIP user agent behind a single mutex and turns the loop's events into
 * flags that another thread reads as copies. An incoming call passes through OnNewServerSession
 * and OnIncomingOffer, which answers it, rejects it or leaves it for TakePendingAccept, depending
 * on the mode set beforehand. An outgoing call starts with OnNewClientSession, settles its codec
 * in OnAnswer or OnOffer, and finishes in OnTerminated or OnEndedByUs. Events that readers must
 * notice end in Changed, which wakes WaitForEvent and the optional wake object.
 */
#include "server/sip/CResiprocateHandler.h"

#include <chrono>

#include "common/log/Trace.h"
#include "platform/CWakeFd.h"
#include "platform/Clock.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceSipClient);
// Telephone events are offered under 101 until a call has negotiated one.
constexpr int kDefaultTelephoneEvent = 101;

// Strips spaces only, so "Desk 4  " becomes "Desk 4" and a name of nothing but spaces becomes
// empty.
void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

}  // namespace

CResiprocateHandler::CResiprocateHandler(std::string logName, SdpParty party, CWakeFd* wake)
    : m_logName(std::move(logName)), m_wake(wake), m_party(std::move(party)) {
  // Copied from the member, because the logName parameter has already been moved from.
  m_party.logName = m_logName;
}

// The lock matters because the event methods read m_party on the loop. No event is raised: the
// wishes take effect when the next description is read or built.
void CResiprocateHandler::SetCallPreferences(int codec, int rateHz, std::uint16_t rtpPort) {
  std::lock_guard lock(m_mutex);
  m_party.preferredCodec = codec;
  m_party.preferredRate = rateHz;
  m_party.configuredRtpPort = rtpPort;
}

// Counting events lets a waiter tell a real change from a spurious wakeup, whichever flag changed.
void CResiprocateHandler::Changed() {
  ++m_events;
  m_changed.notify_all();
  if (m_wake != nullptr) m_wake->Signal();
}

// Consulted only when an offer arrives in OnIncomingOffer; a call already deferred is not decided
// again.
void CResiprocateHandler::SetInboundMode(int mode) {
  std::lock_guard lock(m_mutex);
  m_inboundMode = mode;
}

bool CResiprocateHandler::WaitForEvent(int timeoutMs) {
  std::unique_lock lock(m_mutex);
  // Only events after this snapshot count. A change made before the call does not end the wait, so
  // callers read the flags as well.
  const std::uint64_t seen = m_events;
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_events != seen; });
}

// A payloadType of -1 means no codec has been agreed, as when we make the offer. Text and port are
// stored together, so LocalSdp and LocalRtpPort speak of the same description. The last argument
// counts steps of 1024 ns and keeps the low 16 bits: 1,024,000 ns gives 1000, and it wraps about
// every 67 ms.
std::string CResiprocateHandler::BuildSdp(int payloadType, int telephoneEventType) {
  SdpText sdp = MakeSdp(m_party, m_choice, payloadType, telephoneEventType, MonotonicMs(),
                        static_cast<std::uint16_t>(MonotonicNs() >> 10));
  m_localSdp = std::move(sdp.text);
  m_localRtpPort = sdp.rtpPort;
  return m_localSdp;
}

void CResiprocateHandler::OnRegistered() {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : ClientRegistration-onSuccess - %s", m_logName.c_str(), "");
  // The two registration flags are never both true; both are false until the first outcome. An
  // earlier failure's code and reason stay, so they mean something only while m_registrationFailed
  // is set.
  m_registered = true;
  m_registrationFailed = false;
  Changed();
}

void CResiprocateHandler::OnRegistrationFailed(int code, const std::string& reason) {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : ClientRegistration-onFailure - %s", m_logName.c_str(), "");
  m_registered = false;
  m_registrationFailed = true;
  m_registrationCode = code;
  // Code 0 is no SIP status, so a fixed text replaces the reason; other reasons are cut to 50
  // characters.
  m_registrationReason = code == 0 ? "Internal Error" : reason.substr(0, 50);
  Changed();
}

bool CResiprocateHandler::OnNewServerSession(const std::string& displayName, const std::string& user) {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : ServerInviteSession-onNewSession - %s", m_logName.c_str(), "");
  // One call at a time: the refusal leaves the present call's flags and remote party as they are
  // and raises no event.
  if (m_connected || m_ringing || m_outgoingPending) {
    TraceInfo(kCode, "%s : Sending 486 response.", m_logName.c_str());
    return false;
  }
  TraceInfo(kCode, "%s : Sending 180 response.", m_logName.c_str());
  m_ringing = true;
  m_remoteDisplayName = displayName;
  m_remoteUser = user;
  TrimTrailingBlanks(m_remoteDisplayName);
  TrimTrailingBlanks(m_remoteUser);
  Changed();
  return true;
}

// An empty sdp means the INVITE carried no offer, so payloadType stays -1 and whatever we send is
// itself an offer. With an offer, the codec is settled here even if the call is deferred, and
// TakePendingAccept later uses the stored choice.
InboundDecision CResiprocateHandler::OnIncomingOffer(const std::string& sdp) {
  std::lock_guard lock(m_mutex);
  InboundDecision decision;
  int telephoneEvent = m_telephoneEventsNegotiated ? m_choice.telephoneEventPayloadType : kDefaultTelephoneEvent;
  int payloadType = -1;
  if (!sdp.empty()) {
    TraceInfo(kCode, "%s : InviteSession-onOffer(SDP) ... Type: %s", m_logName.c_str(), "Invite");
    if (ProcessSdp(sdp, false, m_party, m_choice) == 0) {
      // Refused: the label is free for the next call.
      m_ringing = false;
      Changed();
      return {415, "Unsupported Media Type", {}};
    }
    telephoneEvent = m_choice.telephoneEventPayloadType;
    payloadType = m_choice.selectedPayloadType;
  } else {
    TraceInfo(kCode, "%s : InviteSession-onOfferRequired ... Type: %s", m_logName.c_str(), "Invite");
  }
  switch (m_inboundMode) {
    case 2:
      decision = {200, "OK", BuildSdp(payloadType, telephoneEvent)};
      m_ringing = false;
      break;
    case 0: decision = {480, "Temporarily Unavailable", {}}; break;
    case 1: decision = {403, "Forbidden", {}}; break;
    default:
      // The answer (or our offer) is built when the call is accepted.
      m_pendingAccept = true;
      m_pendingOffered = !sdp.empty();
      break;
  }
  // A deferred call keeps code 0 and goes on ringing, which holds off a second caller; 480 and 403
  // free the line.
  if (decision.code >= 300) m_ringing = false;
  Changed();
  return decision;
}

std::string CResiprocateHandler::TakePendingAccept() {
  std::lock_guard lock(m_mutex);
  if (!m_pendingAccept) return {};
  // Cleared under the same lock as the test, so a deferred call is handed out once and a second
  // request gets an empty string.
  m_pendingAccept = false;
  m_ringing = false;
  const bool answer = m_pendingOffered;
  // The condition reads as (answer || negotiated). A call with an offer and selected payload 8
  // gives BuildSdp(8, its event type); one without, before any negotiation, gives BuildSdp(-1,
  // 101).
  const int telephoneEvent = answer || m_telephoneEventsNegotiated ? m_choice.telephoneEventPayloadType
                                                                   : kDefaultTelephoneEvent;
  return BuildSdp(answer ? m_choice.selectedPayloadType : -1, telephoneEvent);
}

void CResiprocateHandler::OnNewClientSession() {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : ClientInviteSession-onNewSession - %s", m_logName.c_str(), "");
  m_outgoingPending = true;
  // Leftovers of the previous call must go: an old failure would be read as this call's, and an
  // old m_descriptionUnusable would keep OnConnected from bringing it up.
  m_inviteFailed = false;
  m_descriptionUnusable = false;
  Changed();
}

void CResiprocateHandler::RefuseDescription(const char* what) {
  TraceError(kCode, "[%s]: ERROR: the far end's %s holds no codec of ours; the call is ended", m_logName.c_str(), what);
  // Kept apart from m_inviteFailed so that OnConnected does not bring the call up and OnTerminated
  // does not overwrite the 488 with the code of the ending.
  m_descriptionUnusable = true;
  m_inviteFailed = true;
  m_inviteCode = 488;
  m_inviteReason = "Not Acceptable Here";
  Changed();
}

void CResiprocateHandler::OnAnswer(const std::string& sdp) {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : InviteSession-onAnswer(SDP) ... Type: %s", m_logName.c_str(),
            m_connected ? "Re-Invite" : "Invite");
  // The first usable description wins: after early media has connected the call, a later answer no
  // longer changes the codec.
  if (m_connected || m_descriptionUnusable) return;
  if (ProcessSdp(sdp, true, m_party, m_choice) == 0) {
    RefuseDescription("answer");
    return;
  }
  // Not reset when the call ends, so later offers for incoming calls reuse the negotiated type
  // instead of 101.
  m_telephoneEventsNegotiated = m_choice.telephoneEventPayloadType >= 0;
  m_connected = true;
  Changed();
}

std::string CResiprocateHandler::OnOffer(const std::string& sdp) {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : InviteSession-onOffer(SDP) ... Type: %s", m_logName.c_str(),
            m_connected ? "Re-Invite" : "Invite");
  // A re-INVITE gets our last description again without its offer being read, so the codec and
  // port in use do not move.
  if (m_connected) return m_localSdp;
  if (ProcessSdp(sdp, false, m_party, m_choice) == 0) {
    RefuseDescription("offer");
    return {};
  }
  return BuildSdp(m_choice.selectedPayloadType, m_choice.telephoneEventPayloadType);
}

void CResiprocateHandler::OnConnected() {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : InviteSession-onConnected  - %s", m_logName.c_str(), "");
  // A call whose description we could not use is not set up: it is ended.
  m_connected = !m_descriptionUnusable;
  m_ringing = false;
  Changed();
}

void CResiprocateHandler::OnTerminated(bool outgoing, int code, const std::string& reason) {
  std::lock_guard lock(m_mutex);
  TraceInfo(kCode, "%s : InviteSession-onTerminated  - %s", m_logName.c_str(), "");
  // Only an outgoing call that never came up records a failure here; hanging up an established
  // call is no failure.
  if (outgoing && !m_connected && !m_descriptionUnusable) {
    TraceInfo(kCode, "%s : ClientInviteSession-onFailure  - Code: %d, Reason: %s", m_logName.c_str(), code,
              reason.c_str());
    m_inviteCode = code;
    m_inviteReason = code == 0 ? "Internal Error" : reason.substr(0, 50);
    // 487 is the final answer to a cancelled INVITE, so its code is kept but not reported as a
    // failure; 486, for example, is.
    m_inviteFailed = code != 487;
  }
  // Latched until TakeTerminated reads it, so an ending between two reads is not missed.
  m_terminated = true;
  m_connected = false;
  m_outgoingPending = false;
  m_pendingAccept = false;
  m_ringing = false;
  m_remoteDisplayName.clear();
  m_remoteUser.clear();
  Changed();
}

void CResiprocateHandler::OnEndedByUs() {
  std::lock_guard lock(m_mutex);
  // Ending the call ourselves is not a failed invite, so a failure flag still standing is dropped.
  m_inviteFailed = false;
  m_terminated = true;
  m_connected = false;
  m_outgoingPending = false;
  m_pendingAccept = false;
  m_ringing = false;
  Changed();
}

// No codec is agreed yet, hence -1, and telephone events go out under 101 whatever an earlier call
// negotiated.
std::string CResiprocateHandler::MakeOffer() {
  std::lock_guard lock(m_mutex);
  return BuildSdp(-1, kDefaultTelephoneEvent);
}

bool CResiprocateHandler::Registered() const {
  std::lock_guard lock(m_mutex);
  return m_registered;
}

bool CResiprocateHandler::RegistrationFailed(int* code) const {
  std::lock_guard lock(m_mutex);
  // Written even when the result is false; it is then 0 or an earlier failure's code.
  if (code != nullptr) *code = m_registrationCode;
  return m_registrationFailed;
}

bool CResiprocateHandler::Connected() const {
  std::lock_guard lock(m_mutex);
  return m_connected;
}

bool CResiprocateHandler::PendingAccept() const {
  std::lock_guard lock(m_mutex);
  return m_pendingAccept;
}

bool CResiprocateHandler::InviteFailed(int* code) const {
  std::lock_guard lock(m_mutex);
  // Check the result before using the code: after a cancelled call this gives 487 with a false
  // result.
  if (code != nullptr) *code = m_inviteCode;
  return m_inviteFailed;
}

std::string CResiprocateHandler::RegistrationReason() const {
  std::lock_guard lock(m_mutex);
  return m_registrationReason;
}

std::string CResiprocateHandler::InviteReason() const {
  std::lock_guard lock(m_mutex);
  return m_inviteReason;
}

bool CResiprocateHandler::TakeTerminated() {
  std::lock_guard lock(m_mutex);
  // Reading and clearing under one lock keeps an ending reported in between from being wiped
  // unseen.
  const bool terminated = m_terminated;
  m_terminated = false;
  return terminated;
}

SdpChoice CResiprocateHandler::Choice() const {
  std::lock_guard lock(m_mutex);
  return m_choice;
}

std::uint16_t CResiprocateHandler::LocalRtpPort() const {
  std::lock_guard lock(m_mutex);
  return m_localRtpPort;
}

std::string CResiprocateHandler::LocalSdp() const {
  std::lock_guard lock(m_mutex);
  return m_localSdp;
}

void CResiprocateHandler::GetRemoteParty(std::string& displayName, std::string& user) const {
  // Both names are copied under one lock, so they belong to the same call.
  std::lock_guard lock(m_mutex);
  displayName = m_remoteDisplayName;
  user = m_remoteUser;
}

}  // namespace orun
