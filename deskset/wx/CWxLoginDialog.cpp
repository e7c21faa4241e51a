/*
 * Builds the login window and acts as the view for the login logic and, on the touch layout, for
 * the on-screen keyboard. Button clicks, timer ticks and system events go to the login logic,
 * which calls back to show text, enable controls or end the dialog. Touched keys go to the
 * keyboard object, which types into an edit through the view methods. Run restores the place,
 * opens the logic and blocks in the modal loop; the ending flag and the result link it to
 * EndDialog, which may be called before that loop starts.
 */
#include "deskset/wx/CWxLoginDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/wx/CWxWindowPosition.h"
#include "client/wx/WindowFunctions.h"
#include "deskset/DesksetCommandLine.h"
#include "deskset/wx/DesksetIcons.h"

namespace orun {
namespace {

constexpr int kLoginButtonId = 1;
constexpr int kConfigureButtonId = 1045;
constexpr int kAutomaticLoginId = 1046;
constexpr int kMessageLineId = 1048;
constexpr int kTouchFontPoints = 18;

// The keyboard's rows by key id: digits, top letters, home row, bottom row,
// then Shift, Space, Backspace and the right Shift.
constexpr int kKeyRows[][2] = {{2001, 2013}, {2014, 2026}, {2027, 2037}, {2038, 2047}};
// Together with the 13 + 13 + 11 + 10 = 47 keys above, these four give 51 consecutive ids, 2001 to
// 2051. ShowKeyboard calls through each entry of m_keys, so an id dropped from the tables would
// leave an entry without a button.
constexpr int kLastRowKeys[] = {2048, 2050, 2051, 2049};

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }
std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

// Button captions treat '&' as a mnemonic mark; a lone one is written twice.
wxString ButtonLabel(std::string_view text) {
  wxString label = FromUtf8(text);
  label.Replace("&", "&&");
  return label;
}

// The touch style leaves out the caption and close box that wxDEFAULT_DIALOG_STYLE brings.
long DialogStyle(bool touchLayout) {
  return touchLayout ? (wxRESIZE_BORDER | wxSTAY_ON_TOP) : (wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
}

}  // namespace

// Members are initialised in declaration order, and m_services refers to m_domainLogin and is
// itself handed to m_logic, so that order has to be kept in the class.
CWxLoginDialog::CWxLoginDialog(const Parts& parts, bool fixedCredentials, bool touchLayout)
    : wxDialog(nullptr, wxID_ANY, "Login", wxDefaultPosition, wxDefaultSize, DialogStyle(touchLayout)),
      m_domainLogin(*this),
      m_services{parts.session, parts.profile, parts.configuration, m_domainLogin, parts.power},
      m_touchLayout(touchLayout),
      m_logic(*this, m_services, fixedCredentials),
      m_timer(this) {
  // Must precede BuildControls, which tests m_keyboard to decide whether to bind the focus
  // handlers and attach the keyboard.
  if (touchLayout) m_keyboard.emplace(static_cast<IOnScreenKeyboardView&>(*this));
  SetWindowTitle(*this);
  SetIcons(DesksetIcons());
  BuildControls();
  m_position = std::make_unique<CWxWindowPosition>(*this, "Login", false);
  Bind(wxEVT_CLOSE_WINDOW, &CWxLoginDialog::OnClose, this);
  Bind(wxEVT_MOVE, &CWxLoginDialog::OnMove, this);
  Bind(wxEVT_QUERY_END_SESSION, [this](wxCloseEvent& event) {
    // A refusal by the logic vetoes the end of the desktop session.
    if (!m_logic.OnQueryEndSession()) event.Veto();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_logic.Tick(); });
}

CWxLoginDialog::~CWxLoginDialog() { m_timer.Stop(); }

void CWxLoginDialog::BuildControls() {
  if (m_touchLayout) {
    wxFont font = GetFont();
    font.SetPointSize(kTouchFontPoints);
    // Set before the controls are created, so that they inherit the larger font.
    SetFont(font);
  }
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
  grid->Add(new wxStaticText(this, 1066, "Login Name:"), 0, wxALIGN_CENTER_VERTICAL);
  m_name = new wxTextCtrl(this, CLoginDialogLogic::kNameEditId, "", wxDefaultPosition, wxSize(220, -1));
  m_name->SetMaxLength(kMaxLoginNameChars);
  grid->Add(m_name, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, 1067, "Login Password:"), 0, wxALIGN_CENTER_VERTICAL);
  m_password = new wxTextCtrl(this, CLoginDialogLogic::kPasswordEditId, "", wxDefaultPosition, wxSize(220, -1),
                              wxTE_PASSWORD);
  m_password->SetMaxLength(kMaxLoginPasswordChars);
  grid->Add(m_password, 1, wxEXPAND);

  m_login = new wxButton(this, kLoginButtonId, "LOGIN");
  m_login->SetDefault();
  m_configure = new wxButton(this, kConfigureButtonId, "Configure...");
  m_automatic = new wxCheckBox(this, kAutomaticLoginId, "Login Automatically");
  // The fixed width without auto-resize keeps a long or an empty message from changing the size of
  // the line.
  m_message = new wxStaticText(this, kMessageLineId, "", wxDefaultPosition, wxSize(360, -1),
                               wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(m_login, 0, wxRIGHT, 8);
  buttons->Add(m_configure);

  // Everything stays centred at the top (the keyboard at the bottom) when the dialog is resized.
  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 12);
  content->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 12);
  content->Add(m_automatic, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 8);
  content->Add(m_message, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  if (m_touchLayout) {
    content->AddStretchSpacer();
    BuildKeyboard(*content);
  }
  SetSizerAndFit(content);

  m_login->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnLoginButton(); });
  m_configure->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnConfigureButton(); });
  m_automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_logic.OnAutomaticLoginClicked(e.IsChecked()); });
  if (!m_keyboard) return;
  for (wxTextCtrl* edit : {m_name, m_password}) {
    edit->Bind(wxEVT_SET_FOCUS, [this, edit](wxFocusEvent& e) {
      m_keyboard->OnEditFocused(edit->GetId());
      // Skip lets the toolkit's own focus handling run as well, which an edit needs for its caret.
      e.Skip();
    });
  }
  // The list's type is spelled out because buttons and a check box have different pointer types,
  // from which a plain braced list cannot be deduced.
  for (wxWindow* other : std::initializer_list<wxWindow*>{m_login, m_configure, m_automatic}) {
    other->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      m_keyboard->OnOtherFocused();
      e.Skip();
    });
  }
  m_keyboard->Attach();
  ShowKeyboard(false);
}

void CWxLoginDialog::BuildKeyboard(wxSizer& sizer) {
  m_keyboardBox = new wxStaticBox(this, COnScreenKeyboard::kGroupId, "Keyboard");
  auto* box = new wxStaticBoxSizer(m_keyboardBox, wxVERTICAL);
  auto addKey = [&](wxSizer& row, int id) {
    // Ids from 2048 up, the last row, are 120 wide; 2047 and below get 56.
    auto* key = new wxButton(m_keyboardBox, id, "", wxDefaultPosition, wxSize(id >= 2048 ? 120 : 56, 48));
    key->SetCanFocus(false);  // a touch leaves the focus in the edit typed into
    key->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { m_keyboard->Press(id); });
    // KeyButton finds a key by the same subtraction, so the two must change together.
    m_keys[static_cast<std::size_t>(id - COnScreenKeyboard::kFirstKeyId)] = key;
    row.Add(key, 0, wxALL, 2);
  };
  for (const auto& range : kKeyRows) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int id = range[0]; id <= range[1]; ++id) addKey(*row, id);
    box->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
  }
  auto* last = new wxBoxSizer(wxHORIZONTAL);
  for (const int id : kLastRowKeys) addKey(*last, id);
  box->Add(last, 0, wxALIGN_CENTER_HORIZONTAL);
  sizer.Add(box, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 8);
}

LoginDialogResult CWxLoginDialog::Run(bool& firstStart) {
  CProfileSettings& profile = m_services.profile;
  m_position->Restore(profile);
  if (profile.GetMaximizeWindow()) {
    // Panels may run without a window manager, which alone maximises.
    const int display = wxDisplay::GetFromWindow(this);
    SetSize(wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea());
    MaximizeWithoutSystemMenu(*this);
  }
  m_logic.Open(firstStart);
  // Open may already have called EndDialog. No modal loop was running then, so only m_ending
  // records it; entering ShowModal now would block, as later EndDialog calls return early.
  if (!m_ending) {
    m_timer.Start(static_cast<int>(CLoginDialogLogic::kTickMs));
    ShowModal();
  }
  m_timer.Stop();
  // The place is saved whatever the result, a cancelled login included.
  m_position->Save(profile);
  return m_result;
}

wxWindow* CWxLoginDialog::KeyButton(int keyId) {
  const int index = keyId - COnScreenKeyboard::kFirstKeyId;
  if (index < 0 || index >= COnScreenKeyboard::kKeyCount) return nullptr;
  return m_keys[static_cast<std::size_t>(index)];
}

wxString CWxLoginDialog::MessageText() const { return m_message->GetLabel(); }

bool CWxLoginDialog::IsKeyboardShown() const { return m_keyboardBox && m_keyboardBox->IsShown(); }

void CWxLoginDialog::OnClose(wxCloseEvent&) { EndDialog(LoginDialogResult::Cancelled); }

// When the logic forbids the move, the dialog is maximised again. The IsMaximized test keeps the
// move events that this causes from asking for it over and over.
void CWxLoginDialog::OnMove(wxMoveEvent& event) {
  // A maximised panel's dialog stays where it is.
  if (!m_logic.MayMove(IsShown()) && !IsMaximized()) Maximize(true);
  event.Skip();
}

void CWxLoginDialog::SetMessage(std::string_view text) {
  m_message->SetLabel(FromUtf8(text));
  Layout();
}

void CWxLoginDialog::SetEdits(std::string_view name, std::string_view password) {
  // ChangeValue, unlike SetValue, sends no text event, so a fill by the logic does not look like
  // typing.
  m_name->ChangeValue(FromUtf8(name));
  m_password->ChangeValue(FromUtf8(password));
}

std::string CWxLoginDialog::NameText() { return ToUtf8(m_name->GetValue()); }
std::string CWxLoginDialog::PasswordText() { return ToUtf8(m_password->GetValue()); }

void CWxLoginDialog::EnableEdits(bool enabled) {
  m_name->Enable(enabled);
  m_password->Enable(enabled);
}

void CWxLoginDialog::EnableLoginButton(bool enabled) { m_login->Enable(enabled); }
void CWxLoginDialog::FocusNameEdit() { m_name->SetFocus(); }
void CWxLoginDialog::SetAutomaticLoginCheck(bool checked) { m_automatic->SetValue(checked); }

void CWxLoginDialog::SetTopmost(bool topmost) {
  const long style = GetWindowStyleFlag();
  SetWindowStyleFlag(topmost ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP));
}

// The first result wins: if LoggedIn is followed by a close event, the second call returns at once
// and Run still reports LoggedIn. The IsModal test covers an end that comes before the modal loop.
void CWxLoginDialog::EndDialog(LoginDialogResult result) {
  if (m_ending) return;
  m_ending = true;
  m_result = result;
  m_timer.Stop();
  if (IsModal()) EndModal(result == LoginDialogResult::LoggedIn ? wxID_OK : wxID_CANCEL);
}

void CWxLoginDialog::PostShutDownRequest() {
  // Queued rather than called directly, so the logic handles the request from the event loop after
  // the caller has returned.
  CallAfter([this] { m_logic.OnShutDownRequest(); });
}

bool CWxLoginDialog::AskShutDown() {
  return wxMessageBox("Are you sure you wish to shutdown the Orun Deskset?", "Orun Deskset Shutdown",
                      wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

void CWxLoginDialog::ShowKeyboard(bool shown) {
  // The desktop layout has no keyboard box, and the request is ignored.
  if (!m_keyboardBox) return;
  Freeze();
  m_keyboardBox->Show(shown);
  for (wxButton* key : m_keys) key->Show(shown);
  // A maximised dialog keeps its size and just rearranges its contents; otherwise the window is
  // fitted to them with or without the keyboard.
  if (IsMaximized()) {
    Layout();
  } else {
    Fit();
  }
  Thaw();
  Refresh();
  Update();
}

void CWxLoginDialog::SetKeyLabel(int keyId, std::string_view label) {
  if (wxWindow* key = KeyButton(keyId)) key->SetLabel(ButtonLabel(label));
}

void CWxLoginDialog::FocusEdit(int editId) {
  auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(editId));
  // An id that names no text edit is ignored, and an edit that already has the focus is left
  // alone.
  if (!edit || FindFocus() == edit) return;
  // The toolkit selects an edit's whole text when it takes the focus; the
  // operator's caret stays where it was.
  long from = 0, to = 0;
  edit->GetSelection(&from, &to);
  edit->SetFocus();
  edit->SetSelection(from, to);
}

void CWxLoginDialog::TypeInto(int editId, std::string_view text) {
  auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(editId));
  // Typing into a disabled edit is dropped, so the keys cannot alter the name or password while
  // EnableEdits has them locked.
  if (edit && edit->IsEnabled()) edit->WriteText(FromUtf8(text));
}

void CWxLoginDialog::EraseIn(int editId) {
  auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(editId));
  if (!edit || !edit->IsEnabled()) return;
  long from = 0, to = 0;
  edit->GetSelection(&from, &to);
  // An empty selection is stretched one character to the left, as Backspace does: with the caret
  // at 3 in "abcd", from becomes 2 and Remove(2, 3) deletes the "c". A selection from 1 to 3 is
  // removed as it is, and a caret at 0 leaves both ends equal, so nothing is removed.
  if (from == to && from > 0) --from;
  if (from != to) edit->Remove(from, to);
}

void CWxLoginDialog::CancelDialog() { EndDialog(LoginDialogResult::Cancelled); }

}  // namespace orun
