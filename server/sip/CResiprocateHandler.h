#pragma once
// The state of one SIP label's user agent and what happens to it: the
// registration's outcome, the call's progress, the codec chosen. The SIP
// loop reports events here; the CSipClient thread reads the flags and waits
// in Process until one changes.
//
// Threads: event methods run on the SIP loop, readers on the CSipClient
// thread; every member below m_mutex is guarded by it.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "server/sip/SessionDescription.h"

namespace orun {

class CWakeFd;

// What to do with an incoming call after its offer was read.
struct InboundDecision {
  std::uint16_t code = 0;  // 200 accept with answerSdp; 0 wait for AcceptPendingCall; else reject
  const char* reason = "";
  std::string answerSdp;
};

class CResiprocateHandler {
 public:
  // wake, when given, is signalled at every event, so the CSipClient can
  // wait on it beside its RTP socket; it outlives the handler.
  CResiprocateHandler(std::string logName, SdpParty party, CWakeFd* wake = nullptr);

  // The next call's codec wishes and RTP port (0: a random one).
  void SetCallPreferences(int codec, int rateHz, std::uint16_t rtpPort);

  // Set by the CSipClient before every pass: 0 reject 480, 1 reject 403,
  // 2 accept at once, 3 defer.
  void SetInboundMode(int mode);
  // Waits up to timeoutMs for an event; true when one came.
  bool WaitForEvent(int timeoutMs);

  // Events, on the loop.
  void OnRegistered();
  void OnRegistrationFailed(int code, const std::string& reason);
  // An incoming INVITE: false when a call is already up or ringing (486).
  bool OnNewServerSession(const std::string& displayName, const std::string& user);
  // The offer of an incoming call (empty: none, we offer in the 200).
  InboundDecision OnIncomingOffer(const std::string& sdp);
  // Our answer to a deferred call; empty when none waits.
  std::string TakePendingAccept();
  void OnNewClientSession();
  // The peer's answer to our offer, or the first SDP of early media.
  void OnAnswer(const std::string& sdp);
  // The offer of a re-INVITE or of the 200 to our INVITE without SDP.
  std::string OnOffer(const std::string& sdp);
  void OnConnected();
  // The call ended: code of the final answer for a failed outgoing INVITE.
  void OnTerminated(bool outgoing, int code, const std::string& reason);
  // Sessions we ended ourselves.
  void OnEndedByUs();

  // The offer of an outgoing INVITE.
  std::string MakeOffer();

  // Readers.
  bool Registered() const;
  bool RegistrationFailed(int* code = nullptr) const;
  bool Connected() const;
  bool PendingAccept() const;
  bool InviteFailed(int* code = nullptr) const;
  std::string RegistrationReason() const;
  std::string InviteReason() const;
  // Read and cleared.
  bool TakeTerminated();
  SdpChoice Choice() const;
  // The RTP port our last description gave.
  std::uint16_t LocalRtpPort() const;
  // The description we gave last (a session refresh offers it again).
  std::string LocalSdp() const;
  void GetRemoteParty(std::string& displayName, std::string& user) const;
  const std::string& LogName() const { return m_logName; }

 private:
  std::string BuildSdp(int payloadType, int telephoneEventType);  // under m_mutex
  void Changed();  // under m_mutex
  // Our outgoing call's peer described no codec of ours (what: "answer" or
  // "offer"): the call fails with 488 instead of coming up. Under m_mutex.
  void RefuseDescription(const char* what);

  const std::string m_logName;
  CWakeFd* const m_wake;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::uint64_t m_events = 0;
  SdpParty m_party;
  SdpChoice m_choice;
  std::string m_localSdp;
  std::uint16_t m_localRtpPort = 0;
  int m_inboundMode = 0;
  bool m_registered = false;
  bool m_registrationFailed = false;
  int m_registrationCode = 0;
  std::string m_registrationReason;
  bool m_outgoingPending = false;
  bool m_inviteFailed = false;
  bool m_descriptionUnusable = false;  // of the current outgoing call
  int m_inviteCode = 0;
  std::string m_inviteReason;
  bool m_ringing = false;
  bool m_pendingAccept = false;
  bool m_pendingOffered = false;  // the deferred call came with an offer
  bool m_connected = false;
  bool m_terminated = false;
  bool m_telephoneEventsNegotiated = false;
  std::string m_remoteDisplayName;
  std::string m_remoteUser;
};

}  // namespace orun
