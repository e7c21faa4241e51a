#pragma once
// A SIP label as a station: one thread per label that registers the label
// with a registrar, logs its session in while registered, waits for or
// places calls by the label's activation modes (CSipCallWait) and runs each
// call's audio against the session's rings (CSipMediaSession).
//
// The SIP connection thread makes one with Launch for each trunk label
// (types 104 and 105) and for each other SIP label while a device is
// registered under its name (device: that device's address). The client
// attaches itself to its session's SipClient() link; other threads reach it
// only through that link (RequestStop, RequestEndSession, Wake), which the
// client leaves as the last step of its thread, just before it deletes
// itself. The live count (services.liveCount) covers the object from
// construction to destruction; services.stopFlag ends every client.
//
// Threads: Launch from any thread; the rest runs on the client's own thread.
#include "common/base/CThread.h"
#include "server/session/CSipClientLink.h"
#include "server/sip/SipClientState.h"

namespace orun {

class CSipClient final : public CThread, public ISipClientControl {
 public:
  static constexpr std::uint64_t kIdleWaitMs = 1000;

  // Starts a client for the label at client; nullptr (nothing left counted
  // or attached) when the client has no session, another client runs it or
  // the thread cannot start.
  static CSipClient* Launch(const SipClientServices& services, int client, const SipDeviceAddress& device = {});

  void RequestStop() override;
  void RequestEndSession() override;
  void Wake() override { m_state.wake.Signal(); }

 private:
  CSipClient(const SipClientServices& services, int client, const SipDeviceAddress& device);
  ~CSipClient() override;

  void Thread() override;
  // Builds the agent and sends the REGISTER; false when there is nothing to
  // register with yet (no host) or the agent cannot start.
  bool Register();
  // Follows a registration under way; true once it holds.
  bool AwaitRegistration();
  void LogIn();
  void RunSessions();
  void LogOut();
  void WaitMs(std::uint64_t ms);

  SipClientState m_state;
  bool m_registered = false;
  std::uint64_t m_retryDueMs = 0;  // 0: no retry waits
};

}  // namespace orun
