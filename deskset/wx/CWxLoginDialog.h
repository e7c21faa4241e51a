#pragma once
// The login dialog's window: two edits, LOGIN, "Configure...", "Login
// Automatically" and the message line, centred; the touch layout adds a
// larger font, no caption and the on-screen keyboard below. Everything it
// decides is CLoginDialogLogic's (and COnScreenKeyboard's).
//
// Threads: the user-interface thread; the domain login's worker reports
// through CallAfter.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <memory>
#include <optional>

#include "deskset/CLoginDialogLogic.h"
#include "deskset/COnScreenKeyboard.h"
#include "client/wx/CWxDomainLogin.h"

class wxButton;
class wxCheckBox;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

namespace orun {

class CWxOnScreenKeys;
class CWxWindowPosition;

class CWxLoginDialog final : public wxDialog, private ILoginDialogView, private IOnScreenKeyboardView {
 public:
  // What the dialog works with, but the domain login, which it makes itself.
  struct Parts {
    ILoginDialogSession& session;
    CProfileSettings& profile;
    IConfigurationDialogRunner& configuration;
    IPowerControl& power;
  };
  // touchLayout: MaximizeWindow and TouchScreen are both set.
  CWxLoginDialog(const Parts& parts, bool fixedCredentials, bool touchLayout);
  ~CWxLoginDialog() override;

  // Opens the dialog (the logic's opening steps) and runs it modally.
  LoginDialogResult Run(bool& firstStart);
  // The panel computer's power key (33013): the shut-down question.
  void RequestShutDown() { PostShutDownRequest(); }

  // For tests and the program's signal handling.
  COnScreenKeyboard* Keyboard() { return m_keyboard ? &*m_keyboard : nullptr; }
  wxTextCtrl& NameEdit() { return *m_name; }
  bool IsKeyboardShown() const;
  wxWindow* KeyButton(int keyId);
  wxString MessageText() const;

 private:
  void BuildControls();
  void BuildKeyboard(wxSizer& sizer);
  void OnClose(wxCloseEvent& event);
  void OnMove(wxMoveEvent& event);

  // ILoginDialogView
  void SetMessage(std::string_view text) override;
  void SetEdits(std::string_view name, std::string_view password) override;
  std::string NameText() override;
  std::string PasswordText() override;
  void EnableEdits(bool enabled) override;
  void EnableLoginButton(bool enabled) override;
  void FocusNameEdit() override;
  void SetAutomaticLoginCheck(bool checked) override;
  void SetTopmost(bool topmost) override;
  void EndDialog(LoginDialogResult result) override;
  void PostShutDownRequest() override;
  bool AskShutDown() override;

  // IOnScreenKeyboardView
  void ShowKeyboard(bool shown) override;
  void SetKeyLabel(int keyId, std::string_view label) override;
  void FocusEdit(int editId) override;
  void TypeInto(int editId, std::string_view text) override;
  void EraseIn(int editId) override;
  void CancelDialog() override;

  CWxDomainLogin m_domainLogin;  // joined before the dialog's event handling goes
  LoginDialogServices m_services;
  bool m_touchLayout;
  CLoginDialogLogic m_logic;
  std::optional<COnScreenKeyboard> m_keyboard;
  std::unique_ptr<CWxWindowPosition> m_position;
  wxTimer m_timer;
  LoginDialogResult m_result = LoginDialogResult::Cancelled;
  bool m_ending = false;

  wxTextCtrl* m_name = nullptr;
  wxTextCtrl* m_password = nullptr;
  wxButton* m_login = nullptr;
  wxButton* m_configure = nullptr;
  wxCheckBox* m_automatic = nullptr;
  wxStaticText* m_message = nullptr;
  wxStaticBox* m_keyboardBox = nullptr;
  CWxOnScreenKeys* m_keys = nullptr;
};

}  // namespace orun
