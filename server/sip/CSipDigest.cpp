#include "server/sip/CSipDigest.h"

#include <cstdio>
#include <cstdlib>

#include "server/sip/CSipUserStore.h"
#include "server/sip/LibreHeaders.h"
#include "server/sip/SipMessageText.h"

namespace orun {
namespace {

struct MatchRealm {
  const std::string* realm;
  httpauth_digest_resp response;
};

bool MatchRealmHeader(const sip_hdr* header, const sip_msg*, void* arg) {
  auto* match = static_cast<MatchRealm*>(arg);
  httpauth_digest_resp response{};
  if (httpauth_digest_response_decode(&response, &header->val) != 0) return false;
  if (pl_strcmp(&response.realm, match->realm->c_str()) != 0) return false;
  match->response = response;
  return true;
}

bool HexToBytes(const std::string& hex, std::uint8_t* out, std::size_t bytes) {
  if (hex.size() != 2 * bytes) return false;
  for (std::size_t i = 0; i < bytes; ++i) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return false;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

}  // namespace

CSipDigest::CSipDigest(const CSipUserStore& users) : m_users(users) {
  std::uint8_t key[16];
  rand_bytes(key, sizeof(key));
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", key[i]);
  m_key.assign(hex, 32);
}

std::string CSipDigest::NonceHash(std::uint64_t stampS) const {
  return CSipUserStore::DigestHash(m_key, std::to_string(stampS), m_key);
}

std::string CSipDigest::Challenge(const std::string& realm, bool stale, std::uint64_t nowMs) const {
  const std::uint64_t stampS = nowMs / 1000;
  char stamp[17];
  std::snprintf(stamp, sizeof(stamp), "%016llx", static_cast<unsigned long long>(stampS));
  std::string value = "Digest realm=\"" + realm + "\", nonce=\"" + stamp + NonceHash(stampS) +
                      "\", algorithm=MD5, qop=\"auth\"";
  if (stale) value += ", stale=true";
  return value;
}

DigestCheck CSipDigest::Check(const sip_msg* msg, bool proxy, const std::string& realm, std::uint64_t nowMs,
                              std::string& user) const {
  MatchRealm match{&realm, {}};
  if (sip_msg_hdr_apply(msg, true, proxy ? SIP_HDR_PROXY_AUTHORIZATION : SIP_HDR_AUTHORIZATION, MatchRealmHeader,
                        &match) == nullptr) {
    return DigestCheck::Missing;
  }
  const std::string nonce = BoundedText(match.response.nonce, 64);
  if (nonce.size() != 48) return DigestCheck::Refused;
  char* end = nullptr;
  const std::string stampText = nonce.substr(0, 16);
  const std::uint64_t stampS = std::strtoull(stampText.c_str(), &end, 16);
  if (end != stampText.c_str() + 16 || nonce.substr(16) != NonceHash(stampS)) return DigestCheck::Refused;

  user = BoundedText(match.response.username);
  const auto info = m_users.getUserInfo(user + "@" + realm);
  std::uint8_t ha1[16];
  if (user.empty() || !info || !HexToBytes(info->passwordHash, ha1, sizeof(ha1))) return DigestCheck::Refused;
  if (httpauth_digest_response_auth(&match.response, &msg->met, ha1) != 0) return DigestCheck::Refused;
  if (nowMs / 1000 > stampS + kNonceLifeMs / 1000) return DigestCheck::Stale;
  return DigestCheck::Accepted;
}

}  // namespace orun
