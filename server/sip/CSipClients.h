#pragma once
// The SIP clients of the server's labels as the SIP connection thread
// starts and stops them: a device's client when it registers, a trunk's
// when SIP starts, each stopped through its session's link. Stops are
// bounded: a client that has not ended after kStopWaitMs is traced and left
// (its own waits are far shorter; the registrar frees what it leaves on the
// loop), and a label whose old client still runs gets no new one.
//
// Threads: the SIP connection thread.
#include "server/sip/CSipRegistrationRules.h"
#include "server/sip/SipClientServices.h"

namespace orun {

class CSipClients final : public ISipClients {
 public:
  static constexpr int kStopWaitMs = 20000;

  explicit CSipClients(const SipClientServices& services) : m_services(services) {}

  void StartDeviceClient(int client, const SipDeviceAddress& device) override;
  void StartTrunkClient(int client) override;
  bool EndSession(int client) override;
  void StopSipClient(int client) override;
  // Every client ends (the stop flag, each one woken); false when some had
  // not ended within kStopWaitMs.
  bool StopAllSipClients();

 private:
  void Start(int client, const SipDeviceAddress& device);

  const SipClientServices& m_services;
};

}  // namespace orun
