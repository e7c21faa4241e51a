#pragma once
// Deskset's statistics window: a thin modeless dialog over CStatisticsLogic.
// Template 607, or 627 on a panel model (larger font, maximised without
// system menu). "Close" and Escape hide it (the close box too); the session
// destroys it at its next refresh.
//
// User-interface thread only.
#include <array>
#include <string>

#include <wx/dialog.h>

#include "deskset/CStatisticsLogic.h"

class wxTextCtrl;

namespace orun {

class CStatisticsDlg final : public wxDialog {
 public:
  CStatisticsDlg(int templateId, wxWindow* parent);

  void SetClientName(const std::string& text);
  // One refresh's counters (the session's timer, once a second).
  void ShowFigures(const PanelStatistics& statistics);

  // The read-only value field of a StatisticsControlId; nullptr otherwise.
  wxTextCtrl* Field(int controlId) const;

 private:
  void AddGroup(wxSizer& top, const char* title, const std::array<int, 3>& fields,
                const std::array<const char*, 3>& labels, bool rates);
  wxTextCtrl* AddField(wxWindow* parent, int controlId);
  void ShowTexts();

  CStatisticsLogic m_logic;
  std::array<wxTextCtrl*, CStatisticsLogic::kFieldCount> m_fields{};
  std::size_t m_fieldCount = 0;
};

}  // namespace orun
