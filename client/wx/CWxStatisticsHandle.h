#pragma once
// The statistics window as a session holds it (IStatisticsDialog): the
// session's handle destroys the window when it lets it go.
//
// User-interface thread only.
#include "client/IPanelDialogs.h"
#include "client/wx/CStatisticsDlg.h"
#include "client/wx/CWxWindowHandle.h"

namespace orun {

class CWxStatisticsHandle final : public IStatisticsDialog, private CWxWindowHandle<CStatisticsDlg> {
 public:
  using CWxWindowHandle::CWxWindowHandle;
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

}  // namespace orun
