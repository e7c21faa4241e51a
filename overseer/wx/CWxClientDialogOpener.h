#pragma once
// The settings windows of one client, opened from the client list. Until
// the options, audio settings and selector assignments windows are here,
// each ends at once as Cancel.
//
// Threads: the user-interface thread.
#include "overseer/IClientDialogOpener.h"

class wxWindow;

namespace orun {

class CWxClientDialogOpener final : public IClientDialogOpener {
 public:
  explicit CWxClientDialogOpener(wxWindow* parent) : m_parent(parent) {}
  bool OpenClientOptions(int, OptionsLayout) override { return false; }
  bool OpenAudioSettings(int) override { return false; }
  bool OpenSelectorAssignments(int, int) override { return false; }

 private:
  [[maybe_unused]] wxWindow* m_parent;
};

}  // namespace orun
