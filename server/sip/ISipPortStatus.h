#pragma once
// What a SIP client tells the telephone interface about its line: ringing,
// connected, or idle again (failed, abandoned or ended). Only while the
// interface's link is up. Until the telephone interface exists its stand-in
// is never up, so nothing is reported.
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

class CNoTelephoneInterface final : public ISipPortStatus {
 public:
  bool IsTelephoneInterfaceUp() const override { return false; }
  void SetSIPPortStatus(int, SipPortStatus) override {}
};

}  // namespace orun
