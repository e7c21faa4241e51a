#pragma once
// Which entries of the selector context menu act on a selector's label: by
// where the label comes from (this system or another) and, for a client of
// this system, by its type, this client's administrator right and the key.
#include "common/records/LabelRecord.h"

namespace orun {

struct SelectorMenuEntries {
  bool clientLogin = false;  // "Disable Client Login" / "Enable Client Login"
  bool loginDisabled = false;  // the label's login is disabled now: the entry enables it
  bool releaseRemoteTalk = false;
  bool dialPad = false;
  bool disconnect = false;
  bool operator==(const SelectorMenuEntries&) const = default;

  const char* ClientLoginText() const { return loginDisabled ? "Enable Client Login" : "Disable Client Login"; }
};

// label: the selector's label record, or nullptr when the label is not in
// the list. administrator: this client's ADMINISTRATOR_PRIVELEGES.
// keyDisabled: the selector's key is inactive.
SelectorMenuEntries SelectorMenuRules(const tagLabelInfo* label, bool administrator, bool keyDisabled);

}  // namespace orun
