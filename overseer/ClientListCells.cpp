/*
 * Supplies the client list's headers, cell texts, widths on demand and sort results, reading the
 * console store afresh on each call. A column is known by its number, 0 to 17, and that number
 * selects the header, the case in ClientCellText, the case in ClientCellWidthNeeded and the order
 * in CompareClients, so moving a column means changing all of them. ClientListFacts affects the
 * headers of columns 11 to 14 and the texts of columns 11 and 12.
 */
#include "overseer/ClientListCells.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "client/LabelTypeNames.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"
#include "platform/Text.h"

namespace orun {
namespace {

// The entries for columns 11 to 14 only hold their places, because ClientListColumnOf takes those
// from kFacts.
constexpr ClientListColumn kColumns[kClientListColumns] = {
    {"", 40},           {"Type", 130},       {"Talk/Listen Name", 98}, {"Listen Only Name", 0}, {"Login Name", 95},
    {"Login Password", 95}, {"Description", 195}, {"PL", 0},          {"Latchable", 0},         {"IFB", 0},
    {"ISO", 0},         {"", 0},             {"", 0},                  {"Restrict", 0},         {"", 0},
    {"Selector Assignments Template", 0},    {"Audio Settings Template", 0}, {"Options Template", 0},
};
// Columns 11-14 by the first matching line: RTS trunking, the telephone interface, Delec trunking, none.
constexpr ClientListColumn kFacts[4][4] = {
    {{"Ext Alpha (8U)", 98}, {"Ext Alpha (4)", 98}, {"Restrict", 61}, {"Port", 35}},
    {{"RTS Alpha", 98}, {"Ext Name (Short)", 0}, {"Restrict", 0}, {"Port", 35}},
    {{"Ext Name", 98}, {"Ext Name (Short)", 0}, {"Restrict", 0}, {"Idx", 35}},
    {{"Ext Name (Long)", 0}, {"Ext Name (Short)", 0}, {"Restrict", 0}, {"Idx", 0}},
};

const char* YesNo(bool on) { return on ? "Yes" : "No"; }

// The link's value is itself a label id, so the template's name is read like a client's. A failed
// lookup or a negative id means no template and gives a single space.
std::string TemplateText(const CConsoleStore& store, int client, LabelLink link) {
  std::int16_t id = -1;
  if (!store.GetLabelLink(client, link, id) || id < 0) return " ";
  return store.GetLabelText(id, 1, false);
}

// The getter's result is ignored; `on` starts false, so a failed lookup that leaves it alone
// counts as off.
bool Flag(const CConsoleStore& store, int client, LabelFlagsB flag) {
  bool on = false;
  (void)store.GetLabelFlagB(client, flag, on);
  return on;
}

// One set bit among 0 to 3 is enough, and a bit that cannot be read counts as not set.
bool Restricted(const CConsoleStore& store, int client) {
  for (int bit = 0; bit < 4; ++bit) {
    bool on = false;
    if (store.GetSelectorAssignmentRestriction(client, bit, on) && on) return true;
  }
  return false;
}

bool LatchDisabled(const CConsoleStore& store, int client) {
  bool on = false;
  (void)store.GetLatchDisable(client, on);
  return on;
}

std::string LoginName(const CConsoleStore& store, int client) {
  // The credential table's getter is not const; reading changes nothing.
  const tagClientCredentials* credentials = const_cast<CConsoleStore&>(store).GetClientCredentials(client);
  return credentials ? WideFieldToUtf8(credentials->loginName) : std::string();
}

// Compares byte by byte, and a text that is the start of the other sorts first: "Bob" comes before
// "bobby". The cast to unsigned char is needed because tolower is undefined for negative values,
// which UTF-8 bytes can be where char is signed.
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Only the order of these ranks matters: panels, portlinks, SIP clients, then the rest. The first
// matching test wins.
int KindOfType(int type) {
  return IsPanelType(type) ? 10 : IsPortlinkType(type) ? 50 : IsSipType(type) ? 100 : 150;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

// A column out of range gets an empty header and width 0, so it stays hidden.
ClientListColumn ClientListColumnOf(int column, const ClientListFacts& facts) {
  if (column < 0 || column >= kClientListColumns) return {"", 0};
  if (column < 11 || column > 14) return kColumns[column];
  // The order of the tests decides: RTS trunking wins over a telephone interface, which wins over
  // Delec trunking.
  const int line = facts.trunking == TrunkingKind::Rts ? 0
                   : facts.telephoneInterface          ? 1
                   : facts.trunking == TrunkingKind::Delec ? 2
                                                           : 3;
  return kFacts[line][column - 11];
}

std::string ClientCellText(const CConsoleStore& store, int client, int column, const ClientListFacts& facts) {
  switch (column) {
    // Columns 0 and 1 share the type name, split at its first colon: "A: B" gives "A" and "B".
    // Without a colon, column 0 is empty and column 1 has the whole name.
    case 0:
    case 1: {
      const std::string name = GetClientTypeName(store.ClientTypeOf(client), false);
      const std::size_t colon = name.find(':');
      if (column == 0) return colon == std::string::npos ? std::string() : name.substr(0, colon);
      if (colon == std::string::npos) return name;
      // Skips one space after the colon if there is one; a colon at the very end leaves an empty
      // text.
      return name.substr(name.compare(colon, 2, ": ") == 0 ? colon + 2 : colon + 1);
    }
    case 2: return store.GetLabelText(client, 1, false);
    case 3: return store.GetLabelText(client, kLabelTextListenOnly, false);
    case 4: return LoginName(store, client);
    case 5: return kHiddenPassword;
    case 6: return store.GetDescription(client);
    case 7: return store.IsPanelClient(client) ? "-" : YesNo(Flag(store, client, kAppendDescriptionToMemberSelectorName));
    case 8: return YesNo(!LatchDisabled(store, client));
    // Turned round, because the store holds whether latching is disabled while the header says
    // "Latchable".
    case 9: return store.IsPanelClient(client) ? "-" : YesNo(Flag(store, client, kIfbDestination));
    case 10: return store.IsPanelClient(client) ? "-" : YesNo(Flag(store, client, kIsoDestination));
    case 11: {
      // With a telephone interface the name shows only if the client has an RTS alpha function.
      // The call has to fill index and type, but only its success is used.
      if (!facts.telephoneInterface) return store.GetExternalNameLong(client, true);
      std::uint16_t index = 0;
      std::uint8_t type = 0;
      return store.GetRtsAlphaFunction(client, index, type) ? store.GetExternalNameLong(client, false) : std::string();
    }
    case 12: return facts.telephoneInterface ? std::string() : store.GetExternalNameShort(client, true);
    case 13: return YesNo(Restricted(store, client));
    // Client numbers count from 0 and are shown from 1, so client 0 reads "1".
    case 14: return std::to_string(client + 1);
    case 15: return TemplateText(store, client, LabelLink::SelectorAssignmentsTemplate);
    case 16: return TemplateText(store, client, LabelLink::AudioSettingsTemplate);
    case 17: return TemplateText(store, client, LabelLink::ClientOptionsTemplate);
    default: return {};
  }
}

// A column asks for room once a row differs from the usual: column 8 when latching is disabled,
// the flag columns when the flag is on. Columns without a case return 0, so no row can open them.
int ClientCellWidthNeeded(const CConsoleStore& store, int client, int column) {
  std::int16_t id = -1;
  switch (column) {
    case 3: return store.GetLabelText(client, kLabelTextListenOnly, false).empty() ? 0 : 98;
    case 7: return Flag(store, client, kAppendDescriptionToMemberSelectorName) ? 40 : 0;
    case 8: return LatchDisabled(store, client) ? 61 : 0;
    case 9: return Flag(store, client, kIfbDestination) ? 40 : 0;
    case 10: return Flag(store, client, kIsoDestination) ? 40 : 0;
    case 15:
    case 16:
    case 17: {
      const LabelLink link = column == 15   ? LabelLink::SelectorAssignmentsTemplate
                             : column == 16 ? LabelLink::AudioSettingsTemplate
                                            : LabelLink::ClientOptionsTemplate;
      // The same test as in TemplateText, so a row whose cell would be only a space does not open
      // the column.
      return store.GetLabelLink(client, link, id) && id >= 0 ? 98 : 0;
    }
    default: return 0;
  }
}

int CompareClients(const CConsoleStore& store, int a, int b, int column) {
  // Default facts will do here, since they only alter columns 11 and 12, which are not compared by
  // text.
  const auto text = [&](int c, int client) { return ClientCellText(store, client, c, ClientListFacts{}); };
  // Equal names return 0, so the order of such clients is left to the sort that calls this.
  const auto byName = [&] { return Sign(CompareNoCase(text(2, a), text(2, b))); };
  const auto byLogin = [&] {
    // Passwords never show, so they order nothing: equal logins go by name.
    const int login = CompareNoCase(LoginName(store, a), LoginName(store, b));
    return login != 0 ? Sign(login) : byName();
  };
  // Off sorts before on, and equal flags fall back to the login name, then to the name.
  const auto byFlag = [&](bool x, bool y) { return x != y ? (x ? 1 : -1) : byLogin(); };
  switch (column) {
    case 0: {
      const int x = KindOfType(store.ClientTypeOf(a)), y = KindOfType(store.ClientTypeOf(b));
      return x != y ? Sign(x - y) : byName();
    }
    case 1: {
      // Orders by the type's number, not by the name shown in the cell.
      const int x = store.ClientTypeOf(a), y = store.ClientTypeOf(b);
      return x != y ? Sign(x - y) : byName();
    }
    case 2: return byName();
    case 3: return Sign(CompareNoCase(text(3, a), text(3, b)));
    case 4: return byLogin();
    case 5: return byName();
    case 6: {
      // Unlike the other text columns this one respects case, so "B" sorts before "a".
      const int order = Utf8ToUtf16(text(6, a)).compare(Utf8ToUtf16(text(6, b)));
      return Sign(order);
    }
    case 7:
      return byFlag(Flag(store, a, kAppendDescriptionToMemberSelectorName),
                    Flag(store, b, kAppendDescriptionToMemberSelectorName));
    // Compares the disabled state, not the cell text, so rows reading "Yes" come before those
    // reading "No", the reverse of column 7.
    case 8: return byFlag(LatchDisabled(store, a), LatchDisabled(store, b));
    // Columns 9 and up sort by client number, whatever their cells show.
    default: return Sign(a - b);
  }
}

}  // namespace orun
