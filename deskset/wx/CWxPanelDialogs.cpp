/*
 * Makes the panel's statistics and selector-assignment windows. Each window is returned inside an
 * owning handle, while a weak reference to it stays here for the accessors, so those give null
 * once the window is gone. The template or layout follows the panel model at the moment of making.
 */
#include "deskset/wx/CWxPanelDialogs.h"

#include "client/CProfileSettings.h"
#include "client/wx/CWxStatisticsHandle.h"
#include "deskset/PanelModel.h"
#include "deskset/PanelReport.h"
#include "deskset/wx/CSelectorAssignmentDlg.h"
#include "deskset/wx/DesksetIcons.h"

namespace orun {
namespace {

// Forwards the session's calls to the window while it exists; after that the calls do nothing, so
// the session need not know that the toolkit destroyed it.
class CAssignmentHandle final : public ISelectorAssignmentDialog, private CWxWindowHandle<CSelectorAssignmentDlg> {
 public:
  using CWxWindowHandle::CWxWindowHandle;
  void Show() override {
    if (m_dialog) m_dialog->Show();
  }
  void Open() override {
    if (m_dialog) m_dialog->Open();
  }
  void LoadLabelList() override {
    if (m_dialog) m_dialog->LoadLabelList();
  }
  void EmptyLists() override {
    if (m_dialog) m_dialog->EmptyLists();
  }
  // Gives a default WindowRect once the window is gone.
  WindowRect GetPosition() const override { return m_dialog ? m_dialog->PositionToSave() : WindowRect{}; }
};

}  // namespace

StatisticsDlgLook DesksetStatisticsLook() {
  // The profile name is read at each call, so a window shows the one current when it was made. The
  // report's result is dropped: a failed write does not reach the window.
  return StatisticsDlgLook{.caption = "Deskset Statistics",
                           .profileName = CProfileSettings::GetProfileName(),
                           .nameLabel = "Client Name:",
                           .icons = DesksetIcons(),
                           .changed = [](const CStatisticsLogic& logic) { (void)WriteStatisticsReport(logic); }};
}

CWxPanelDialogs::CWxPanelDialogs(wxWindow* parent, CClientConfigurationData& tables, CPanelSession& session,
                                 CProfileSettings& profile, ISelectorAssignmentPanel& panel)
    : m_parent(parent), m_tables(tables), m_session(session), m_profile(profile), m_panel(panel) {}

std::unique_ptr<IStatisticsDialog> CWxPanelDialogs::MakeStatisticsDialog() {
  auto* dialog = new CStatisticsDlg(IsPanelModel() ? kStatisticsTemplatePanel : kStatisticsTemplateDesktop, m_parent,
                                    DesksetStatisticsLook());
  m_statistics = dialog;
  return std::make_unique<CWxStatisticsHandle>(dialog);
}

std::unique_ptr<ISelectorAssignmentDialog> CWxPanelDialogs::MakeSelectorAssignmentDialog() {
  auto* dialog = new CSelectorAssignmentDlg(m_parent, m_tables, m_session, m_panel, m_profile, IsPanelModel());
  m_assignment = dialog;
  return std::make_unique<CAssignmentHandle>(dialog);
}

}  // namespace orun
