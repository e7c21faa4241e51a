/*
 * Keeps SIP bindings in a map behind one mutex and hands out copies, so callers never hold a
 * reference into the map after a query. The change hook runs when Update adds a binding and when
 * Remove or RemoveAll takes one out, but not on a refresh or in Sweep. Expired bindings stay
 * stored until they are removed; LiveBindings only leaves them out of its copy.
 */
#include "server/sip/CRegistrationDatabase.h"

namespace orun {

void CRegistrationDatabase::Update(const SipBinding& binding) {
  std::lock_guard lock(m_mutex);
  const auto [it, added] = m_bindings.try_emplace(Key{binding.user, binding.contact, binding.addressOfRecord}, binding);
  if (added) {
    Changed();
    return;
  }
  // A refresh replaces the whole binding except the address that first made it, so CountFrom goes
  // on counting it for that address.
  const std::uint32_t maker = it->second.sourceAddress;
  it->second = binding;
  it->second.sourceAddress = maker;
}

void CRegistrationDatabase::Remove(const std::string& addressOfRecord, const std::string& contact) {
  std::lock_guard lock(m_mutex);
  const std::size_t before = m_bindings.size();
  for (auto it = m_bindings.begin(); it != m_bindings.end();) {
    const SipBinding& b = it->second;
    it = b.addressOfRecord == addressOfRecord && b.contact == contact ? m_bindings.erase(it) : std::next(it);
  }
  if (m_bindings.size() != before) Changed();
}

void CRegistrationDatabase::RemoveAll(const std::string& addressOfRecord) {
  std::lock_guard lock(m_mutex);
  if (std::erase_if(m_bindings, [&](const auto& entry) { return entry.second.addressOfRecord == addressOfRecord; }) > 0)
    Changed();
}

std::vector<SipBinding> CRegistrationDatabase::Bindings(const std::string& addressOfRecord) const {
  std::lock_guard lock(m_mutex);
  std::vector<SipBinding> found;
  for (const auto& [key, binding] : m_bindings) {
    if (binding.addressOfRecord == addressOfRecord) found.push_back(binding);
  }
  return found;
}

std::vector<SipBinding> CRegistrationDatabase::LiveBindings(const std::string& addressOfRecord,
                                                            std::uint64_t nowMs) const {
  // Bindings takes the lock itself; holding it here as well would deadlock, as the mutex is not
  // recursive.
  std::vector<SipBinding> found = Bindings(addressOfRecord);
  // A binding that expires exactly at nowMs is already left out.
  std::erase_if(found, [&](const SipBinding& b) { return b.expiresAtMs <= nowMs; });
  return found;
}

// Erases the bindings for which visit returns true. visit runs with the lock held, so it must not
// call back into this object.
void CRegistrationDatabase::Sweep(const std::function<bool(const SipBinding&)>& visit) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_bindings.begin(); it != m_bindings.end();) {
    it = visit(it->second) ? m_bindings.erase(it) : std::next(it);
  }
}

void CRegistrationDatabase::SetChangeHook(std::function<void()> hook) {
  std::lock_guard lock(m_mutex);
  m_changeHook = std::move(hook);
}

// Called with m_mutex held, so the hook must not call this object's locking methods either.
void CRegistrationDatabase::Changed() {
  if (m_changeHook) m_changeHook();
}

std::size_t CRegistrationDatabase::Size() const {
  std::lock_guard lock(m_mutex);
  return m_bindings.size();
}

std::size_t CRegistrationDatabase::CountFrom(std::uint32_t sourceAddress) const {
  std::lock_guard lock(m_mutex);
  std::size_t count = 0;
  for (const auto& entry : m_bindings) count += entry.second.sourceAddress == sourceAddress ? 1 : 0;
  return count;
}

}  // namespace orun
