/*
 * Reads the members of a label's JSON body into typed fields, using word tables to turn category,
 * client type and privilege words into codes. A new label is checked in stages, system first, then
 * category, client members and selector name, and the first failure ends the reading with the
 * malformed-label status. The access members are instead laid over an existing record, where a
 * member the body lacks leaves its bits as they were.
 */
#include "server/web/LabelRequestFields.h"

#include "common/base/StringHelpers.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/LabelNames.h"
#include "platform/Text.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigWordTables.h"
#include "server/config/LabelBodyForms.h"
#include "server/config/LabelBodyLists.h"
#include "server/web/ApiResultStatus.h"

namespace orun {
namespace {

constexpr char kPellitonSystem[] = "PELLITON";

// The member's text when it is a JSON string.
std::optional<std::string> TextMember(const web::json::value& body, const char* name) {
  std::string text;
  const web::json::value* member = JsonMember(body, name);
  if (member == nullptr || !BodyText(*member, text)) return std::nullopt;
  return text;
}

// Counts UTF-16 units, not UTF-8 bytes: twenty letters "é" take 40 bytes and still fit. An absent
// credential fits too.
bool FitsCredential(const std::optional<std::string>& text) {
  return !text || Utf8ToUtf16(*text).size() <= kCredentialChars;
}

// A new label is local: another system's type or index would place it
// where the store's tables do not look for it.
bool NamesThisSystem(const web::json::value& body) {
  // A SYSTEM_TYPE that is no string yields nullopt, which differs from the word, so it is refused
  // like a foreign name.
  if (JsonMember(body, cfgkey::kSystemType) != nullptr && TextMember(body, cfgkey::kSystemType) != kPellitonSystem)
    return false;
  const web::json::value* index = JsonMember(body, cfgkey::kSystemIndex);
  std::int64_t number = -1;
  return index == nullptr || (BodyNumber(*index, number) && number == 0);
}

}  // namespace

bool ReadCredentialFields(const web::json::value& body, LabelCredentialFields& fields) {
  fields.loginName = TextMember(body, cfgkey::kLoginName);
  fields.loginPassword = TextMember(body, cfgkey::kLoginPassword);
  return FitsCredential(fields.loginName) && FitsCredential(fields.loginPassword);
}

// The word's system is dropped here, so a caller that needs a local kind must check it separately,
// as ReadLabelPostFields does.
std::uint8_t LabelKindOfWord(const std::string& word) {
  std::uint8_t category = 0;
  std::uint8_t kind = 0;
  return FindLabelCategoryWord(word, category, kind) ? kind : std::uint8_t{kNotPlaced};
}

int BodyOverseerPrivileges(const web::json::value& body) {
  const std::optional<std::string> word = TextMember(body, cfgkey::kOverseerPrivileges);
  int privileges = -1;
  return word && FindWord(kOverseerPrivilegeWords, *word, privileges) ? privileges : -1;
}

void ApplyBodyAccessMembers(const web::json::value& body, tagLabelInfo& record) {
  const int privileges = BodyOverseerPrivileges(body);
  // Only the low four bits take the code: 0x31 with code 2 becomes 0x32.
  if (privileges >= 0)
    record.overseerPrivileges = static_cast<std::uint8_t>((record.overseerPrivileges & 0xF0) | privileges);
  const auto setFlag = [&body](const char* name, std::uint8_t& flags, std::uint8_t bit) {
    const std::optional<std::string> word = TextMember(body, name);
    // A missing or non-string member leaves its bit alone, whereas a text that reads as false
    // clears it.
    if (!word) return;
    flags = static_cast<std::uint8_t>(ParseBooleanText(*word) ? flags | bit : flags & ~bit);
  };
  setFlag(cfgkey::kLabelDisabled, record.flagsA, kLabelDisabled);
  setFlag(cfgkey::kUseDomainAuthentication, record.flagsB, kUseDomainAuthentication);
}

// A refusal can leave fields partly filled, so they count only with kApiOk.
int ReadLabelPostFields(const web::json::value& body, LabelPostFields& fields) {
  if (!body.is_object() || !NamesThisSystem(body)) return kApiMalformedLabelJson;
  const std::optional<std::string> category = TextMember(body, cfgkey::kLabelCategory);
  std::uint8_t system = 0;
  if (!category || !FindLabelCategoryWord(*category, system, fields.kind) || system != kSystemLocal)
    return kApiMalformedLabelJson;
  if (fields.kind == kKindClient) {
    if (!ReadCredentialFields(body, fields.credentials)) return kApiMalformedLabelJson;
    const std::optional<std::string> type = TextMember(body, cfgkey::kLabelType);
    int code = 0;
    if (!type || !FindWord(kClientTypeWords, *type, code) || code <= 0 || code > 255) return kApiMalformedLabelJson;
    fields.clientType = static_cast<std::uint8_t>(code);
    // A client needs a login name, but its password may be missing.
    if (!fields.credentials.loginName || fields.credentials.loginName->empty()) return kApiMalformedLabelJson;
  }
  const std::optional<std::string> selectorName = TextMember(body, cfgkey::kSelectorName);
  if (!selectorName || selectorName->empty()) return kApiMalformedLabelJson;
  fields.selectorName = *selectorName;
  fields.description = TextMember(body, cfgkey::kDescription);
  fields.listenOnlyName = TextMember(body, cfgkey::kSelectorNameListenOnly);
  return kApiOk;
}

}  // namespace orun
