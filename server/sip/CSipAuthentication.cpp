#include "server/sip/CSipAuthentication.h"

#include <algorithm>
#include <functional>

#include "server/sip/CSipDigest.h"
#include "server/sip/LibreHeaders.h"

namespace orun {
namespace {

std::uint32_t UserKey(const std::string& user, const std::string& realm) {
  return static_cast<std::uint32_t>(std::hash<std::string>{}(user + "@" + realm));
}

}  // namespace

bool CSipAuthentication::Authenticate(const sip_msg* msg, bool proxy, const std::string& realm, std::uint64_t nowMs,
                                      std::string& user) {
  // Another guess while this source's last refusal is held is not checked,
  // nor one for a user with its share of refusals held, unless it comes
  // from where that user signed in.
  if (m_held.IsHolding(msg->src)) return false;
  const std::uint32_t source = sa_af(&msg->src) == AF_INET ? sa_in(&msg->src) : 0;
  const std::string named = CSipDigest::CredentialUser(msg, proxy, realm);
  if (!named.empty() && m_held.HeldForUser(UserKey(named, realm)) >= kHeldPerUser &&
      !m_signIns.Knows(UserKey(named, realm), source, nowMs)) {
    return false;
  }
  const DigestCheck check = m_digest.Check(msg, proxy, realm, nowMs, user);
  const std::uint32_t userKey = UserKey(user, realm);
  if (check == DigestCheck::Accepted) {
    m_sources.NoteSuccess(source);
    m_signIns.Note(userKey, source, nowMs);
    return true;
  }
  const bool stale = check == DigestCheck::Stale || check == DigestCheck::Replayed;
  const std::uint16_t code = proxy ? 407 : 401;
  const char* reason = proxy ? "Proxy Authentication Required" : "Unauthorized";
  const std::string headers = std::string(proxy ? "Proxy-Authenticate: " : "WWW-Authenticate: ") +
                              m_digest.Challenge(realm, stale, nowMs) + "\r\nContent-Length: 0\r\n\r\n";
  if (check != DigestCheck::Refused) {
    // Through a server transaction: it takes the ACK of a refused INVITE.
    (void)sip_treplyf(nullptr, nullptr, m_stack, msg, false, code, reason, "%s", headers.c_str());
    return false;
  }
  const std::uint32_t delayMs = std::max(m_sources.NoteRefusal(source), m_users.NoteRefusal(userKey));
  (void)m_held.Hold(msg, userKey, delayMs, code, reason, headers);
  return false;
}

}  // namespace orun
