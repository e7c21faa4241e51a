#pragma once
// What a selector key shows and decides about its label, read from the
// client's tables in one look: the identity, the text, the colours and the
// label flags the keys follow.
//
// Threads: the user-interface thread; the tables' lock is held for the read.
#include <cstdint>
#include <string>

#include "common/records/CLabelRegistry.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"

namespace orun {

class CClientConfigurationData;

struct SelectorLabel {
  bool found = false;
  LabelIdentity identity;
  std::string text;
  std::uint32_t textColour = 0;        // display colours (alpha stripped), 0 none
  std::uint32_t backgroundColour = 0;
  bool latchDisable = false;
  bool loginDisabled = false;
  bool showWhenOffline = false;

  // A client of this system (category, system index and kind 0).
  bool IsLocalClient() const {
    return found && identity.category == 0 && identity.systemIndex == 0 && identity.kind == 0;
  }
  bool IsVideoSource() const { return IsLocalClient() && identity.clientType == kRtspVideoSourceType; }
  // A label of another system (category above 0).
  bool IsRemote() const { return found && identity.category != 0; }
};

// textMode is CLabelList::GetLabelText's mode: kLabelTextListenOnly for a
// listen-only key, 0 otherwise.
SelectorLabel ReadSelectorLabel(const CClientConfigurationData& tables, int labelId, int textMode);

// The index of a label id in the 20,000-bit label sets; -1 outside 10000-29999.
inline int LabelSetIndex(int labelId) { return IsLabelIdInRange(labelId) ? labelId - kFirstLabelId : -1; }

}  // namespace orun
