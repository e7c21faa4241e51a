#pragma once
// Which nonce counts each of our digest nonces was used with, so that a
// captured Authorization sent again is refused: a nonce is taken only with
// a count above every count it was taken with before (a request without a
// count may use its nonce once). A nonce is remembered from its first use
// for its life; when kMaxNonces are in use the one first used longest ago
// is forgotten, and every nonce issued up to that use is then answered as
// stale instead (a client asks again with a fresh one), never accepted.
//
// Threads: the SIP loop only.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace orun {

class CNonceCounts {
 public:
  static constexpr std::size_t kMaxNonces = 16384;

  explicit CNonceCounts(std::uint64_t lifeS, std::size_t maxNonces = kMaxNonces)
      : m_lifeS(lifeS), m_maxNonces(maxNonces) {}

  // Whether a nonce issued at issuedS may still be taken (its record may
  // have been forgotten to make room).
  bool IsRemembered(std::uint64_t issuedS) const { return issuedS > m_forgottenUpToS; }
  // Takes nonce with count at nowS: false when it was taken before with
  // this count or a higher one.
  [[nodiscard]] bool Take(const std::string& nonce, std::uint32_t count, std::uint64_t nowS);
  std::size_t Size() const { return m_lastCount.size(); }

 private:
  const std::uint64_t m_lifeS;
  const std::size_t m_maxNonces;
  std::unordered_map<std::string, std::uint32_t> m_lastCount;
  struct FirstUse {
    std::uint64_t atS;
    std::string nonce;
  };
  std::deque<FirstUse> m_firstUses;  // oldest first
  std::uint64_t m_forgottenUpToS = 0;
};

}  // namespace orun
