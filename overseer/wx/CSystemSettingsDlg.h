#pragma once
// The system settings window: the controls of the layout its logic chose,
// the colour chooser and sample, the gain text and timer 10005. Everything
// it decides is CSystemSettingsDlgLogic's.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>

#include "overseer/CSystemSettingsDlgLogic.h"

class wxCheckBox;
class wxChoice;
class wxPanel;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

namespace orun {

class CSystemSettingsDlg final : public wxDialog, private ISettingsDlgView {
 public:
  CSystemSettingsDlg(wxWindow* parent, CConsoleStore& store, IConsoleRequests& session, CConsoleSettings& settings,
                     TrunkingKind layout, bool debugMode);
  ~CSystemSettingsDlg() override;

  // Runs modally: true for OK.
  bool Run();

 private:
  void ShowMessage(std::string_view text, std::string_view caption) override;
  bool Confirm(std::string_view text, std::string_view caption) override;
  void FocusControl(int id) override;

  wxSizer* Group(const char* title);
  // A label and one or two edits on a row of a group.
  void Row(wxSizer& group, const char* label, int id, int secondId = 0);
  void Check(wxSizer& sizer, int id, const char* label);
  wxSizer* LayoutLeft();
  wxSizer* LayoutRight();
  void ShowForm();
  void ReadForm();
  void ChooseColour(bool text);
  void PaintSample();
  void OnOk();

  CSystemSettingsDlgLogic m_logic;
  std::map<int, wxTextCtrl*> m_edits;
  std::map<int, wxCheckBox*> m_checks;
  wxChoice* m_mixRate = nullptr;
  wxChoice* m_failback = nullptr;
  wxSlider* m_gain = nullptr;
  wxStaticText* m_gainText = nullptr;
  wxPanel* m_sample = nullptr;
  wxTimer m_timer;
};

}  // namespace orun
