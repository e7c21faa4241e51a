/*
 * Walks the store's labels to decide whether the edited names may be kept. A name takes part when
 * it differs from its stored or displayed value, so an unchanged name passes even if a duplicate
 * already exists. A clash with a local label ends the walk at once with the error and the control
 * to focus. A clash with another system's label sets the warning and the walk goes on, because a
 * local clash may still follow.
 */
#include "overseer/ClientNameChecks.h"

#include <tuple>

#include "common/records/RecordFields.h"
#include "overseer/CClientConfigurationEditLogic.h"
#include "overseer/CConsoleStore.h"

namespace orun {
namespace {

using L = CClientConfigurationEditLogic;

std::string LoginNameOf(CConsoleStore& store, int client) {
  const tagClientCredentials* credentials = store.GetClientCredentials(client);
  return credentials ? WideFieldToUtf8(credentials->loginName) : std::string();
}

// A name clashes with either text of a label, so a new talk name may not repeat another label's
// listen-only name, nor the reverse.
bool NamesLabel(const CConsoleStore& store, std::int16_t label, const std::string& name) {
  return name == store.GetLabelText(label, 1, false) || name == store.GetLabelText(label, kLabelTextListenOnly, false);
}

}  // namespace

ClientNameCheckResult CheckClientNames(CConsoleStore& store, const ClientNameCheckInput& input) {
  ClientNameCheckResult result;
  const bool loginChanged = input.checkLogin && input.loginName != input.storedLoginName;
  // The master administrator is no label: a client must not take its login either.
  if (loginChanged && input.loginName == LoginNameOf(store, -1)) {
    result.error = L::kLoginNameExists;
    result.focus = L::kLoginName;
    return result;
  }
  const bool talkChanged = input.talkName != input.currentTalkName;
  const bool listenChanged = !input.listenOnlyName.empty() && input.listenOnlyName != input.storedListenOnlyName;
  // Starts before the first label; GetNextLabel moves label itself, so the continue statements
  // below cannot stall the loop.
  std::int16_t label = -1;
  while (store.GetNextLabel(label) >= 0) {
    // Without this skip, a talk name changed to the client's own listen-only name would clash with
    // itself.
    if (label == input.ownLabel) continue;
    const bool local = store.IsLocalLabel(label);
    std::int16_t number = -1;
    // Credentials are looked up by client number, not by label, so GetLabelNumber must fill number
    // before LoginNameOf uses it.
    if (loginChanged && local && store.IsLabelKind(label, kKindClient) && store.GetLabelNumber(label, number) &&
        LoginNameOf(store, number) == input.loginName) {
      result.error = L::kLoginNameExists;
      result.focus = L::kLoginName;
      return result;
    }
    for (const auto& [changed, name, error, focus] :
         {std::tuple{talkChanged, &input.talkName, L::kTalkNameExists, L::kTalkName},
          std::tuple{listenChanged, &input.listenOnlyName, L::kListenOnlyNameExists, L::kListenOnlyName}}) {
      if (!changed || !NamesLabel(store, label, *name)) continue;
      if (!local) {
        // Stays set if a later label brings an error, so a result can carry both.
        result.remoteWarning = true;
        continue;
      }
      result.error = error;
      result.focus = focus;
      return result;
    }
  }
  return result;
}

}  // namespace orun
