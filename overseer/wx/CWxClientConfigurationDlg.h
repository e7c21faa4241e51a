#pragma once
// The client list window "Client Configuration": a virtual list whose texts
// come from CClientConfigurationLogic, the buttons, timer 10005, its place
// and size under "ClientConfiguration". It runs the client edit dialog and
// the "Edit Confirmation" question itself; the settings windows come from
// the IClientDialogOpener it is given.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>

#include "overseer/CClientConfigurationLogic.h"

class wxButton;
class wxListCtrl;

namespace orun {

class CConsoleSettings;

class CWxClientConfigurationDlg final : public wxDialog, private IClientConfigurationView {
 public:
  CWxClientConfigurationDlg(wxWindow* parent, IClientConfigurationLink& link, CConsoleStore& store,
                            CConsoleSettings& settings, IClientDialogOpener& dialogs);
  ~CWxClientConfigurationDlg() override;

  // Runs modally until closed.
  void Run();
  CClientConfigurationLogic& Logic() { return m_logic; }
  wxListCtrl& List() { return *m_list; }

 private:
  void SetColumn(int column, std::string_view header, int width) override;
  void SetColumnWidth(int column, int width) override;
  void SetRowCount(int rows) override;
  std::vector<int> SelectedRows() const override;
  void SelectRows(const std::vector<int>& rows) override;
  void EnableButton(int id, bool enabled) override;
  bool Confirm(std::string_view text, std::string_view caption) override;
  int RunEditDialog(int client, int source) override;
  TemplateQueryAnswer RunTemplateQuery() override;
  void EndDialog() override;

  void Build();
  void AddButton(wxSizer& sizer, int id, const char* text);

  IClientConfigurationLink& m_link;
  CConsoleStore& m_store;
  CConsoleSettings& m_settings;
  CClientConfigurationLogic m_logic;
  wxListCtrl* m_list = nullptr;
  std::map<int, wxButton*> m_buttons;
  wxTimer m_timer;
};

}  // namespace orun
