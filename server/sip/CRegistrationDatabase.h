#pragma once
// The registrar's bindings, in memory: one entry per (address of record,
// contact), kept in (user, contact) byte order so the snapshot that walks
// them comes out sorted. A binding past its expiry is no longer routed to,
// but stays until the snapshot removes it after the expiration delay.
//
// Threads: the SIP loop adds, refreshes and routes; the SIP connection
// thread sweeps. Every method takes m_mutex. The change hook runs under it,
// on the thread that added or removed the binding, so it takes no lock.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace orun {

struct SipBinding {
  std::string user;             // the full user part, never cut
  std::string addressOfRecord;  // user@host
  std::string contact;          // the contact URI
  std::uint64_t expiresAtMs = 0;  // monotonic
  std::uint32_t registrationId = 0;
  std::uint32_t sourceAddress = 0;  // IPv4 of the REGISTER that made it
};

class CRegistrationDatabase {
 public:
  // Adds the binding or refreshes the one of the same record and contact.
  // A refresh keeps the source address of the binding it refreshes: what
  // one address made stays counted for it whoever refreshes it, so a second
  // address taking the refreshes over frees no room under the first one's
  // bound.
  void Update(const SipBinding& binding);
  void Remove(const std::string& addressOfRecord, const std::string& contact);
  void RemoveAll(const std::string& addressOfRecord);
  // The record's bindings, expired ones included, in contact order.
  std::vector<SipBinding> Bindings(const std::string& addressOfRecord) const;
  // The record's bindings still live at nowMs.
  std::vector<SipBinding> LiveBindings(const std::string& addressOfRecord, std::uint64_t nowMs) const;
  // Visits every binding in (user, contact) order; a visit returning true
  // removes that binding.
  void Sweep(const std::function<bool(const SipBinding&)>& visit);
  std::size_t Size() const;
  // How many bindings REGISTERs from this IPv4 address made.
  std::size_t CountFrom(std::uint32_t sourceAddress) const;
  // Called when Update adds a binding or Remove and RemoveAll take one away
  // (not for a refresh, nor for what Sweep removes); empty: none.
  void SetChangeHook(std::function<void()> hook);

 private:
  void Changed();

  // (user, contact, address of record): byte order of user, then contact.
  using Key = std::tuple<std::string, std::string, std::string>;
  mutable std::mutex m_mutex;
  std::map<Key, SipBinding> m_bindings;
  std::function<void()> m_changeHook;
};

}  // namespace orun
