#pragma once
// The settings windows of one client, opened from the client list: options
// (their layout follows the client's type), audio settings and selector
// assignments, each modal over the console's session.
//
// Threads: the user-interface thread.
#include "overseer/IClientDialogOpener.h"

class wxWindow;

namespace orun {

class CConsoleSession;
class CConsoleSettings;
class CConsoleStore;

class CWxClientDialogOpener final : public IClientDialogOpener {
 public:
  // debugMode: the console runs with "/Debug" (the audio settings show more).
  CWxClientDialogOpener(wxWindow* parent, CConsoleSession& session, CConsoleStore& store, CConsoleSettings& settings,
                        bool debugMode)
      : m_parent(parent), m_session(session), m_store(store), m_settings(settings), m_debugMode(debugMode) {}

  bool OpenClientOptions(int client, OptionsLayout layout) override;
  bool OpenAudioSettings(int client) override;
  bool OpenSelectorAssignments(int client, int labelId) override;

 private:
  wxWindow* m_parent;
  CConsoleSession& m_session;
  CConsoleStore& m_store;
  CConsoleSettings& m_settings;
  bool m_debugMode;
};

}  // namespace orun
