/*
 * Base window for the record dialogs: a derived class builds its controls in its constructor,
 * registers them by id and calls Finish last. From then on the view methods find a control in the
 * map and act by its actual type, while control events go to the derived class through Changed and
 * Button. The first show starts the link timer and then calls Open; EndDialog stops the timer and
 * ends or hides the window.
 */
#include "overseer/wx/CWxClientRecordDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/WxChoiceItems.h"
#include "client/wx/WxRefusedField.h"
#include "overseer/CClientRecordDialogLogic.h"
#include "overseer/CConsoleSettings.h"
#include "platform/wx/CWxClientAreas.h"

namespace orun {
namespace {

wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// Keeps the order of the items, so an index in the list box is also the index in the logic's
// vector.
wxArrayString WxItems(const std::vector<std::string>& items) {
  wxArrayString array;
  for (const std::string& item : items) array.Add(Wx(item));
  return array;
}

}  // namespace

// Only binds handlers. The four virtual functions are pure here and must not be called until the
// derived object is complete, which holds because they are reached through events.
CWxClientRecordDialog::CWxClientRecordDialog(wxWindow* parent, const char* caption)
    : wxDialog(parent, wxID_ANY,
               wxString::FromUTF8(WindowTitle(kProductShortName, caption, CConsoleSettings::GetProfileName()))),
      m_linkTimer(this, CClientRecordDialogLogic::kLinkTimer) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LinkTick(); }, CClientRecordDialogLogic::kLinkTimer);
  // The toolkit can send this event again when the dialog is shown again; m_opened lets only the
  // first one start the logic. Skip keeps the default handling, which fills controls from their
  // validators.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
    event.Skip();
    if (m_opened) return;
    m_opened = true;
    // After the window is up, so the logic may end it at once.
    CallAfter([this] {
      // Started before Open on purpose: if Open ends the dialog, EndDialog stops the timer. The
      // other way round it would go on ticking in a closed dialog.
      m_linkTimer.Start(CClientRecordDialogLogic::kLinkTimerMs);
      Open();
    });
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Button(kCancelButton); });
}

// The derived part is already destroyed here, so no further tick may call LinkTick.
CWxClientRecordDialog::~CWxClientRecordDialog() { m_linkTimer.Stop(); }

wxWindow* CWxClientRecordDialog::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

// Stores the control and binds the event its type calls for; a type without a branch is only
// stored. Registering an id twice replaces the map entry, but the earlier control keeps its
// handler.
wxWindow* CWxClientRecordDialog::Register(int id, wxWindow* control) {
  m_controls[id] = control;
  if (dynamic_cast<wxCheckBox*>(control)) {
    control->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent&) { Changed(id); });
  } else if (dynamic_cast<wxChoice*>(control)) {
    control->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent&) { Changed(id); });
  } else if (dynamic_cast<wxComboBox*>(control)) {
    control->Bind(wxEVT_COMBOBOX, [this, id](wxCommandEvent&) { Changed(id); });
  } else if (dynamic_cast<wxSlider*>(control)) {
    control->Bind(wxEVT_SLIDER, [this, id](wxCommandEvent&) { Changed(id); });
  } else if (dynamic_cast<wxTextCtrl*>(control)) {
    // Reports when the field is left rather than at each key, so a half-typed number is not taken
    // up. Skip is required, as the native control handles the focus loss itself.
    control->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& event) {
      event.Skip();
      Changed(id);
    });
  } else if (dynamic_cast<wxButton*>(control)) {
    control->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { Button(id); });
  }
  return control;
}

// The id is only a key in the map, not the window's id. An id of 0 makes a fixed caption that the
// view methods cannot reach.
wxStaticText* CWxClientRecordDialog::AddLabel(wxWindow* parent, int id, const char* text) {
  auto* label = new wxStaticText(parent, wxID_ANY, Wx(text));
  if (id != 0) m_controls[id] = label;
  return label;
}

// Starts hidden and takes no room until Show(id, true) reveals it and lays the window out again.
wxStaticText* CWxClientRecordDialog::AddMarker(wxWindow* parent, int id) {
  auto* marker = new wxStaticText(parent, wxID_ANY, "(DEFAULT)");
  marker->Hide();
  if (id != 0) m_controls[id] = marker;
  return marker;
}

wxStaticBoxSizer* CWxClientRecordDialog::AddGroup(wxSizer& to, const char* text) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, Wx(text));
  to.Add(group, 0, wxALL | wxEXPAND, 4);
  return group;
}

// The label is empty at first; the name arrives through SetText under kSelectedClient. Its parent
// is the group's static box, as it lies inside that box.
void CWxClientRecordDialog::AddSelectedClient(wxSizer& to) {
  wxStaticBoxSizer* group = AddGroup(to, "Selected Client");
  group->Add(AddLabel(group->GetStaticBox(), CClientRecordDialogLogic::kSelectedClient, ""), 0, wxALL | wxEXPAND, 4);
}

// Keeps the outer sizer in m_columns so that ArrangeColumns can turn it later. A second call would
// leave the first pair out of that arrangement.
std::array<wxBoxSizer*, 2> CWxClientRecordDialog::AddColumns(wxSizer& body) {
  m_columns = new wxBoxSizer(wxHORIZONTAL);
  const std::array<wxBoxSizer*, 2> column = {new wxBoxSizer(wxVERTICAL), new wxBoxSizer(wxVERTICAL)};
  for (wxBoxSizer* each : column) m_columns->Add(each, 1, wxEXPAND);
  body.Add(m_columns, 1, wxEXPAND);
  return column;
}

// Does nothing for a dialog without columns or before Finish has set the sizer, so filling lists
// while building is allowed.
void CWxClientRecordDialog::ArrangeColumns() {
  if (m_columns == nullptr || GetSizer() == nullptr) return;
  const wxSize room = CWxClientAreas::Room(*this);
  // Goes back to side by side first, so that the width measured next is that of this layout even
  // if an earlier call had stacked the columns.
  m_columns->SetOrientation(wxHORIZONTAL);
  if (GetSizer()->GetMinSize().x <= room.x) return;
  // Stacked only where that fits: a layout too big either way scrolls as it
  // is. The margin covers a frame the toolkit believes a pixel or two
  // smaller than the window manager's.
  constexpr int kMargin = 8;
  // With a room of 1000 by 700 and a layout 1200 wide, the columns are stacked. A stack 690 high
  // stays, as 690 + 8 is within 700; one 695 high gives 703 and is turned back.
  m_columns->SetOrientation(wxVERTICAL);
  if (GetSizer()->GetMinSize().y + kMargin > room.y) m_columns->SetOrientation(wxHORIZONTAL);
}

void CWxClientRecordDialog::Finish(wxSizer* body) {
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Button(kOkButton); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Button(kCancelButton); });
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok, 0, wxRIGHT, 8);
  buttons->Add(cancel, 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(body, 1, wxALL | wxEXPAND, 4);
  top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
  SetSizer(top);
  // Needs the sizer set above, because it measures the whole layout with the buttons. It must
  // precede SetSizeHints, which fixes the minimum size and fits the window to the chosen
  // arrangement.
  ArrangeColumns();
  top->SetSizeHints(this);
}

// ChangeValue sends no text event, so the logic's own writes do not return to it as changes. Any
// other control, such as a label or marker, gets the text as its label.
void CWxClientRecordDialog::SetText(int id, std::string_view text) {
  wxWindow* control = Control(id);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) edit->ChangeValue(Wx(text));
  else if (auto* combo = dynamic_cast<wxComboBox*>(control)) combo->ChangeValue(Wx(text));
  else if (control != nullptr) control->SetLabel(Wx(text));
}

std::string CWxClientRecordDialog::GetText(int id) const {
  wxWindow* control = Control(id);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) return edit->GetValue().utf8_string();
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) return combo->GetValue().utf8_string();
  return control != nullptr ? control->GetLabel().utf8_string() : std::string();
}

// The meaning of the value follows the control: a check box is on for any nonzero value, a list
// takes an index with negatives for no selection, and a slider takes its position.
void CWxClientRecordDialog::SetValue(int id, int value) {
  wxWindow* control = Control(id);
  if (auto* check = dynamic_cast<wxCheckBox*>(control)) check->SetValue(value != 0);
  else if (auto* combo = dynamic_cast<wxComboBox*>(control)) combo->SetSelection(value < 0 ? wxNOT_FOUND : value);
  else if (auto* choice = dynamic_cast<wxChoice*>(control)) choice->SetSelection(value < 0 ? wxNOT_FOUND : value);
  else if (auto* slider = dynamic_cast<wxSlider*>(control)) slider->SetValue(value);
}

// An unknown id gives 0, the same as an unchecked box or the first item; a list without a
// selection gives -1.
int CWxClientRecordDialog::GetValue(int id) const {
  wxWindow* control = Control(id);
  if (auto* check = dynamic_cast<wxCheckBox*>(control)) return check->GetValue() ? 1 : 0;
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) return combo->GetSelection();
  if (auto* choice = dynamic_cast<wxChoice*>(control)) return choice->GetSelection();
  if (auto* slider = dynamic_cast<wxSlider*>(control)) return slider->GetValue();
  return 0;
}

void CWxClientRecordDialog::SetItems(int id, const std::vector<std::string>& items) {
  wxWindow* control = Control(id);
  // The combo box is tested before the choice because wxComboBox derives from wxChoice in the
  // Windows and GTK ports, and would otherwise take the wrong branch.
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
    combo->Set(WxItems(items));
    combo->ChangeValue(wxEmptyString);
  } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    choice->Set(WxItems(items));
    // Longer items can widen a column until the two no longer fit side by side, so the arrangement
    // is chosen again.
    if (WidenToItems(*choice)) {
      ArrangeColumns();
      // Before the show the window is fitted to its layout anyway.
      if (IsShown()) {
        Layout();
        CWxClientAreas::FitLayout(*this);
      }
    }
  }
}

void CWxClientRecordDialog::SetRange(int id, int maximum) {
  if (auto* slider = dynamic_cast<wxSlider*>(Control(id))) slider->SetRange(0, maximum);
}

void CWxClientRecordDialog::Enable(int id, bool enabled) {
  if (wxWindow* control = Control(id)) control->Enable(enabled);
}

void CWxClientRecordDialog::Show(int id, bool shown) {
  wxWindow* control = Control(id);
  // Skips the layout when nothing changes. IsShown is the control's own flag, so this also works
  // before the dialog itself is visible.
  if (control == nullptr || control->IsShown() == shown) return;
  control->Show(shown);
  Layout();
}

void CWxClientRecordDialog::ShowError(std::string_view text) {
  wxMessageBox(Wx(text), kOverseerMessageTitle, wxOK | wxICON_ERROR, this);
}

void CWxClientRecordDialog::FocusControl(int id) { FocusRefusedField(Control(id)); }

// Cancelling gives nullopt, which differs from an empty path; the chosen path is returned as
// UTF-8.
std::optional<std::string> CWxClientRecordDialog::PickSoundFile() {
  wxFileDialog dialog(this, "Open", wxEmptyString, wxEmptyString, "Sound Files (*.WAV)|*.WAV;*.wav",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath().utf8_string();
}

// The timer stops first, so no link tick follows the end. A window shown without ShowModal cannot
// use EndModal: it stores the code for GetReturnCode and hides, and its owner still has to delete
// it.
void CWxClientRecordDialog::EndDialog(bool ok) {
  m_linkTimer.Stop();
  const int code = ok ? wxID_OK : wxID_CANCEL;
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

}  // namespace orun
