#pragma once
// The client edit dialog "Client Configuration Add/Edit": its controls by
// id, timer 10005; everything it decides is CClientConfigurationEditLogic's.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>

#include "overseer/CClientConfigurationEditLogic.h"

namespace orun {

class CWxClientConfigurationEditDlg final : public wxDialog, private IClientConfigurationEditView {
 public:
  // client: the client to edit, -1 for a new one; source: the client a new one duplicates.
  CWxClientConfigurationEditDlg(wxWindow* parent, IClientConfigurationLink& link, CConsoleStore& store, int client,
                                int source);
  ~CWxClientConfigurationEditDlg() override;

  // Runs modally: the edited or created client after OK, -1 after Cancel.
  int Run();
  CClientConfigurationEditLogic& Logic() { return m_logic; }

 private:
  void SetLabel(int id, std::string_view text) override;
  void ShowControl(int id, bool shown) override;
  void EnableControl(int id, bool enabled) override;
  void SetLimit(int id, int characters) override;
  void SetText(int id, std::string_view text) override;
  std::string GetText(int id) const override;
  void SetCheck(int id, bool on) override;
  bool IsChecked(int id) const override;
  void SetChoices(int id, const std::vector<std::string>& texts) override;
  void SelectChoice(int id, int index) override;
  int SelectedChoice(int id) const override;
  void ShowMessage(std::string_view text, std::string_view title, EditMessageIcon icon) override;
  void FocusControl(int id) override;
  void EndDialog(bool ok) override;

  void Build();
  wxWindow* Control(int id) const;

  CClientConfigurationEditLogic m_logic;
  std::map<int, wxWindow*> m_controls;
  wxTimer m_timer;
};

}  // namespace orun
