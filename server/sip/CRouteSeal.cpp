#include "server/sip/CRouteSeal.h"

#include <cstdint>
#include <cstdio>

#include "server/sip/CSipUserStore.h"
#include "server/sip/LibreHeaders.h"

namespace orun {
namespace {

// 64 bits of the keyed hash are plenty for a seal that lives a call long.
constexpr std::size_t kSealChars = 16;

}  // namespace

CRouteSeal::CRouteSeal() {
  std::uint8_t key[16];
  rand_bytes(key, sizeof(key));
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", key[i]);
  m_key.assign(hex, 32);
}

std::string CRouteSeal::Seal(const std::string& callId, const std::string& callerTag) const {
  return CSipUserStore::DigestHash(m_key, callId, callerTag).substr(0, kSealChars);
}

bool CRouteSeal::Verify(const std::string& seal, const std::string& callId, const std::string& fromTag,
                        const std::string& toTag) const {
  return seal.size() == kSealChars && (seal == Seal(callId, fromTag) || seal == Seal(callId, toTag));
}

}  // namespace orun
