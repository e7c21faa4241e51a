#pragma once
// The client programs' statistics window: a thin modeless dialog over
// CStatisticsLogic, Deskset's and each Portlink device's. Template 607, or
// 627 on a panel model (larger font, maximised without system menu).
// "Close" and Escape hide it (the close box too); the session destroys it at
// its next refresh.
//
// User-interface thread only.
#include <array>
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/iconbndl.h>

#include "client/CStatisticsLogic.h"

class wxTextCtrl;

namespace orun {

// What differs between the programs' windows.
struct StatisticsDlgLook {
  std::string caption;  // before the title rule: "Deskset Statistics"
  std::string profileName;  // the caption's profile
  std::string nameLabel;  // "Client Name:" or "Device Name:"
  wxIconBundle icons;
  // After each change of the fields (Deskset's test report).
  std::function<void(const CStatisticsLogic&)> changed;
};

class CStatisticsDlg final : public wxDialog {
 public:
  CStatisticsDlg(int templateId, wxWindow* parent, StatisticsDlgLook look);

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
  std::function<void(const CStatisticsLogic&)> m_changed;
  std::array<wxTextCtrl*, CStatisticsLogic::kFieldCount> m_fields{};
  std::size_t m_fieldCount = 0;
};

}  // namespace orun
