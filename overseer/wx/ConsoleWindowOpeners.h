#pragma once
// The windows the main window's buttons open, by button id. Each opener
// runs its window with the main window as parent (a modal one until it
// closes); a button without an opener stays disabled.
//
// Threads: the user-interface thread.
#include <functional>
#include <map>

class wxWindow;

namespace orun {

class CConsoleSession;
class CConsoleSettings;
class CConsoleStore;

using ConsoleWindowOpeners = std::map<int, std::function<void(wxWindow* parent)>>;

// The session, store and settings outlive the openers; debugMode: "/Debug".
ConsoleWindowOpeners MakeConsoleWindowOpeners(CConsoleSession& session, CConsoleStore& store,
                                              CConsoleSettings& settings, bool debugMode);

}  // namespace orun
