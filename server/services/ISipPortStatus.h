#pragma once
// What a SIP client tells the telephone interface about its line: ringing,
// connected, or idle again (failed, abandoned or ended). Only while the
// interface's link is up. The process's reporter is the Telex telephone
// interface's (TelephoneInterfacePortStatus, server/links).
//
// Threads: called from the SIP clients' threads; implementations lock what they share.
#include <cstdint>

namespace orun {

enum class SipPortStatus : std::uint8_t { Idle = 0, Ringing = 1, Connected = 2 };

class ISipPortStatus {
 public:
  virtual ~ISipPortStatus() = default;
  virtual bool IsTelephoneInterfaceUp() const = 0;
  virtual void SetSIPPortStatus(int client, SipPortStatus status) = 0;
};

}  // namespace orun
