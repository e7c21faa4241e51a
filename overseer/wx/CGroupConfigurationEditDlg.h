#pragma once
// The group edit dialog: the window of CGroupConfigurationEditLogic, with
// the toolkit's full colour chooser and the "Sample" box for an existing
// party line's selector colours.
//
// Threads: the user-interface thread.
#include <map>

#include "overseer/CGroupConfigurationEditLogic.h"
#include "overseer/wx/CWxConsoleDialog.h"

class wxCheckBox;
class wxChoice;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

namespace orun {

class CGroupConfigurationEditDlg final : public CWxConsoleDialog {
 public:
  CGroupConfigurationEditDlg(wxWindow* parent, CConsoleStore& store, IConsoleDialogSession& session,
                             CConsoleSettings& settings, int label);

  // The label saved by OK (a new group's id).
  int Label() const { return m_logic.Label(); }

 private:
  GroupEditFields Fields() const;
  void OnOk();
  void ChooseColour(std::uint32_t& colour);
  void PaintSample();

  CGroupConfigurationEditLogic m_logic;
  wxChoice* m_kind = nullptr;
  wxTextCtrl *m_description = nullptr, *m_selectorName = nullptr, *m_externalLong = nullptr,
             *m_externalShort = nullptr;
  wxCheckBox* m_latch = nullptr;
  wxCheckBox* m_restrictions[4] = {};
  wxPanel* m_sample = nullptr;
  std::uint32_t m_textColour = 0, m_backgroundColour = 0;
};

}  // namespace orun
