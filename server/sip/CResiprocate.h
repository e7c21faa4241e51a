#pragma once
// One SIP label's user agent: it registers one address of record, places
// and answers one call at a time and negotiates the codec. Its libre
// objects live on the SIP loop (server/sip/CSipLoop); every operation here
// posts there and waits on the calling CSipClient thread, so nothing on the
// loop ever blocks.
//
// Threads: all methods on the owning CSipClient thread; the handler's
// state is shared with the loop under its own lock.
#include <cstdint>
#include <memory>
#include <string>

#include "server/sip/CResiprocateHandler.h"

namespace orun {

struct SipAgentSettings {
  std::uint32_t ownAddress = 0;    // host order
  std::uint32_t proxyAddress = 0;  // the registrar's, host order
  std::uint16_t sipPort = 5060;
  std::uint32_t stunAddress = 0;   // host order, 0 none
  std::uint16_t stunPort = 3478;
  std::string hostName;            // the address of record's host
  std::string user;                // address-of-record user
  std::string authenticationUser;  // empty: the user
  std::string password;
  char prefix = 0;                 // internal registrar user's prefix, 0 none
  bool outboundProxy = false;
};

class CResiprocate {
 public:
  CResiprocate();
  ~CResiprocate();
  CResiprocate(const CResiprocate&) = delete;
  CResiprocate& operator=(const CResiprocate&) = delete;

  // Builds the agent on the loop and sends the first REGISTER; false when
  // no loop runs or the transport cannot be opened.
  bool Initialize(const SipAgentSettings& settings);
  // Returns when the handler's state changed or after about 5 ms.
  void Process();
  // Calls target; 0, or -1 when no call could be started.
  int Invite(const std::string& target, const std::string& callerName);
  void AcceptPendingCall();
  void GetRemoteParty(std::string& displayName, std::string& user) const;
  void EndSession();
  void Shutdown();

  CResiprocateHandler* Handler() { return m_handler.get(); }
  // Signalled at every event of the handler Initialize makes; it outlives the agent.
  void SetWake(CWakeFd* wake) { m_wake = wake; }
  void SetSendSdpWithInvite(bool send) { m_sendSdp = send; }
  void SetRegistrationExpiry(std::uint16_t seconds) { m_registrationExpiryS = seconds; }
  // Seconds of the session timer, 0 none; read by Initialize.
  void SetSessionExpiry(std::uint16_t seconds) { m_sessionExpiryS = seconds; }
  std::uint16_t TransportPort() const { return m_transportPort; }
  const std::string& InternalUser() const { return m_internalUser; }

  struct Agent;

 private:
  std::unique_ptr<CResiprocateHandler> m_handler;
  Agent* m_agent = nullptr;  // lives on the loop
  CWakeFd* m_wake = nullptr;
  std::string m_internalUser;
  std::string m_logName;
  std::string m_userAgent;
  bool m_sendSdp = true;
  std::uint16_t m_registrationExpiryS = 60;
  std::uint16_t m_sessionExpiryS = 0;
  std::uint16_t m_transportPort = 0;
};

}  // namespace orun
