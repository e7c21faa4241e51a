#pragma once
// Deskset's selector-assignment window: a thin modeless dialog over
// CSelectorAssignmentLogic ("Selector Assignment"; placed where it was last
// left, without its size; maximised without system menu on a panel model).
// Every choice and click goes to the logic, then the controls mirror it.
// Cancel (Escape) and the close box hide it and tell the panel, which
// leaves assignment mode and has the session close it.
//
// User-interface thread only.
#include <memory>

#include <wx/dialog.h>

#include "client/CProfileSettings.h"
#include "deskset/CSelectorAssignmentLogic.h"

class wxButton;
class wxChoice;
class wxStaticText;

namespace orun {

class CWxWindowPosition;

class CSelectorAssignmentDlg final : public wxDialog {
 public:
  // Everything outlives the dialog.
  CSelectorAssignmentDlg(wxWindow* parent, CClientConfigurationData& tables, CPanelSession& session,
                         ISelectorAssignmentPanel& panel, CProfileSettings& profile, bool panelModel);
  ~CSelectorAssignmentDlg() override;

  // The session's calls (ISelectorAssignmentDialog).
  void Open();
  void LoadLabelList();
  void EmptyLists();
  // What the profile keeps of its place.
  WindowRect PositionToSave() const;

  wxChoice* Choice(int controlId) const;
  wxButton* Button(int controlId) const;
  const CSelectorAssignmentLogic& Logic() const { return m_logic; }

 private:
  wxChoice* AddChoice(wxSizer& grid, int controlId, int labelId, const char* label);
  wxButton* AddButton(wxSizer& row, int controlId, const char* label, AssignmentMode mode);
  void Cancel();
  void Mirror();

  CSelectorAssignmentLogic m_logic;
  std::unique_ptr<CWxWindowPosition> m_position;
  wxChoice* m_system = nullptr;
  wxChoice* m_category = nullptr;
  wxChoice* m_label = nullptr;
  wxStaticText* m_systemLabel = nullptr;
  wxButton* m_talkOnly = nullptr;
  wxButton* m_listenOnly = nullptr;
  wxButton* m_split = nullptr;
};

}  // namespace orun
