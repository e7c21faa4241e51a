#include "server/session/CCallerId.h"

#include "common/base/StringHelpers.h"
#include "common/records/CLabelList.h"

namespace orun {
namespace {
// Longest caller text taken before the label's field cuts it to 20 characters.
constexpr std::size_t kMaxCallerTextBytes = 41;
}  // namespace

bool CCallerId::Set(CLabelList& labels, int client, std::string_view name, std::string_view number, bool showNumber) {
  // A telephone line's caller ID has a number and no name: what there is
  // is shown; with neither, the label keeps its name.
  std::string_view shown = showNumber ? number : name;
  if (shown.empty()) shown = showNumber ? name : number;
  if (shown.empty() || IsShown() || !m_saved.Save(labels, client)) return false;
  labels.SetSelectorNames(client, kSelectorNameMain, Latin1ToUtf8(shown, kMaxCallerTextBytes));
  return true;
}

}  // namespace orun
