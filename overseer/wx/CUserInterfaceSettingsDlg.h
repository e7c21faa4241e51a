#pragma once
// The user interface settings window: colour rows with their painted boxes,
// the scheme list, the three graphics with "...", the spacings. Everything
// it decides is CUserInterfaceSettingsDlgLogic's.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>

#include <array>
#include <map>

#include "overseer/CUserInterfaceSettingsDlgLogic.h"

class wxButton;
class wxChoice;
class wxComboBox;
class wxPanel;
class wxSizer;
class wxTextCtrl;

namespace orun {

class CUserInterfaceSettingsDlg final : public wxDialog, private ISettingsDlgView {
 public:
  CUserInterfaceSettingsDlg(wxWindow* parent, CConsoleStore& store, IConsoleRequests& session);

  // Runs modally: true for OK.
  bool Run();

 private:
  using Logic = CUserInterfaceSettingsDlgLogic;
  struct ColourBox {
    wxPanel* panel;
    int background;
    int text;  // -1: no word
    const char* word;
  };

  void ShowMessage(std::string_view text, std::string_view caption) override;
  bool Confirm(std::string_view text, std::string_view caption) override;
  void FocusControl(int id) override;

  wxSizer* ColourRows();
  wxSizer* GraphicRows();
  wxButton* ColourButton(wxSizer& row, int id, const char* label, int colour);
  void AddBox(wxSizer& row, int id, int background, int text, const char* word);
  void PaintBox(const ColourBox& box);
  void ShowState();
  void ShowGraphics();
  void ChooseFile(int graphic);

  Logic m_logic;
  std::vector<ColourBox> m_boxes;
  std::map<int, wxButton*> m_transparent;  // by colour
  std::array<wxButton*, Logic::kGraphicCount> m_browse{};
  std::array<wxComboBox*, Logic::kGraphicCount> m_combos{};
  wxChoice* m_schemes = nullptr;
  wxTextCtrl* m_vertical = nullptr;
  wxTextCtrl* m_horizontal = nullptr;
  bool m_filling = false;
};

}  // namespace orun
