/*
 * Builds the statistics window and keeps its read-only fields in step with the logic object. Each
 * field is created with its control identifier as window id and recorded in one array; that id
 * later selects the text to show in it. New counters or a new name go into the logic first, then
 * all fields are compared with its texts, and finally the optional callback is told. Closing the
 * window only hides it, so the fields and figures survive.
 */
#include "client/wx/CStatisticsDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/wx/WindowFunctions.h"

namespace orun {
namespace {

namespace Id = StatisticsControlId;

constexpr double kPanelFontScale = 1.4;
constexpr int kGap = 6;
constexpr int kFieldChars = 10;

}  // namespace

// Only the callback is moved out of look; its other members are still read in the body.
CStatisticsDlg::CStatisticsDlg(int templateId, wxWindow* parent, StatisticsDlgLook look)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(look.caption)), m_changed(std::move(look.changed)) {
  const bool panel = templateId == kStatisticsTemplatePanel;
  SetWindowTitle(*this, look.profileName);
  SetIcons(look.icons);
  // Must come before the controls are created: they take over the dialog's font at creation, and
  // AddField measures its width with it.
  if (panel) SetFont(GetFont().Scaled(static_cast<float>(kPanelFontScale)));
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* system = new wxStaticBoxSizer(wxHORIZONTAL, this, "System");
  system->Add(new wxStaticText(system->GetStaticBox(), wxID_ANY, wxString::FromUTF8(look.nameLabel)), 0, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
  system->Add(AddField(system->GetStaticBox(), Id::kClientName), 1, wxEXPAND | wxALL, kGap);
  top->Add(system, 0, wxEXPAND | wxALL, kGap);

  AddGroup(*top, "Send Audio", {Id::kSendBeforeResampling, Id::kSendAfterResampling, Id::kSendAfterEncoding},
           {"Before resampling:", "(Kbps) ... After resampling:",
            panel ? "(Kbps) ... After encoding:" : "(Kbps) ....   After encoding:"},
           true);
  AddGroup(*top, "Receive Audio", {Id::kReceiveBeforeDecoding, Id::kReceiveAfterDecoding, Id::kReceiveAfterResampling},
           {"Before decoding:", "(Kbps) ...   After decoding:",
            panel ? "(Kbps) ... After resampling:" : "(Kbps) ....  After resampling:"},
           true);
  AddGroup(*top, "Send Audio Packet Loss (%)", {Id::kSendLossSecond, Id::kSendLossMinute, Id::kSendLossLogin},
           {"Last second:", "Last minute:", "Since login:"}, false);
  AddGroup(*top, "Receive Audio Packet Loss (%)",
           {Id::kReceiveLossSecond, Id::kReceiveLossMinute, Id::kReceiveLossLogin},
           {"Last second:", "Last minute:", "Since login:"}, false);

  auto* close = new wxButton(this, wxID_OK, "Close");
  close->SetDefault();
  // The event is not skipped, so wxDialog's own handling of the OK button does not run as well.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
  top->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  SetSizerAndFit(top);
  // The hook sees keys before the focused field does. Keys other than Escape must be skipped, or
  // they would never reach the controls.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      Hide();
    } else {
      event.Skip();
    }
  });
  // Replaces the default close handling, so the close box hides the window like the button and
  // Escape do.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  if (panel) {
    // Comes after the fit above, which would otherwise set the size back to that of the contents.
    MaximizeWithoutSystemMenu(*this);
  } else {
    CentreOnParent();
  }
}

void CStatisticsDlg::SetClientName(const std::string& text) {
  m_logic.SetClientName(text);
  ShowTexts();
}

void CStatisticsDlg::ShowFigures(const PanelStatistics& statistics) {
  m_logic.Refresh(statistics);
  ShowTexts();
}

// Searches only the fields recorded so far, so an unknown identifier ends in nullptr.
wxTextCtrl* CStatisticsDlg::Field(int controlId) const {
  for (std::size_t i = 0; i < m_fieldCount; ++i)
    if (m_fields[i]->GetId() == controlId) return m_fields[i];
  return nullptr;
}

void CStatisticsDlg::AddGroup(wxSizer& top, const char* title, const std::array<int, 3>& fields,
                              const std::array<const char*, 3>& labels, bool rates) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, title);
  // The grid fills from left to right, so each row must add exactly as many cells as there are
  // columns: label, field and, for rates, the unit. A missing cell would shift all later rows.
  auto* grid = new wxFlexGridSizer(rates ? 3 : 2, kGap, kGap);
  grid->AddGrowableCol(1);
  wxWindow* box = group->GetStaticBox();
  for (std::size_t row = 0; row < fields.size(); ++row) {
    grid->Add(new wxStaticText(box, wxID_ANY, labels[row]), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    grid->Add(AddField(box, fields[row]), 1, wxEXPAND);
    if (rates) grid->Add(new wxStaticText(box, wxID_ANY, "(Kbps)"), 0, wxALIGN_CENTER_VERTICAL);
  }
  group->Add(grid, 1, wxEXPAND | wxALL, kGap);
  top.Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
}

wxTextCtrl* CStatisticsDlg::AddField(wxWindow* parent, int controlId) {
  // Figures are right-aligned, the name is not.
  const long align = controlId == Id::kClientName ? 0 : wxTE_RIGHT;
  auto* field = new wxTextCtrl(parent, controlId, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY | align);
  // Wide enough for ten zeros in the field's own font, so the width follows the larger panel font.
  field->SetInitialSize(field->GetSizeFromTextSize(field->GetTextExtent(wxString('0', kFieldChars))));
  // The index is not checked: the constructor adds 1 + 4 x 3 = 13 fields, and the array must have
  // room for each. A new field needs kFieldCount to keep up.
  m_fields[m_fieldCount++] = field;
  return field;
}

void CStatisticsDlg::ShowTexts() {
  for (std::size_t i = 0; i < m_fieldCount; ++i) {
    const wxString text = wxString::FromUTF8(m_logic.Text(m_fields[i]->GetId()));
    // Rewriting an equal text could flicker and lose the user's selection. ChangeValue, unlike
    // SetValue, sends no text event.
    if (m_fields[i]->GetValue() != text) m_fields[i]->ChangeValue(text);
  }
  // Runs after each pass, even if no field's text differed; an empty callback is allowed.
  if (m_changed) m_changed(m_logic);
}

}  // namespace orun
