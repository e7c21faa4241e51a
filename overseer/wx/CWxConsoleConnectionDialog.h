#pragma once
// "Overseer Configuration": the local address, the server's name and port
// and domain login. Everything it decides is CConsoleConnectionLogic's.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>

#include "overseer/CConsoleConnectionLogic.h"

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace orun {

class CWxConsoleConnectionDialog final : public wxDialog, private IConsoleConnectionView {
 public:
  CWxConsoleConnectionDialog(wxWindow* parent, CConsoleSettings& settings, bool serverGiven);
  ~CWxConsoleConnectionDialog() override;

 private:
  // Takes the text of the edit that has the focus; false when refused.
  bool TakeFocusedEdit();
  void SetLocalAddresses(const std::vector<std::string>& addresses, int selected) override;
  void DisableLocalAddresses() override;
  void SetServerFields(std::string_view address, std::string_view port, bool enabled) override;
  void SetDomainCheck(bool checked) override;
  void ShowError(std::string_view text, std::string_view caption) override;
  void ShowWarning(std::string_view text, std::string_view caption) override;
  void FocusPort() override;

  CConsoleConnectionLogic m_logic;
  wxChoice* m_local = nullptr;
  wxTextCtrl* m_server = nullptr;
  wxTextCtrl* m_port = nullptr;
  wxCheckBox* m_domain = nullptr;
  bool m_ending = false;  // "Apply" has taken the edits: the window goes
};

}  // namespace orun
