#pragma once
// Deskset's statistics and selector-assignment windows as the panel session
// makes them (IPanelDialogs): the main window, which owns the session, makes
// one of these and gives it to the session with SetDialogs. The session
// owns each window it makes through a handle that destroys it; a window
// the toolkit has destroyed already with its parent is left alone.
//
// User-interface thread only.
#include <memory>

#include <wx/weakref.h>

#include "client/IPanelDialogs.h"
#include "client/wx/CStatisticsDlg.h"

class wxWindow;

namespace orun {

class CClientConfigurationData;
class CPanelSession;
class CProfileSettings;
class CSelectorAssignmentDlg;
class ISelectorAssignmentPanel;

// Deskset's statistics window: its caption, labels, icons and test report.
StatisticsDlgLook DesksetStatisticsLook();

class CWxPanelDialogs final : public IPanelDialogs {
 public:
  // parent: the main window. Everything outlives the dialogs made.
  CWxPanelDialogs(wxWindow* parent, CClientConfigurationData& tables, CPanelSession& session, CProfileSettings& profile,
                  ISelectorAssignmentPanel& panel);

  // Template 627 on a panel model, else 607.
  std::unique_ptr<IStatisticsDialog> MakeStatisticsDialog() override;
  std::unique_ptr<ISelectorAssignmentDialog> MakeSelectorAssignmentDialog() override;

  // The windows made last while they exist (for tests and the panel's own checks).
  CStatisticsDlg* StatisticsWindow() const { return m_statistics.get(); }
  CSelectorAssignmentDlg* AssignmentWindow() const { return m_assignment.get(); }

 private:
  wxWindow* m_parent;
  CClientConfigurationData& m_tables;
  CPanelSession& m_session;
  CProfileSettings& m_profile;
  ISelectorAssignmentPanel& m_panel;
  wxWeakRef<CStatisticsDlg> m_statistics;
  wxWeakRef<CSelectorAssignmentDlg> m_assignment;
};

}  // namespace orun
