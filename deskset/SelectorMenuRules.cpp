/*
 * Narrows the menu in steps: a missing or non-client label gets no entries, a client of another
 * system at most the dialling pair, and a local client is judged by right, key and type.
 */
#include "deskset/SelectorMenuRules.h"

#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"

namespace orun {

SelectorMenuEntries SelectorMenuRules(const tagLabelInfo* label, bool administrator, bool keyDisabled) {
  SelectorMenuEntries menu;
  if (!label || label->labelCategory != kKindClient) return menu;
  const bool local = label->systemType == kSystemLocal && label->systemIndex == 0;
  if (!local) {
    // A client of a trunked intercom system can be dialled and hung up.
    menu.dialPad = menu.disconnect = label->systemType == kSystemRts;
    return menu;
  }
  menu.clientLogin = administrator;
  menu.loginDisabled = (label->flagsA & kLabelDisabled) != 0;
  menu.releaseRemoteTalk = !keyDisabled;
  menu.dialPad = IsSipTrunkType(label->labelType);
  // A SIP client that is not a trunk can be hung up but gets no dial pad.
  menu.disconnect = IsSipType(label->labelType);
  return menu;
}

}  // namespace orun
