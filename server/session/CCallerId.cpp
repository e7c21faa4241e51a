#include "server/session/CCallerId.h"

#include "common/base/StringHelpers.h"
#include "common/records/CLabelList.h"

namespace orun {
namespace {
// Longest caller text taken before the label's field cuts it to 20 characters.
constexpr std::size_t kMaxCallerTextBytes = 41;
}  // namespace

bool CCallerId::Set(CLabelList& labels, int client, std::string_view name, std::string_view number, bool showNumber) {
  if (IsShown() || !m_saved.Save(labels, client)) return false;
  labels.SetSelectorNames(client, kSelectorNameMain, Latin1ToUtf8(showNumber ? number : name, kMaxCallerTextBytes));
  return true;
}

}  // namespace orun
