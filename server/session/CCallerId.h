#pragma once
// Caller identification on a device's or SIP client's label: while a call is
// shown, the label's selector name is the caller's name (or number); the
// name it had is put aside and written back when the call ends.
//
// The label's SELECTOR_NAME holds 20 characters and a NUL: the caller text
// is cut to fit, whatever length arrived. The saved name is kept apart from
// the one an anonymous login saves, so a caller ID shown during such a
// session cannot leave the login name on the label for good.
//
// Threads: the thread serving the client (connection or SIP thread).
#include <string_view>

#include "server/session/CSavedSelectorName.h"

namespace orun {

class CCallerId {
 public:
  // Ignored (false) while a caller ID is shown, when the client has no
  // label, or when name and number are both empty (the label keeps its
  // name). name and number are 8-bit text; the number is shown when
  // showNumber is set, else the name; either one empty, the other.
  bool Set(CLabelList& labels, int client, std::string_view name, std::string_view number, bool showNumber);
  // Puts the saved name back; false when none is shown.
  bool Clear(CLabelList& labels, int client) { return m_saved.Restore(labels, client); }
  bool IsShown() const { return m_saved.IsSaved(); }

 private:
  CSavedSelectorName m_saved;
};

}  // namespace orun
