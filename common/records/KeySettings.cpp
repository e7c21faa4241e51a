/*
 * Reads two key settings through the caller's reader and puts them in force as a pair. Both are
 * parsed into optionals before either setter runs, so a malformed second setting leaves the first
 * key unchanged as well.
 */
#include "common/records/KeySettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/base/KeyText.h"
#include "common/codec/PayloadKeySetting.h"
#include "common/records/DomainLoginKey.h"

namespace orun {
namespace {

// One setting's key: false (error set) when it is present and malformed.
template <std::size_t kBytes>
bool ReadKey(const KeySettingReader& read, std::string_view name, std::optional<std::array<std::uint8_t, kBytes>>& key,
             std::string& error) {
  const std::optional<RegistryValue> value = read(name);
  if (!value) return true;
  // This reason stands when the value is not text, because the && then skips the parser that could
  // replace it.
  std::string reason = "it is not stored as text";
  key.emplace();
  if (value->IsText() && ParseKeyText(value->data, key->data(), kBytes, reason)) return true;
  // Empties the storage made for the parser, so a partly parsed key cannot pass for a present one.
  key.reset();
  error = "The setting " + std::string(name) + " cannot be used: " + reason;
  return false;
}

}  // namespace

bool LoadKeySettings(const KeySettingReader& read, std::string& error) {
  std::optional<PayloadKey> payload;
  std::optional<DomainLoginKeyTable> domain;
  if (!ReadKey(read, kAudioPayloadKeySetting, payload, error)) return false;
  if (!ReadKey(read, kDomainLoginKeyTableSetting, domain, error)) return false;
  // Both were read whole: their sizes are the settings' own.
  if (!payload)
    RestoreBuiltInPayloadKey();
  else
    (void)SetDefaultPayloadKey(payload->data(), payload->size());
  // A missing setting restores the built-in table actively, so loading again also drops a table
  // set earlier.
  if (!domain)
    RestoreBuiltInDomainLoginKeyTable();
  else
    (void)SetDomainLoginKeyTable(domain->data(), domain->size());
  return true;
}

}  // namespace orun
