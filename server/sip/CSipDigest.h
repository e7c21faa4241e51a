#pragma once
// Digest authentication of the registrar and proxy (MD5, qop=auth). A nonce
// carries its time and a hash keyed with a random key of this run, so no
// nonce table is kept: a forged nonce fails its hash and is challenged
// again; one older than 300 s is answered with "stale=true".
//
// Threads: the SIP loop only.
#include <cstdint>
#include <string>

struct sip_msg;

namespace orun {

class CSipUserStore;

enum class DigestCheck { Missing, Accepted, Stale, Refused };

class CSipDigest {
 public:
  explicit CSipDigest(const CSipUserStore& users);

  // The WWW-Authenticate or Proxy-Authenticate value for realm.
  std::string Challenge(const std::string& realm, bool stale, std::uint64_t nowMs) const;
  // Checks the credentials of msg for realm in its Authorization header
  // (proxy: Proxy-Authorization). user receives the authenticated name.
  DigestCheck Check(const sip_msg* msg, bool proxy, const std::string& realm, std::uint64_t nowMs,
                    std::string& user) const;

  static constexpr std::uint64_t kNonceLifeMs = 300'000;

 private:
  std::string NonceHash(std::uint64_t stampS) const;

  const CSipUserStore& m_users;
  std::string m_key;  // hex of 16 random bytes
};

}  // namespace orun
