#pragma once
// REGISTER for the users of our domains: digest challenge (realm = domain)
// unless authentication is off, several contacts per address of record with
// expiry and reg-id, refresh, "expires=0" and "*" removal.
//
// Threads: the SIP loop only.
#include <cstdint>

struct sip_msg;

namespace orun {

struct SipContext;

class CSipRegistrar {
 public:
  explicit CSipRegistrar(SipContext& context) : m_context(context) {}
  // Answers a REGISTER.
  void Handle(const sip_msg* msg, std::uint64_t nowMs);

  static constexpr std::uint32_t kDefaultExpiresS = 3600;
  static constexpr std::uint32_t kMaxExpiresS = 86400;

 private:
  SipContext& m_context;
};

}  // namespace orun
