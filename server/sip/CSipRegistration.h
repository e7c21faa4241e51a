#pragma once
// One address of record's registration, sent by us on libre's SIP layer so
// that the Contact is ours to choose (a STUN-mapped address when there is
// one). It answers digest challenges, refreshes before the binding expires
// and never retries a refusal: the SIP client's own retry stays in charge.
// Freeing one that is registered, or whose REGISTER awaits its answer,
// sends a REGISTER with expiry 0.
//
// Threads: the SIP loop only.
#include <cstdint>
#include <functional>
#include <string>

#include "server/sip/LibreHeaders.h"

namespace orun {

struct SipRegistrationRequest {
  std::string registrar;        // request URI
  std::string addressOfRecord;  // To and From
  std::string contact;          // "sip:user@host:port"
  std::string route;            // empty: none
  std::string extraHeaders;     // whole lines
  int regId = 0;                // 0: none
  std::uint32_t expiryS = 60;
};

class CSipRegistration {
 public:
  // code: the final answer's status (0 when none came); reason its text.
  using Result = std::function<void(int code, const std::string& reason)>;

  CSipRegistration() = default;
  ~CSipRegistration();
  CSipRegistration(const CSipRegistration&) = delete;
  CSipRegistration& operator=(const CSipRegistration&) = delete;

  int Start(sip* stack, SipRegistrationRequest request, sip_auth_h* authenticate, void* authArg, Result result);

 private:
  static void OnResponse(int err, const sip_msg* msg, void* arg);
  static void OnRefresh(void* arg);
  int Send(std::uint32_t expiryS, bool answered);

  sip* m_stack = nullptr;
  sip_dialog* m_dialog = nullptr;
  sip_auth* m_auth = nullptr;
  struct sip_request* m_request = nullptr;
  sip_loopstate m_loops{};
  tmr m_refresh{};
  SipRegistrationRequest m_params;
  Result m_result;
  bool m_registered = false;
};

}  // namespace orun
