/*
 * Waits on one SIP label until a call is up, and returns how that call came about, or
 * kSipNoActivation when the client should leave. Each pass of Run checks the reasons to stop,
 * tells the handler how to treat an incoming call, then rings for a deferred call or places an
 * outgoing one, follows it and sleeps. Call progress comes from the handler's flags, while the
 * user's wishes come from the session's activation and disconnect requests. PrepareCall must run
 * first, as it resets the ringing, outgoing and timer fields that steer the loop.
 */
#include "server/sip/CSipCallWait.h"

#include <algorithm>
#include <cctype>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "platform/Clock.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/services/ISipPortStatus.h"
#include "server/sip/SipClientState.h"

namespace orun {
namespace {

constexpr std::uint32_t kSelectorStatusSip = 1;
constexpr std::size_t kMaxDialledDigits = 51;

// Inbound activation: the low nibble of the options' byte.
enum : int { kInboundDisabled = 0, kInboundOnCallReceived = 1, kInboundOnTalkSelector = 2 };
// Compared with the low nibble of the options' outboundActivation; with other values PlaceCall
// places no call.
enum : int { kOutboundOnRegistration = 1, kOutboundOnTalkSelector = 2 };

// What the handler does with an incoming call this pass.
enum : int { kRejectUnavailable = 0, kRejectForbidden = 1, kAcceptAtOnce = 2, kDefer = 3 };

bool ShowsCallerId(std::uint8_t clientType) { return IsSipTrunkType(clientType); }

}  // namespace

int CSipCallWait::Run() {
  m_session = m_state.session;
  PrepareCall();
  CResiprocateHandler& handler = *m_state.agent.Handler();
  const tagSipClientOptions& sip = m_state.label.sip;
  const int inbound = sip.inboundActivation & 0x0F;
  for (;;) {
    // Cleared before the state is read: an event arriving during the pass signals again and cuts
    // the Wait short. Clearing after the checks could lose it.
    m_state.wake.Clear();
    if (m_state.ShouldLeaveCall()) return kSipNoActivation;
    if (handler.Connected()) {
      // This wait is over, so the handler goes back to refusing new calls until a later pass sets
      // another mode.
      handler.SetInboundMode(kRejectUnavailable);
      ISipPortStatus* status = m_state.services.portStatus;
      if (status && status->IsTelephoneInterfaceUp() && m_state.label.fourWireClient >= 0) {
        status->SetSIPPortStatus(m_state.client, SipPortStatus::Connected);
        if (CClientSession* fourWire = m_state.services.sessions->Find(m_state.label.fourWireClient))
          fourWire->PlayRingbackTone(false);
      }
      // m_mode was set when the call was placed or answered. One accepted at once by the handler
      // still has PrepareCall's kSipAnsweredAutomatically.
      return m_mode;
    }
    if (IsSipLabelDisabled(*m_state.services.configuration, m_state.client)) {
      handler.SetInboundMode(kRejectUnavailable);
      return kSipNoActivation;
    }
    // A refresh the registrar refused: the client registers anew.
    if (handler.RegistrationFailed() && !m_ringing && !m_outgoingStarted) return kSipNoActivation;
    // Activation 0 rejects with 403. Activation 1 accepts at once when the delay is 0, but with a
    // delay of 3000 it defers, so the call can ring first. Activation 2 defers until the user
    // talks.
    int mode = kDefer;
    if (inbound == kInboundDisabled) mode = kRejectForbidden;
    else if (inbound == kInboundOnCallReceived && sip.autoAnswerDelayMs == 0) mode = kAcceptAtOnce;
    handler.SetInboundMode(mode);

    const std::uint64_t now = MonotonicMs();
    // Checked before PlaceCall, so a waiting caller goes ahead of a call of our own. The next pass
    // then follows the ringing without sleeping in between.
    if (!m_ringing && handler.PendingAccept() && inbound != kInboundDisabled) {
      StartRinging(now);
      continue;
    }
    if (!m_ringing && !m_outgoingStarted && !PlaceCall(now)) return kSipNoActivation;
    if (m_outgoingStarted && !FollowOutgoing()) return kSipNoActivation;
    if (m_ringing && !FollowRinging(now)) return kSipNoActivation;
    Wait(now);
  }
}

void CSipCallWait::PrepareCall() {
  const SipLabelSettings& label = m_state.label;
  const int codec = label.audio.codec;
  std::uint16_t rtpPort = 0;
  {
    // Handing out a port writes the store.
    const CConfigurationEditLock lock(*m_state.services.configuration);
    rtpPort = m_state.services.configuration->GetRtpAudioPort(m_state.client);
  }
  // Codec 2 is set to 8000 Hz whatever sample rate the label gives.
  m_state.agent.Handler()->SetCallPreferences(codec, codec == 2 ? 8000 : label.audio.encodeSampleRateHz, rtpPort);
  m_state.agent.SetSendSdpWithInvite((label.sip.flags & kSipSendSdpWithInviteRequest) != 0);
  m_mode = kSipAnsweredAutomatically;
  m_ringing = false;
  m_outgoingStarted = false;
  m_inviteNotSent = false;
  // Outgoing calls are held back for kOutgoingHoldoffMs from the start of each wait, so a failed
  // call is not repeated at once.
  m_holdoffEndMs = MonotonicMs() + kOutgoingHoldoffMs;
  // Zero means that no automatic answer is due.
  m_autoAnswerDueMs = 0;
}

// True tells Run to keep waiting, whether or not an INVITE went out. The target is the device's
// own URI, else the configured user at the host, else the digits the user dialled.
bool CSipCallWait::PlaceCall(std::uint64_t nowMs) {
  const SipLabelSettings& label = m_state.label;
  const int outbound = label.sip.outboundActivation & 0x0F;
  // The reason of a call placed; until one is, a call that comes in keeps its own.
  int mode = kSipCalledOnRegistration;
  if (outbound == kOutboundOnTalkSelector && m_session->IsInterfaceActivationRequested()) {
    mode = kSipCalledByTalkSelector;
  } else if (outbound != kOutboundOnRegistration) {
    // Also reached when the talk selector places calls but nobody is asking for one. A disconnect
    // request left standing would make FollowOutgoing abandon the next call at once.
    if (m_session->IsDisconnectRequested()) m_session->ClearDisconnectRequest();
    return true;
  }
  // A talk request is not lost here: Wait ends at the hold-off's end and the next pass looks at it
  // again.
  if (nowMs < m_holdoffEndMs) return true;
  const char* name = label.labelName.c_str();
  if (m_state.IsDevice()) {
    StartInvite(m_state.device.uri, "", mode);
    return true;
  }
  const std::string host = NarrowFieldToString(m_state.hostIndex == 1 ? label.sip.targetSecondaryHost
                                                                      : label.sip.targetPrimaryHost);
  // Without a host there is nothing to call, but the label still waits for incoming calls.
  if (host.empty()) return true;
  const std::string user = NarrowFieldToString(label.sip.targetUserName);
  if (!user.empty()) {
    const std::string target = "sip:" + user + "@" + host;
    StartInvite(target, "", mode);
    LogActivity("[%s]: SIP Invite Session initiated ... SIP Target URI: %s", name, target.c_str());
    return true;
  }
  const std::string dialString = m_session->DialString();
  if (dialString.empty()) return true;
  std::string digits;
  // Keeps digits only and at most 51 of them, so "9-12#" dials 912.
  for (char c : dialString)
    if (std::isdigit(static_cast<unsigned char>(c)) && digits.size() < kMaxDialledDigits) digits += c;
  LogActivity("[%s]: Dialing %s", label.loginName.c_str(), digits.c_str());
  const std::string target = "sip:" + digits + "@" + host;
  // Cleared before the call starts, so the same number is not dialled again on the next wait.
  m_session->SetDialString("");
  StartInvite(target, label.description, mode);
  TraceInfo(TraceCode(kTraceSipClient, static_cast<std::uint32_t>(m_state.client)),
            "[%s]: Sending Invite Request ... SIP Target URI: %s", name, target.c_str());
  return true;
}

void CSipCallWait::StartInvite(const std::string& target, const std::string& callerName, int mode) {
  m_mode = mode;
  // Set even if Invite fails, so that FollowOutgoing handles the failure in this same pass and
  // PlaceCall does not try again.
  m_outgoingStarted = true;
  m_inviteNotSent = m_state.agent.Invite(target, callerName) != 0;
}

bool CSipCallWait::FollowOutgoing() {
  CResiprocateHandler& handler = *m_state.agent.Handler();
  int code = 0;
  // When the INVITE was not sent, the handler is not asked and code stays 0, so an earlier call's
  // code does not reach the log.
  if (m_inviteNotSent || handler.InviteFailed(&code)) {
    LogActivity("[%s]: SIP Invite Session failed ... Response code: %d, Reason: %s", m_state.label.labelName.c_str(),
                code, m_inviteNotSent ? "Internal Error" : handler.InviteReason().c_str());
    ToFourWire(true);
    // The next attempt goes to the other host: index 0 becomes 1 if a secondary host is set, and 1
    // goes back to 0. Without a secondary host it stays at 0.
    if (m_state.label.clientType == 104) {
      const bool secondary = m_state.label.sip.targetSecondaryHost[0] != '\0';
      m_state.hostIndex = m_state.hostIndex == 0 && secondary ? 1 : 0;
    }
    m_state.endSessionRequest.store(true, std::memory_order_release);
    return false;
  }
  // Only a call started by the talk selector depends on the user holding it; one placed on
  // registration goes on until the handler reports an outcome.
  if (m_mode != kSipCalledByTalkSelector) return true;
  if (m_session->IsInterfaceActivationRequested() && !m_session->IsDisconnectRequested()) return true;
  // The talk was released before the far end answered: the call is abandoned.
  m_session->ClearDisconnectRequest();
  // No reorder tone: the user gave the call up, it did not fail.
  ToFourWire(false);
  m_state.endSessionRequest.store(true, std::memory_order_release);
  return false;
}

// While the handler still has the call pending, this decides whether to answer or refuse it; once
// it no longer does, the ringing is cleared away. False is returned only when the user refused the
// call, which also asks for the session to end.
bool CSipCallWait::FollowRinging(std::uint64_t nowMs) {
  CResiprocate& agent = m_state.agent;
  CResiprocateHandler& handler = *agent.Handler();
  const int inbound = m_state.label.sip.inboundActivation & 0x0F;
  if (handler.PendingAccept()) {
    if (inbound == kInboundOnTalkSelector) {
      if (m_session->IsInterfaceActivationRequested()) {
        agent.AcceptPendingCall();
        m_mode = kSipAnsweredByTalkSelector;
        // Stops the tones but leaves m_ringing set. If the call is up on the next pass, Run
        // returns first; otherwise the code below tidies up once nothing is pending.
        StopRinging();
      } else if (m_session->IsDisconnectRequested()) {
        m_session->ClearDisconnectRequest();
        StopRinging();
        // The refused call leaves the line idle, as a caller hanging up does.
        ISipPortStatus* status = m_state.services.portStatus;
        if (status && status->IsTelephoneInterfaceUp()) status->SetSIPPortStatus(m_state.client, SipPortStatus::Idle);
        m_state.endSessionRequest.store(true, std::memory_order_release);
        return false;
      }
    } else if (inbound == kInboundOnCallReceived && m_autoAnswerDueMs != 0 && nowMs >= m_autoAnswerDueMs) {
      // Zeroed before accepting, so the automatic answer fires once per ringing call.
      m_autoAnswerDueMs = 0;
      agent.AcceptPendingCall();
      m_mode = kSipAnsweredAutomatically;
      StopRinging();
    }
    return true;
  }
  // The caller hung up, or the call was answered.
  StopRinging();
  // Lets a later caller ring, or PlaceCall run again, within the same wait.
  m_ringing = false;
  m_autoAnswerDueMs = 0;
  m_session->ClearCallerId();
  ISipPortStatus* status = m_state.services.portStatus;
  if (status && status->IsTelephoneInterfaceUp()) status->SetSIPPortStatus(m_state.client, SipPortStatus::Idle);
  return true;
}

void CSipCallWait::StartRinging(std::uint64_t nowMs) {
  std::string displayName;
  std::string user;
  m_state.agent.GetRemoteParty(displayName, user);
  // Caller identity is shown for trunk types only, and only with a display name; a caller who
  // sends just a user name is not shown.
  if (ShowsCallerId(m_state.label.clientType) && !displayName.empty()) m_session->SetCallerId(displayName, user);
  m_session->BroadcastSelectorStatus(kSelectorStatusSip, 1);
  m_session->PlayRingToneToListeners(true);
  ISipPortStatus* status = m_state.services.portStatus;
  if (status && status->IsTelephoneInterfaceUp()) status->SetSIPPortStatus(m_state.client, SipPortStatus::Ringing);
  m_ringing = true;
  const tagSipClientOptions& sip = m_state.label.sip;
  // With ringing started at 10000 and a delay of 3000, the call is answered on the first pass at
  // or after 13000. A talk-selector label gets no due time and waits for the user.
  if ((sip.inboundActivation & 0x0F) == kInboundOnCallReceived && sip.autoAnswerDelayMs != 0)
    m_autoAnswerDueMs = nowMs + sip.autoAnswerDelayMs;
}

// Undoes the selector status and ring tone only; m_ringing, the caller id and the port status are
// left to the caller.
void CSipCallWait::StopRinging() {
  m_session->BroadcastSelectorStatus(kSelectorStatusSip, 0);
  m_session->PlayRingToneToListeners(false);
}

void CSipCallWait::ToFourWire(bool reorder) {
  ISipPortStatus* status = m_state.services.portStatus;
  // A negative fourWireClient means none is assigned, and then the port status is left alone too.
  if (!status || !status->IsTelephoneInterfaceUp() || m_state.label.fourWireClient < 0) return;
  status->SetSIPPortStatus(m_state.client, SipPortStatus::Idle);
  // The four-wire client may have no session at the moment; the port is set to idle all the same.
  if (CClientSession* fourWire = m_state.services.sessions->Find(m_state.label.fourWireClient)) {
    fourWire->PlayRingbackTone(false);
    if (reorder) fourWire->PlayReorderTone();
  }
}

// Sleeps until the wake is signalled or the nearest due time, at most kIdleCheckMs, so Run looks
// at its requests and settings again even if nothing signals. With nowMs 10000 and a hold-off
// ending at 10002, it waits at most 2000 microseconds.
void CSipCallWait::Wait(std::uint64_t nowMs) {
  std::uint64_t dueMs = nowMs + kIdleCheckMs;
  if (!m_ringing && !m_outgoingStarted && m_holdoffEndMs > nowMs) dueMs = std::min(dueMs, m_holdoffEndMs);
  // An answer already due is raised to nowMs; otherwise the unsigned difference below would wrap
  // into a huge wait.
  if (m_autoAnswerDueMs != 0) dueMs = std::min(dueMs, std::max(m_autoAnswerDueMs, nowMs));
  (void)m_state.wake.WaitUs(static_cast<std::uint32_t>((dueMs - nowMs) * 1000));
}

}  // namespace orun
