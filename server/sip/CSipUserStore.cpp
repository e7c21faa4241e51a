/*
 * Holds the served domains and their users in memory, both behind one mutex that each access to
 * them takes. Users are keyed by "user@domain" and carry a digest hash in place of the password.
 * Lookups hand out copies, so a caller never holds a reference into the tables after the lock is
 * gone.
 */
#include "server/sip/CSipUserStore.h"

#include <algorithm>
#include <cstdio>

#include "server/sip/LibreHeaders.h"

namespace orun {

void CSipUserStore::addDomain(const std::string& domain) {
  std::lock_guard lock(m_mutex);
  if (std::find(m_domains.begin(), m_domains.end(), domain) == m_domains.end()) m_domains.push_back(domain);
}

std::vector<std::string> CSipUserStore::Domains() const {
  std::lock_guard lock(m_mutex);
  return m_domains;
}

// Ignores case, as host names do. The sizes are compared first because std::equal reads as many
// characters from host as d has.
bool CSipUserStore::IsDomain(const std::string& host) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_domains.begin(), m_domains.end(), [&](const std::string& d) {
    return d.size() == host.size() &&
           std::equal(d.begin(), d.end(), host.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  });
}

// The MD5 of "user:realm:password" that SIP digest authentication calculates with. A new user name
// or realm needs a new hash, and so the password again.
std::string CSipUserStore::DigestHash(const std::string& user, const std::string& realm, const std::string& password) {
  const std::string text = user + ":" + realm + ":" + password;
  std::uint8_t digest[16];
  md5(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), digest);
  // 32 digits and the terminator that the last snprintf writes.
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return std::string(hex, 32);
}

// Replaces an existing user with the same key. An empty recordUser in the entry means that the
// user registers under its own name.
void CSipUserStore::addUser(const std::string& user, const std::string& domain, const std::string& realm,
                            const std::string& password, const std::string& fullName, const std::string& email,
                            const std::string& recordUser) {
  SipUserInfo info{user, domain, realm, DigestHash(user, realm, password), fullName, email,
                   recordUser == user ? std::string() : recordUser};
  std::lock_guard lock(m_mutex);
  m_users[user + "@" + domain] = std::move(info);
}

// key is the entry's present key, which may differ from the new user and domain. The record user
// has no parameter here, so it is carried over from the old entry.
void CSipUserStore::updateUser(const std::string& key, const std::string& user, const std::string& domain,
                               const std::string& realm, const std::string& password, const std::string& fullName,
                               const std::string& email) {
  std::lock_guard lock(m_mutex);
  std::string recordUser;
  if (auto old = m_users.find(key); old != m_users.end()) recordUser = old->second.recordUser;
  SipUserInfo info{user, domain, realm, DigestHash(user, realm, password), fullName, email, std::move(recordUser)};
  // Erased before the new entry is stored; the other way round, an update that keeps its key would
  // delete itself.
  m_users.erase(key);
  m_users[user + "@" + domain] = std::move(info);
}

void CSipUserStore::eraseUser(const std::string& key) {
  std::lock_guard lock(m_mutex);
  m_users.erase(key);
}

// A user with a record user acts for that one alone: if "anna" has "desk", she may register "desk"
// but not "anna". Without one, or when unknown, the names must be equal.
bool CSipUserStore::ActsFor(const std::string& authenticated, const std::string& domain,
                            const std::string& recordUser) const {
  std::lock_guard lock(m_mutex);
  auto it = m_users.find(authenticated + "@" + domain);
  if (it == m_users.end() || it->second.recordUser.empty()) return authenticated == recordUser;
  return it->second.recordUser == recordUser;
}

std::optional<SipUserInfo> CSipUserStore::getUserInfo(const std::string& key) const {
  std::lock_guard lock(m_mutex);
  auto it = m_users.find(key);
  if (it == m_users.end()) return std::nullopt;
  return it->second;
}

std::string CSipUserStore::getFirstKey() const {
  std::lock_guard lock(m_mutex);
  return m_users.empty() ? std::string() : m_users.begin()->first;
}

// Together with getFirstKey this walks the users in key order until an empty string. upper_bound
// needs no exact match, so the walk continues even if key was erased meanwhile.
std::string CSipUserStore::getNextKey(const std::string& key) const {
  std::lock_guard lock(m_mutex);
  auto it = m_users.upper_bound(key);
  return it == m_users.end() ? std::string() : it->first;
}

void CSipUserStore::Clear() {
  std::lock_guard lock(m_mutex);
  m_users.clear();
  m_domains.clear();
}

}  // namespace orun
