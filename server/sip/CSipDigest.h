#pragma once
// Digest authentication of the registrar and proxy (MD5, qop=auth). A nonce
// carries its time, a serial number and a hash of both keyed with a random
// key of this run: a forged nonce fails its hash and is challenged again;
// one older than 300 s is answered with "stale=true". Each nonce is taken
// only with a nonce count above the ones it came with before (without a
// count, once), so a captured Authorization sent again is refused.
//
// Threads: the SIP loop only.
#include <cstdint>
#include <string>

#include "server/sip/CNonceCounts.h"

struct sip_msg;

namespace orun {

class CSipUserStore;

// Replayed: a nonce count used before (or a request without a count using
// its nonce again): answered like a stale nonce.
enum class DigestCheck { Missing, Accepted, Stale, Refused, Replayed };

class CSipDigest {
 public:
  explicit CSipDigest(const CSipUserStore& users);

  // The WWW-Authenticate or Proxy-Authenticate value for realm, with a
  // nonce never given before.
  std::string Challenge(const std::string& realm, bool stale, std::uint64_t nowMs);
  // Checks the credentials of msg for realm in its Authorization header
  // (proxy: Proxy-Authorization). user receives the name the credentials
  // give (the authenticated one when Accepted).
  DigestCheck Check(const sip_msg* msg, bool proxy, const std::string& realm, std::uint64_t nowMs, std::string& user);
  // The user name msg's credentials for realm give, unchecked; empty when
  // it carries none.
  static std::string CredentialUser(const sip_msg* msg, bool proxy, const std::string& realm);

  static constexpr std::uint64_t kNonceLifeMs = 300'000;
  // 16 hex digits of the time (s), 8 of the serial, 32 of the hash.
  static constexpr std::size_t kNonceChars = 56;

 private:
  std::string NonceHash(std::uint64_t stampS, std::uint32_t serial) const;

  const CSipUserStore& m_users;
  std::string m_key;  // hex of 16 random bytes
  std::uint32_t m_serial = 0;
  CNonceCounts m_counts{kNonceLifeMs / 1000};
};

}  // namespace orun
