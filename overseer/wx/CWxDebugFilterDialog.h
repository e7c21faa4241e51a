#pragma once
// "Debug Filter Configuration": the server's filter words as a list with
// Add, Edit, Delete, OK and Cancel, each word edited in "Debug Filter
// Configuraton Add/Edit". Everything it decides is CDebugFilterLogic's.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>

#include "client/wx/CWxWindowPosition.h"
#include "overseer/CDebugFilterLogic.h"
#include "overseer/wx/CWxPollTimers.h"

class wxButton;
class wxListCtrl;

namespace orun {

class CConsoleSettings;

class CWxDebugFilterDialog final : public wxDialog, private IDebugFilterView {
 public:
  CWxDebugFilterDialog(wxWindow* parent, IConsoleViewLink& link, CConsoleStore& store, CConsoleSettings& settings);
  ~CWxDebugFilterDialog() override;

  wxListCtrl& List() { return *m_list; }
  CDebugFilterLogic& Logic() { return m_logic; }

 private:
  void ShowRows(const std::vector<DebugFilterRow>& rows) override;
  void SelectRow(int row) override;
  void EnableButton(int id, bool enabled) override;
  bool EditWord(DebugFilterFields& fields) override;
  bool Confirm(std::string_view text, std::string_view caption) override;
  void ShowMessage(std::string_view text) override;
  void EndDialog(bool ok) override;

  CConsoleStore& m_store;
  CConsoleSettings& m_settings;
  wxListCtrl* m_list = nullptr;
  std::map<int, wxButton*> m_buttons;
  CWxWindowPosition m_position;
  CDebugFilterLogic m_logic;
  CWxPollTimers m_timers;
};

}  // namespace orun
