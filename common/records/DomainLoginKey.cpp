/*
 * Holds the 16-byte key table as one process-wide setting and derives from it the key for a single
 * connection's password field. The table functions pass straight to that setting. A transform
 * takes a copy of the current table, mixes the client's port into the copy and runs the cipher
 * with it, so the stored table never changes per connection.
 */
#include "common/records/DomainLoginKey.h"

#include "common/base/CKeySetting.h"
#include "common/codec/CPayloadCipher.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr DomainLoginKeyTable kBuiltIn = {0x3a, 0x91, 0xc4, 0x5e, 0x07, 0xb2, 0x68, 0xdf,
                                          0x1c, 0x83, 0xf5, 0x29, 0x6e, 0xa0, 0x47, 0xbd};

// Built on first use, so it does not depend on the order of static initialization.
CKeySetting<kDomainLoginKeyBytes>& Setting() {
  static CKeySetting<kDomainLoginKeyBytes> setting("domain login key table", kBuiltIn);
  return setting;
}

}  // namespace

const DomainLoginKeyTable& BuiltInDomainLoginKeyTable() { return Setting().BuiltIn(); }
DomainLoginKeyTable CurrentDomainLoginKeyTable() { return Setting().Get(); }
bool SetDomainLoginKeyTable(const std::uint8_t* table, std::size_t length) { return Setting().Set(table, length); }
void RestoreBuiltInDomainLoginKeyTable() { Setting().Restore(); }

DomainLoginKeyTable DomainLoginKeyForPort(std::uint16_t clientPort) {
  DomainLoginKeyTable key = CurrentDomainLoginKeyTable();
  const auto low = static_cast<std::uint8_t>(clientPort & 0xFF);
  const auto high = static_cast<std::uint8_t>(clientPort >> 8);
  // Port 8080 is 0x1F90: bytes 0, 2, 4 and so on are XORed with 0x90, bytes 1, 3, 5 with 0x1F.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] ^= (i % 2 == 0) ? low : high;
  return key;
}

bool TransformDomainPassword(const std::uint8_t* input, std::size_t bytes, std::uint16_t clientPort,
                             std::uint8_t* output) {
  DomainLoginKeyTable key = DomainLoginKeyForPort(clientPort);
  CPayloadCipher cipher;
  cipher.SetKey(PayloadCipherMode::Aes128, key.data());
  key.fill(0);
  if (!cipher.Transform(input, bytes, output)) {
    TraceError(TraceCode(kTraceClientHandler), "***ERROR*** Domain login cipher unavailable");
    return false;
  }
  return true;
}

}  // namespace orun
