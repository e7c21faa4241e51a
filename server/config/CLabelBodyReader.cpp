/*
 * Applies a JSON body by walking the table of key rules, not the body, so the table decides the
 * order in which keys take effect. A rule whose key is present and reaches the context is turned
 * into a BodyValue, which goes to the rule's own setter or, spelt as configuration file text, to
 * the client settings reader. CLabelBodyChanges stands around the label body and the selector
 * list, while the member lists go straight to their functions.
 */
#include "server/config/CLabelBodyReader.h"

#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CLabelBodyChanges.h"
#include "server/config/LabelBodyForms.h"
#include "server/config/LabelBodyKeys.h"
#include "server/config/LabelBodyLists.h"

namespace orun {
namespace {

using web::json::value;

}  // namespace

CLabelBodyReader::CLabelBodyReader(CConfigurationData& config, std::string soundFolder)
    : m_config(config), m_soundFolder(soundFolder), m_settings(config, std::move(soundFolder)) {}

bool CLabelBodyReader::FindClientByLoginName(std::string_view name, int& labelId) const {
  return orun::FindClientByLoginName(m_config, name, labelId);
}

LabelBodyResult CLabelBodyReader::ReadLabelBody(int labelId, int number, const value& body, LabelBodyMembers members) {
  if (!body.is_object()) return LabelBodyResult::JsonError;
  // Client keys only for a local client's label: another label's number is no client index.
  const int client = labelId >= kFirstLabelId && LocalClientNumberOf(m_config, labelId) == number ? number : -1;
  BodyContext context{m_config, m_soundFolder, labelId, client, members, LabelBodyResult::Done};
  // Must exist before the first rule runs, because Commit compares with the bytes held here.
  CLabelBodyChanges changes(m_config, labelId, client);
  const auto& object = body.as_object();
  for (const BodyKeyRule& rule : LabelBodyKeyRules()) {
    const auto it = object.find(rule.name);
    if (it == object.end() || !RuleReaches(rule, context)) continue;
    try {
      BodyValue v;
      if (!ReadBodyForm(rule, it->second, m_config, v)) continue;
      if (rule.set) {
        rule.set(context, v);
      } else {
        // A rule without a setter shares the parsing of the configuration file, with one value per
        // key. The array below only views this string, so it has to live until Apply returns.
        const std::u16string spelt = FileSpellingOf(rule, v);
        const std::u16string_view values[] = {spelt};
        m_settings.Apply(Utf8ToUtf16(rule.name), values, 1, client);
      }
    } catch (const web::json::json_exception&) {
      // Keys applied before stay: the store has no transaction.
      context.result = LabelBodyResult::JsonError;
      break;
    }
  }
  // Runs after a JSON error too, so the keys applied before it are still marked and saved.
  changes.Commit();
  return context.result;
}

LabelBodyResult CLabelBodyReader::ReadSelectorAssignments(int client, const value& body) {
  const value* list = JsonMember(body, kSelectorsKey);
  if (!list || !list->is_array() || !IsClientIndex(client)) return LabelBodyResult::Done;
  CLabelBodyChanges changes(m_config, kNoLabel, client);
  ApplySelectorList(m_config, client, *list);
  changes.Commit();
  return LabelBodyResult::Done;
}

LabelBodyResult CLabelBodyReader::ReadPartyLineMembers(int labelId, const value& body) {
  if (const value* list = JsonMember(body, kMembersKey)) ApplyPartyLineMembers(m_config, labelId, *list);
  return LabelBodyResult::Done;
}

LabelBodyResult CLabelBodyReader::ReadFixedGroupMembers(int labelId, const value& body, bool strict) {
  const value* list = JsonMember(body, kMembersKey);
  // Only a missing list depends on strict; a list that is present is passed on whatever its JSON
  // type.
  if (!list) return strict ? LabelBodyResult::JsonError : LabelBodyResult::Done;
  ApplyFixedGroupMembers(m_config, labelId, *list);
  return LabelBodyResult::Done;
}

}  // namespace orun
