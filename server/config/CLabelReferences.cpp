/*
 * Builds the text that names a label, from its identity numbers or, for a client of the own
 * system, from its login name. Refresh fills one slot per client and leaves the length at 0 when
 * the name cannot be used; Of reads the label record and takes the slot or the generated form. The
 * constructor runs Refresh, but login names changed later are seen only after another call.
 */
#include "server/config/CLabelReferences.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "common/records/RecordFields.h"
#include "common/log/Trace.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

LabelReference Printed(const char* format, ...) ORUN_PRINTF(1, 2);

LabelReference Printed(const char* format, ...) {
  char text[LabelReference::kCapacity];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  LabelReference reference;
  // vsnprintf returns the length the whole text would have, not what it wrote: with 32 units of
  // room, a result of 40 is cut to 31. An error gives an empty reference.
  const std::size_t length = n < 0 ? 0 : static_cast<std::size_t>(n) < sizeof text ? n : sizeof text - 1;
  // Widening byte by byte is right for ASCII only, so the formats and the words put into them must
  // stay ASCII.
  for (std::size_t i = 0; i < length; ++i) reference.text[i] = static_cast<unsigned char>(text[i]);
  reference.length = static_cast<std::uint8_t>(length);
  return reference;
}

const char* LocalKindName(int kind) {
  switch (kind) {
    case kKindClient: return "client";
    case kKindPartyLine: return "pl";
    case kKindFixedGroup: return "group";
    case kKindRoute: return "route";
    case kKindRelay: return "relay";
    default: return nullptr;
  }
}

bool IsBlankOrControl(char16_t c) { return c <= u' ' || c == 0x7F; }

}  // namespace

std::string LabelReference::Utf8() const { return Utf16ToUtf8(View()); }

CLabelReferences::CLabelReferences(const CConfigurationData& config)
    : m_config(config), m_loginReferences(std::make_unique<LabelReference[]>(kMaxClients)) {
  Refresh();
}

CLabelReferences::~CLabelReferences() = default;

bool CLabelReferences::IsUsableSectionName(std::u16string_view name) {
  if (name.empty() || IsBlankOrControl(name.front()) || IsBlankOrControl(name.back())) return false;
  if (name.front() == u'~') return false;
  // The size test matters for a single underscore, which is both front and back: "_" can be used,
  // "__" cannot.
  if (name.size() >= 2 && name.front() == u'_' && name.back() == u'_') return false;
  for (const char16_t c : name) {
    if (c < u' ' || c == 0x7F || c == u'[' || c == u']' || c == u',' || c == u'"') return false;
  }
  for (const char* reserved : ReservedSectionNames()) {
    if (EqualsAscii(name, reserved)) return false;
  }
  return true;
}

void CLabelReferences::Refresh() {
  // Holds views into m_loginReferences, whose array does not move during the loop. Clients are
  // visited in rising order, so when 3 and 7 share a name, 3 keeps it and 7 becomes "_client.7_".
  std::unordered_set<std::u16string_view> taken;
  taken.reserve(kMaxClients);
  for (int client = 0; client < kMaxClients; ++client) {
    LabelReference& reference = m_loginReferences[client];
    reference = LabelReference{};
    // Only a client that has a label gets a section; stale credentials of a
    // number without a label must not take a name away from a real client.
    if (m_config.GetLabelId(kSystemLocal, 0, kKindClient, client) == kNoLabel) continue;
    const tagClientCredentials* credentials = m_config.Credentials().Get(client);
    if (!credentials) continue;
    const std::size_t length = WideFieldLength(credentials->loginName);
    static_assert(sizeof credentials->loginName / sizeof(char16_t) <= LabelReference::kCapacity);
    // A name may fill its field to the last unit: the length is stored beside the text, so no
    // terminator is needed.
    std::memcpy(reference.text, static_cast<const void*>(credentials->loginName), length * sizeof(char16_t));
    reference.length = static_cast<std::uint8_t>(length);
    if (!IsUsableSectionName(reference.View()) || !taken.insert(reference.View()).second) reference.length = 0;
  }
}

LabelReference CLabelReferences::ClientReference(int client) const {
  if (IsClientIndex(client) && m_loginReferences[client].length > 0) return m_loginReferences[client];
  return Printed("_client.%d_", client);
}

LabelReference CLabelReferences::Of(int label) const {
  const tagLabelInfo* record = m_config.GetLabelRecord(label);
  if (!record) return Printed("_invalid.%d_", label);
  const int id = record->labelId;
  const int system = record->systemIndex;
  const int kind = record->labelCategory;
  const int number = record->labelIndex;
  switch (record->systemType) {
    case kSystemLocal: {
      const char* name = LocalKindName(kind);
      if (!name) break;
      // Login names are known for the own system only, so a client of another system index gets
      // the numbered form.
      if (system != 0) return Printed("_v.%d.%s.%d_", system, name, number);
      if (kind == kKindClient) return ClientReference(number);
      return Printed("_%s.%d_", name, number);
    }
    case kSystemRts: {
      const char* resource = WordOf(kRtsResourceWords, kind);
      if (!resource) break;
      return Printed("_t.%d.%s.%d_", system, resource, number);
    }
    case kSystemDelec: return Printed("_d.%d.ch.%d.key.%d_", system, kind, number);
    default: break;
  }
  return Printed("_invalid.%d_", id);
}

}  // namespace orun
