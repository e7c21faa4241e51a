/*
 * Issues digest challenges and checks the credentials sent back, without storing each nonce it
 * gives out. Challenge puts a time stamp and serial in the nonce, followed by a hash over both
 * made with m_key; Check recomputes that hash, verifies the response against the user's stored
 * hash, and leaves repeated use to m_counts. The key is drawn at random for each object, so a
 * nonce made by another one is refused.
 */
#include "server/sip/CSipDigest.h"

#include <cstdio>
#include <charconv>

#include "server/sip/CSipUserStore.h"
#include "server/sip/LibreHeaders.h"
#include "server/sip/SipMessageText.h"

namespace orun {
namespace {

struct MatchRealm {
  const std::string* realm;
  httpauth_digest_resp response;
};

// Returning false makes the search go on to the next header, so credentials for other realms may
// stand before ours. The decoded fields point into the message and are valid only as long as it
// is.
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

// A whole text of hex digits (at most as many as value holds).
template <class T>
bool ParseHex(const std::string& text, T& value) {
  if (text.empty() || text.size() > 2 * sizeof(T)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Requiring the parse to reach the end refuses a text such as "12g4", which would otherwise pass
  // as 0x12.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

CSipDigest::CSipDigest(const CSipUserStore& users) : m_users(users) {
  std::uint8_t key[16];
  rand_bytes(key, sizeof(key));
  char hex[33];
  // Each round writes two digits and a terminator that the next round overwrites; the last one
  // takes the 33rd byte.
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", key[i]);
  m_key.assign(hex, 32);
}

std::string CSipDigest::NonceHash(std::uint64_t stampS, std::uint32_t serial) const {
  return CSipUserStore::DigestHash(m_key, std::to_string(stampS) + "." + std::to_string(serial), m_key);
}

std::string CSipDigest::Challenge(const std::string& realm, bool stale, std::uint64_t nowMs) {
  const std::uint64_t stampS = nowMs / 1000;
  // The serial keeps two challenges given in the same second apart.
  const std::uint32_t serial = ++m_serial;
  // Sixteen digits of stamp, eight of serial and the terminator: stamp 1000 with serial 1 gives
  // "00000000000003e800000001".
  char head[25];
  std::snprintf(head, sizeof(head), "%016llx%08x", static_cast<unsigned long long>(stampS), serial);
  std::string value = "Digest realm=\"" + realm + "\", nonce=\"" + head + NonceHash(stampS, serial) +
                      "\", algorithm=MD5, qop=\"auth\"";
  if (stale) value += ", stale=true";
  return value;
}

namespace {

bool FindCredentials(const sip_msg* msg, bool proxy, MatchRealm& match) {
  return sip_msg_hdr_apply(msg, true, proxy ? SIP_HDR_PROXY_AUTHORIZATION : SIP_HDR_AUTHORIZATION, MatchRealmHeader,
                           &match) != nullptr;
}

}  // namespace

// The name is only what the request claims; nothing is verified here.
std::string CSipDigest::CredentialUser(const sip_msg* msg, bool proxy, const std::string& realm) {
  MatchRealm match{&realm, {}};
  return FindCredentials(msg, proxy, match) ? BoundedText(match.response.username) : std::string();
}

// The order of the tests matters: Stale and Replayed are answered only once the response has
// proved right, and a wrong response uses up no count. The user is filled in as soon as
// credentials are found, even if they are then refused.
DigestCheck CSipDigest::Check(const sip_msg* msg, bool proxy, const std::string& realm, std::uint64_t nowMs,
                              std::string& user) {
  MatchRealm match{&realm, {}};
  if (!FindCredentials(msg, proxy, match)) return DigestCheck::Missing;
  user = BoundedText(match.response.username);
  const std::string nonce = BoundedText(match.response.nonce, 64);
  // The length is tested first because the cuts below rely on fixed positions: stamp at 0, serial
  // at 16, hash from 24.
  if (nonce.size() != kNonceChars) return DigestCheck::Refused;
  std::uint64_t stampS = 0;
  std::uint32_t serial = 0;
  if (!ParseHex(nonce.substr(0, 16), stampS) || !ParseHex(nonce.substr(16, 8), serial) ||
      nonce.substr(24) != NonceHash(stampS, serial)) {
    return DigestCheck::Refused;
  }
  const auto info = m_users.getUserInfo(user + "@" + realm);
  std::uint8_t ha1[16];
  // The stored password hash serves directly as the digest's HA1, so it must be exactly 32 hex
  // digits; otherwise the user is refused.
  if (user.empty() || !info || !HexToBytes(info->passwordHash, ha1, sizeof(ha1))) return DigestCheck::Refused;
  // With qop the count is part of the response; without, a nonce serves once.
  std::uint32_t count = 0;
  if (pl_isset(&match.response.qop) && !ParseHex(BoundedText(match.response.nc, 8), count)) return DigestCheck::Refused;
  if (httpauth_digest_response_auth(&match.response, &msg->met, ha1) != 0) return DigestCheck::Refused;
  const std::uint64_t nowS = nowMs / 1000;
  // A nonce whose stamp m_counts no longer remembers is stale too, since its earlier uses could
  // not be told any more.
  if (nowS > stampS + kNonceLifeMs / 1000 || !m_counts.IsRemembered(stampS)) return DigestCheck::Stale;
  if (!m_counts.Take(nonce, count, nowS)) return DigestCheck::Replayed;
  return DigestCheck::Accepted;
}

}  // namespace orun
