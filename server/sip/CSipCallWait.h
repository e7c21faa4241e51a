#pragma once
// A SIP client between calls: it answers, rings or refuses incoming calls
// by the label's inbound activation, places calls by its outbound
// activation (to the registered device, the target user or the session's
// dial string), and returns when a call is connected, abandoned or failed,
// or the registration was lost.
//
// Every pass waits on the client's wake descriptor (the agent's events, the
// session's changes and the requests signal it) until the next deadline,
// at most 1 s, which is how often the label's disabled flag is looked at.
//
// Threads: the SIP client's thread only.
#include <cstdint>
#include <string>

namespace orun {

struct SipClientState;
class CClientSession;

// Why a call came up; 0: none.
enum SipActivation : int {
  kSipNoActivation = 0,
  kSipAnsweredAutomatically = 1,
  kSipAnsweredByTalkSelector = 2,
  kSipCalledOnRegistration = 3,
  kSipCalledByTalkSelector = 4,
};

class CSipCallWait {
 public:
  static constexpr std::uint64_t kOutgoingHoldoffMs = 1000;
  // Everything a waiting client follows wakes it: the agent's events, the
  // session's requests, and a change of its label (the SIP connection
  // thread, the disable request). This bound only backs up a missed wake.
  static constexpr std::uint64_t kIdleCheckMs = 60'000;

  explicit CSipCallWait(SipClientState& state) : m_state(state) {}
  // The activation of the call that came up, or kSipNoActivation.
  int Run();

 private:
  void PrepareCall();
  // False when the pass should end the wait (a failed or abandoned call).
  bool PlaceCall(std::uint64_t nowMs);
  // Sends the INVITE of a call placed for activation mode.
  void StartInvite(const std::string& target, const std::string& callerName, int mode);
  bool FollowOutgoing();
  bool FollowRinging(std::uint64_t nowMs);
  void StartRinging(std::uint64_t nowMs);
  void StopRinging();
  void ToFourWire(bool reorder);
  void Wait(std::uint64_t nowMs);

  SipClientState& m_state;
  CClientSession* m_session = nullptr;
  int m_mode = kSipAnsweredAutomatically;
  bool m_ringing = false;
  bool m_outgoingStarted = false;
  bool m_inviteNotSent = false;  // the agent could not start the INVITE
  std::uint64_t m_holdoffEndMs = 0;
  std::uint64_t m_autoAnswerDueMs = 0;  // 0: not running
};

}  // namespace orun
