#pragma once
// The name checks of the client edit dialog: the login name against every
// local client's and the master administrator's, the talk/listen and
// listen-only names against every label of every system. All comparisons
// are exact. A clash with a local label is an error naming the field; a
// clash with another system's label is only a warning.
//
// Threads: the user-interface thread (the store's).
#include <string>

namespace orun {

class CConsoleStore;

struct ClientNameCheckInput {
  int ownLabel = -1;             // the edited client's label; -1 for a new client
  bool checkLogin = true;        // false with anonymous login
  std::string loginName;         // as it will be stored
  std::string storedLoginName;   // the edited client's; a new client has none
  std::string talkName;
  std::string currentTalkName;   // the client's display text; "NO LABEL" for a new client
  std::string listenOnlyName;
  std::string storedListenOnlyName;
};

struct ClientNameCheckResult {
  const char* error = nullptr;  // nullptr: the names pass
  int focus = 0;                // the control the error names
  bool remoteWarning = false;   // a name only another system's label carries
};

ClientNameCheckResult CheckClientNames(CConsoleStore& store, const ClientNameCheckInput& input);

}  // namespace orun
