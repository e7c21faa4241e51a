#pragma once
// Portlink's network settings: a thin modal dialog over CSystemConfigLogic,
// opened by "Configure..." and when no server address is stored. The edits
// are taken when they lose the focus; what is still missing is said when the
// dialog goes.
//
// User-interface thread only.
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "portlink/CSystemConfigLogic.h"

class wxChoice;
class wxTextCtrl;

namespace orun {

class CSystemConfigDlg final : public wxDialog, private ISystemConfigView {
 public:
  // warn: replaces the warning box (tests); empty: a message box.
  using Warn = std::function<void(const std::string& text, const std::string& title)>;
  explicit CSystemConfigDlg(wxWindow* parent, Warn warn = {});
  ~CSystemConfigDlg() override;

 private:
  // Takes the text of the edit that has the focus; false when refused.
  bool TakeFocusedEdit();
  void SetLocalAddresses(const std::vector<std::string>& addresses, int selected) override;
  void SetServerFields(std::string_view address, std::string_view port) override;
  void ShowWarning(std::string_view text, std::string_view title) override;
  void FocusPort() override;

  Warn m_warn;
  CSystemConfigLogic m_logic;
  wxChoice* m_local = nullptr;
  wxTextCtrl* m_server = nullptr;
  wxTextCtrl* m_port = nullptr;
  bool m_ending = false;  // "Apply" has taken the edits: the window goes
};

}  // namespace orun
