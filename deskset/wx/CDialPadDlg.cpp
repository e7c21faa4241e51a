#include "deskset/wx/CDialPadDlg.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "client/wx/WindowFunctions.h"

namespace orun {
namespace {

constexpr int kFontPoints = 8;
constexpr int kTouchFontPoints = 24;
constexpr int kKeyGapPixels = 4;

long DialogStyle(bool touchLayout) {
  return touchLayout ? (wxBORDER_SIMPLE | wxRESIZE_BORDER) : wxDEFAULT_DIALOG_STYLE;
}

}  // namespace

CDialPadDlg::CDialPadDlg(wxWindow* parent, std::string& dialText, const DialPadPlacement& placement)
    : wxDialog(parent, wxID_ANY, "Dial Pad", wxDefaultPosition, wxDefaultSize,
               DialogStyle(placement.templateId == kTouchDialPadTemplate)),
      m_touchLayout(placement.templateId == kTouchDialPadTemplate),
      m_logic(dialText, *this, m_touchLayout) {
  BuildControls();
  Place(placement);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    m_logic.OnClose();
    event.Skip();  // the toolkit's own close: a modeless dialog hides
  });
  // The pad has no Cancel button, so the toolkit's dialog ignores Escape:
  // it closes the pad as the close box does (the touch layout has none).
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      Close();
      return;
    }
    event.Skip();
  });
}

CDialPadDlg::~CDialPadDlg() {
  // The edit goes after the logic: a focus change while it is destroyed must not reach the logic.
  m_edit->Unbind(wxEVT_KILL_FOCUS, &CDialPadDlg::OnEditKillFocus, this);
}

void CDialPadDlg::OnEditKillFocus(wxFocusEvent& event) {
  m_logic.OnEditFocusLost(std::string(m_edit->GetValue().utf8_str()));
  event.Skip();
}

void CDialPadDlg::BuildControls() {
  wxFont font = GetFont();
  font.SetPointSize(m_touchLayout ? kTouchFontPoints : kFontPoints);
  SetFont(font);

  m_edit = new wxTextCtrl(this, CDialPadLogic::kEditId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  m_edit->SetMaxLength(CDialPadLogic::kMaxDigits);
  m_edit->Bind(wxEVT_KILL_FOCUS, &CDialPadDlg::OnEditKillFocus, this);

  auto* keys = new wxGridSizer(4, 3, kKeyGapPixels, kKeyGapPixels);
  for (const CDialPadLogic::DigitKey& key : CDialPadLogic::kDigitKeys) {
    auto* button = new wxButton(this, key.id, wxString(key.character));
    button->Bind(wxEVT_BUTTON, [this, id = key.id](wxCommandEvent&) { m_logic.PressKey(id); });
    keys->Add(button, 1, wxEXPAND);
  }

  auto* dial = new wxButton(this, CDialPadLogic::kDialId, "Dial");
  dial->SetDefault();
  const auto onDial = [this](wxCommandEvent&) { m_logic.OnDial(std::string(m_edit->GetValue().utf8_str())); };
  dial->Bind(wxEVT_BUTTON, onDial);
  m_edit->Bind(wxEVT_TEXT_ENTER, onDial);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  if (m_touchLayout) {
    auto* backspace = new wxButton(this, CDialPadLogic::kBackspaceId, "<<");
    backspace->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.PressKey(CDialPadLogic::kBackspaceId); });
    bottom->Add(backspace, 1, wxEXPAND | wxRIGHT, kKeyGapPixels);
  }
  bottom->Add(dial, 1, wxEXPAND);

  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(m_edit, 0, wxEXPAND | wxALL, 8);
  // On a full screen the bottom row grows as one of the four key rows.
  content->Add(keys, 4, wxEXPAND | wxLEFT | wxRIGHT, 8);
  content->Add(bottom, m_touchLayout ? 1 : 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(content);
}

void CDialPadDlg::Place(const DialPadPlacement& placement) {
  if (!placement.maximized) {
    CentreOnParent();
    return;
  }
  if (placement.hasRect) {
    const WindowRect& r = placement.rect;
    SetSize(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  } else {
    // Maximised on the panel's display; panels may run without a window
    // manager, which alone would maximise.
    const int display = GetParent() ? wxDisplay::GetFromWindow(GetParent()) : wxNOT_FOUND;
    SetSize(wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea());
  }
  MaximizeWithoutSystemMenu(*this);
}

void CDialPadDlg::Open() {
  m_logic.Open();
  Show();
}

void CDialPadDlg::ShowText(std::string_view text) {
  m_edit->ChangeValue(wxString::FromUTF8(text.data(), text.size()));
  m_edit->SetInsertionPointEnd();
}

void CDialPadDlg::PostDial() {
  if (GetParent()) wxQueueEvent(GetParent(), new wxCommandEvent(wxEVT_MENU, CDialPadLogic::kDialCommand));
}

void CDialPadDlg::EndWithOk() {
  SetReturnCode(wxID_OK);
  Hide();
}

}  // namespace orun
