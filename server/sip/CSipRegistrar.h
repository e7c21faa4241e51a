#pragma once
// REGISTER for the users of our domains: digest challenge (realm = domain)
// unless authentication is off, several contacts per address of record with
// expiry and reg-id, refresh, "expires=0" and "*" removal.
//
// Threads: the SIP loop only.
#include <cstddef>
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
  // New contacts past these are refused (403 for one address of record,
  // 503 for the whole registrar), so that registrations, which anyone may
  // make when authentication is off, cannot grow the bindings (and the
  // registration lines) without end. A label's device or two and our own
  // client fit one record many times; 1,000 labels fit the whole.
  static constexpr std::size_t kMaxContactsPerRecord = 10;
  static constexpr std::size_t kMaxBindings = 4096;
  // With authentication off anyone may register, so one address (not one
  // of ours, where our own clients register from) holds at most
  // kMaxBindingsPerSource, and the last kReservedBindings places are kept
  // for addresses that hold none: one address cannot fill the table
  // before the site's own phones. A binding counts for the address that
  // made it (CRegistrationDatabase::Update), so refreshes from elsewhere
  // move nothing.
  static constexpr std::size_t kMaxBindingsPerSource = 200;
  static constexpr std::size_t kReservedBindings = 50;

 private:
  // Whether a REGISTER from msg's source may add added new bindings; it
  // has been answered when not.
  bool HasRoomFor(const sip_msg* msg, std::size_t added);

  SipContext& m_context;
};

}  // namespace orun
