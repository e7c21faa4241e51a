#include "deskset/wx/CWxPanelDialogs.h"

#include "deskset/PanelModel.h"
#include "deskset/wx/CSelectorAssignmentDlg.h"
#include "deskset/wx/CStatisticsDlg.h"

namespace orun {
namespace {

// The session's handle of a window: destroys it (unless the toolkit did
// with its parent) when the session lets it go.
template <class TDialog>
class CWindowHandle {
 public:
  explicit CWindowHandle(TDialog* dialog) : m_dialog(dialog) {}
  ~CWindowHandle() {
    if (m_dialog) m_dialog->Destroy();
  }
  CWindowHandle(const CWindowHandle&) = delete;
  CWindowHandle& operator=(const CWindowHandle&) = delete;

 protected:
  wxWeakRef<TDialog> m_dialog;
};

class CStatisticsHandle final : public IStatisticsDialog, private CWindowHandle<CStatisticsDlg> {
 public:
  using CWindowHandle::CWindowHandle;
  void SetClientName(const std::string& text) override {
    if (m_dialog) m_dialog->SetClientName(text);
  }
  void Show() override {
    if (m_dialog) m_dialog->Show();
  }
  bool IsShown() const override { return m_dialog && m_dialog->IsShown(); }
  void Refresh(const PanelStatistics& statistics) override {
    if (m_dialog) m_dialog->ShowFigures(statistics);
  }
};

class CAssignmentHandle final : public ISelectorAssignmentDialog, private CWindowHandle<CSelectorAssignmentDlg> {
 public:
  using CWindowHandle::CWindowHandle;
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
  WindowRect GetPosition() const override { return m_dialog ? m_dialog->PositionToSave() : WindowRect{}; }
};

}  // namespace

CWxPanelDialogs::CWxPanelDialogs(wxWindow* parent, CClientConfigurationData& tables, CPanelSession& session,
                                 CProfileSettings& profile, ISelectorAssignmentPanel& panel)
    : m_parent(parent), m_tables(tables), m_session(session), m_profile(profile), m_panel(panel) {}

std::unique_ptr<IStatisticsDialog> CWxPanelDialogs::MakeStatisticsDialog() {
  auto* dialog = new CStatisticsDlg(IsPanelModel() ? kStatisticsTemplatePanel : kStatisticsTemplateDesktop, m_parent);
  m_statistics = dialog;
  return std::make_unique<CStatisticsHandle>(dialog);
}

std::unique_ptr<ISelectorAssignmentDialog> CWxPanelDialogs::MakeSelectorAssignmentDialog() {
  auto* dialog = new CSelectorAssignmentDlg(m_parent, m_tables, m_session, m_panel, m_profile, IsPanelModel());
  m_assignment = dialog;
  return std::make_unique<CAssignmentHandle>(dialog);
}

}  // namespace orun
