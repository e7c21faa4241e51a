/*
 * Checks and converts single JSON values and answers the store lookups that label bodies need. The
 * Body functions test the JSON type first and leave their output untouched when it does not fit.
 * The cutting functions return views into the text they were given, so that text must outlive the
 * result. The lookups walk the store's records and change nothing.
 */
#include "server/config/LabelBodyForms.h"

#include "common/records/ClientTypes.h"
#include "platform/Ipv4Text.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigValueCodec.h"

namespace orun {
namespace {

constexpr std::size_t kLoginNameChars = 20;
constexpr char kBroadcastText[] = "255.255.255.255";

}  // namespace

bool BodyNumber(const web::json::value& v, std::int64_t& number) {
  if (!v.is_integer()) return false;
  number = v.as_number().to_int64();
  return true;
}

bool BodyFraction(const web::json::value& v, double& fraction) {
  // Integers and fractions are separate forms: 5 passes only BodyNumber, 5.0 only this one.
  if (!v.is_double()) return false;
  fraction = v.as_double();
  return true;
}

bool BodyText(const web::json::value& v, std::string& text) {
  if (!v.is_string()) return false;
  text = v.as_string();
  return true;
}

bool BodyStringNumber(const web::json::value& v, std::int64_t& number) {
  std::string text;
  if (!BodyText(v, text)) return false;
  number = ParseNumber(Utf8ToUtf16(text));
  return true;
}

std::string_view UnquoteBodyText(std::string_view text) {
  if (text.empty() || text.front() != '"') return text;
  const std::string_view inner = text.substr(1);
  // Without a closing quote find gives npos and the whole rest is taken, so both "abc"x and "abc
  // yield abc.
  return inner.substr(0, inner.find('"'));
}

std::string_view CutToUnits(std::string_view text, std::size_t maxUnits) {
  return text.substr(0, Utf8PrefixBytes(text, maxUnits));
}

std::string_view CutToBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[n] is the first byte to be dropped; if it continues a character, that character's start
  // must go too. With "aé" (61 C3 A9) and a limit of 2, n moves from 2 to 1 and "a" remains.
  std::size_t n = maxBytes;
  // Step back over continuation bytes to the start of the cut sequence.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

bool ParseDottedAddress(std::string_view text, std::uint32_t& address) {
  const std::uint32_t parsed = Ipv4FromText(text);
  // The broadcast address parses to the same value as the failure mark, so that value is accepted
  // only for this exact spelling.
  if (parsed == kInvalidIpv4 && text != kBroadcastText) return false;
  address = parsed;
  return true;
}

bool FindClientByLoginName(const CConfigurationData& config, std::string_view name, int& labelId) {
  labelId = kNoLabel;
  if (name.empty()) return false;
  const std::u16string wanted = Utf8ToUtf16(name);
  std::int16_t label = kNoLabel;
  // label is both the cursor and the result: GetNextLabel moves it on from kNoLabel until it comes
  // back to kNoLabel.
  while (config.GetNextLabel(label, kSystemLocal, 0, kKindClient, false) != kNoLabel) {
    const tagLabelInfo* record = config.GetLabelRecord(label);
    if (!record || !IsClientIndex(record->labelIndex)) continue;
    const tagClientCredentials* credentials = config.Credentials().Get(record->labelIndex);
    if (!credentials) continue;
    const auto stored = CopyWideField(credentials->loginName);
    // Only the stored name is cut to 20 units, so a wanted name of 21 or more never matches.
    const std::u16string_view first(stored.text, stored.length < kLoginNameChars ? stored.length : kLoginNameChars);
    if (first == wanted) {
      labelId = label;
      return true;
    }
  }
  return false;
}

bool IsSelectorNameTaken(const CConfigurationData& config, std::string_view name, int ownLabel) {
  if (name.empty()) return false;
  for (int slot = 0; slot < config.RecordCount(); ++slot) {
    const tagLabelInfo* record = config.RecordAtSlot(slot);
    if (record == nullptr || record->labelId < 0 || record->labelId == ownLabel || !config.IsLocalLabel(record->labelId))
      continue;
    if (config.GetLabelText(record->labelId, 1, false) == name ||
        config.GetLabelText(record->labelId, kLabelTextListenOnly, false) == name)
      return true;
  }
  return false;
}

int LocalClientNumberOf(const CConfigurationData& config, int label) {
  if (label < 0) return -1;
  const tagLabelInfo* record = config.GetLabelRecord(label);
  // The index returned comes from the record, so a label id and a client index for the same client
  // give the same number.
  if (!record || record->systemType != kSystemLocal || record->systemIndex != 0 ||
      record->labelCategory != kKindClient || !IsClientIndex(record->labelIndex)) {
    return -1;
  }
  return record->labelIndex;
}

}  // namespace orun
