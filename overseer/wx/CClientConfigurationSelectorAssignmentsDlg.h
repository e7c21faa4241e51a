#pragma once
// The selector assignments window of one client ("Client Configuration
// Selector Assignments"): the label list on the left, the client's entries
// on the right, the buttons between them and the block header below, all
// decided by CSelectorAssignmentsLogic. Resizable; its place and size are
// kept as "SelectorAssignments".
//
// RunSelectorAssignmentsDialog is how the client list opens it.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>
#include <memory>

#include "overseer/CSelectorAssignmentsLogic.h"

class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxMouseEvent;
class wxStaticText;
class wxTextCtrl;

namespace orun {

class CConsoleSession;
class CConsoleSettings;
class CConsoleStore;
class CWxWindowPosition;

// Runs the window modally for client index 0-999; true when it ended with
// OK (the block was sent).
bool RunSelectorAssignmentsDialog(wxWindow* parent, CConsoleSession& session, CConsoleStore& store,
                                  CConsoleSettings& settings, int clientIndex);

class CClientConfigurationSelectorAssignmentsDlg final : public wxDialog, private ISelectorAssignmentsView {
 public:
  CClientConfigurationSelectorAssignmentsDlg(wxWindow* parent, CConsoleSession& session, CConsoleStore& store,
                                             CConsoleSettings& settings, int clientIndex);
  ~CClientConfigurationSelectorAssignmentsDlg() override;

  // Restores the place, opens the logic and starts the link timer.
  void Begin();
  // Begin, then modally until OK or Cancel (wxID_OK or wxID_CANCEL); the place is saved.
  int Run();
  // For tests: the logic and the two lists.
  CSelectorAssignmentsLogic& Logic() { return m_logic; }
  wxListCtrl& LeftList() { return *m_left; }
  wxListCtrl& RightList() { return *m_right; }

 private:
  // ISelectorAssignmentsView
  void SetClientText(std::string_view text) override;
  void EnableControl(int id, bool enabled) override;
  void ShowControl(int id, bool shown) override;
  void ShowLeftRows(const CSelectorLeftList& list) override;
  void MoveLeftSelection(int from, int to) override;
  void SetRightWidths(const CSelectorRightList& list) override;
  void InsertRightRow(int position, const CSelectorRightList::Texts& texts) override;
  void UpdateRightRow(int position, const CSelectorRightList::Texts& texts) override;
  void DeleteRightRow(int position) override;
  void DeleteAllRightRows() override;
  void SelectRightRow(int position) override;
  void SetPerRowText(std::string_view text) override;
  std::string PerRowText() override;
  void FocusPerRow() override;
  void SetLatchDisableCheck(bool checked) override;
  bool LatchDisableCheck() override;
  void SetActivationChoices(const std::vector<std::string>& items, int selection) override;
  int ActivationSelection() override;
  bool RunHotKeyDialog(std::uint16_t& hotkey) override;
  void ShowMessage(std::string_view text) override;
  void EndDialog(bool ok) override;

  wxSizer* MakeButtons();
  wxSizer* MakeHeader();
  void OnRightClick(wxMouseEvent& event);

  CConsoleSettings& m_settings;
  CSelectorAssignmentsLogic m_logic;
  std::unique_ptr<CWxWindowPosition> m_position;
  std::map<int, wxWindow*> m_controls;
  wxStaticText* m_clientText = nullptr;
  wxListCtrl* m_left = nullptr;
  wxListCtrl* m_right = nullptr;
  wxTextCtrl* m_perRow = nullptr;
  wxCheckBox* m_latchDisable = nullptr;
  wxChoice* m_activation = nullptr;
  wxTimer m_linkTimer;
  bool m_filling = false;  // selection events of the window's own changes are not the user's
};

}  // namespace orun
