/*
 * Presents three drop-down lists and three assignment buttons in a modeless window that keeps no
 * assignment state of its own. A user's choice goes to the logic object, and Mirror then copies
 * the logic's lists, selections and enabled flags back, so side effects on the other controls show
 * up too. The outside calls that open, load or empty the lists take the same two steps. Cancelling
 * differs: it hides the window, tells the logic and mirrors nothing.
 */
#include "deskset/wx/CSelectorAssignmentDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "client/WindowPlacement.h"
#include "client/wx/CWxWindowPosition.h"
#include "client/wx/WindowFunctions.h"
#include "client/wx/WxChoiceItems.h"
#include "deskset/wx/DesksetIcons.h"
#include "platform/wx/CWxClientAreas.h"

namespace orun {
namespace {

namespace Id = SelectorAssignmentControlId;

constexpr int kGap = 6;
constexpr int kChoiceWidth = 260;

// Keeps the order of the choices, because the row index a list reports is passed to the logic
// unchanged as the index of the choice.
std::vector<std::string> Texts(const std::vector<AssignmentChoice>& choices) {
  std::vector<std::string> texts;
  texts.reserve(choices.size());
  for (const AssignmentChoice& choice : choices) texts.push_back(choice.text);
  return texts;
}

}  // namespace

CSelectorAssignmentDlg::CSelectorAssignmentDlg(wxWindow* parent, CClientConfigurationData& tables,
                                               CPanelSession& session, ISelectorAssignmentPanel& panel,
                                               CProfileSettings& profile, bool panelModel)
    : wxDialog(parent, wxID_ANY, "Selector Assignment"), m_logic(tables, session, panel) {
  SetIcons(DesksetIcons());
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, kGap, kGap);
  grid->AddGrowableCol(1);
  m_system = AddChoice(*grid, Id::kSystem, Id::kSystemLabel, "System");
  // AddChoice returns just the list, so the label is looked up by its id; Mirror needs it to hide
  // the label together with the list.
  m_systemLabel = static_cast<wxStaticText*>(FindWindow(Id::kSystemLabel));
  m_category = AddChoice(*grid, Id::kCategory, Id::kCategoryLabel, "Category");
  m_label = AddChoice(*grid, Id::kLabel, Id::kLabelLabel, "Label");
  top->Add(grid, 0, wxEXPAND | wxALL, kGap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_split = AddButton(*buttons, Id::kSplitTalkListen, "Split Talk/Listen", AssignmentMode::TalkAndListen);
  m_talkOnly = AddButton(*buttons, Id::kTalkOnly, "Talk Only", AssignmentMode::TalkOnly);
  m_listenOnly = AddButton(*buttons, Id::kListenOnly, "Listen Only", AssignmentMode::ListenOnly);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  SetSizerAndFit(top);

  m_system->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    m_logic.OnSystemChosen(event.GetSelection());
    Mirror();
  });
  m_category->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    m_logic.OnCategoryChosen(event.GetSelection());
    Mirror();
  });
  m_label->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    m_logic.OnLabelChosen(event.GetSelection());
    Mirror();
  });
  // The hook runs before the focused control handles the key, so Escape works from inside a list;
  // the other keys are skipped on to their control.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      Cancel();
    } else {
      event.Skip();
    }
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });

  m_position = std::make_unique<CWxWindowPosition>(*this, "ClientSelectorAssignment", false);
  // Restoring follows the fit, so the window already has its natural size, and maximising comes
  // last so that the restored place cannot undo it.
  m_position->Restore(profile);
  if (panelModel) MaximizeWithoutSystemMenu(*this);
}

// Defined here because the header merely forward-declares CWxWindowPosition, and the unique_ptr
// needs the complete type to delete it.
CSelectorAssignmentDlg::~CSelectorAssignmentDlg() = default;

void CSelectorAssignmentDlg::Open() {
  m_logic.Open();
  Mirror();
}

void CSelectorAssignmentDlg::LoadLabelList() {
  m_logic.LoadLabelList();
  Mirror();
}

void CSelectorAssignmentDlg::EmptyLists() {
  m_logic.EmptyLists();
  Mirror();
}

WindowRect CSelectorAssignmentDlg::PositionToSave() const { return WindowRectToSave(m_position->NormalRect(), false); }

wxChoice* CSelectorAssignmentDlg::Choice(int controlId) const {
  return controlId == Id::kSystem ? m_system : controlId == Id::kCategory ? m_category
                                           : controlId == Id::kLabel     ? m_label
                                                                          : nullptr;
}

wxButton* CSelectorAssignmentDlg::Button(int controlId) const {
  return controlId == Id::kTalkOnly ? m_talkOnly : controlId == Id::kListenOnly    ? m_listenOnly
                                               : controlId == Id::kSplitTalkListen ? m_split
                                                                                   : nullptr;
}

// The two-column grid fills its cells from left to right, so the label must be added before the
// list to land in the first column.
wxChoice* CSelectorAssignmentDlg::AddChoice(wxSizer& grid, int controlId, int labelId, const char* label) {
  grid.Add(new wxStaticText(this, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* choice = new wxChoice(this, controlId, wxDefaultPosition, wxSize(kChoiceWidth, -1));
  grid.Add(choice, 1, wxEXPAND);
  return choice;
}

wxButton* CSelectorAssignmentDlg::AddButton(wxSizer& row, int controlId, const char* label, AssignmentMode mode) {
  auto* button = new wxButton(this, controlId, label);
  // The mode is captured by value: the parameter is gone by the time the button is clicked.
  button->Bind(wxEVT_BUTTON, [this, mode](wxCommandEvent&) {
    m_logic.Assign(mode);
    Mirror();
  });
  row.Add(button, 0, wxLEFT, kGap);
  return button;
}

void CSelectorAssignmentDlg::Cancel() {
  // Only hidden: the session destroys it once the panel has left the mode.
  Hide();
  // This comes last, so nothing here touches the dialog after the panel has been told.
  m_logic.Cancel();
}

void CSelectorAssignmentDlg::Mirror() {
  const bool systemShown = m_logic.SystemListShown();
  // IsShown gives the control's own flag, not its visibility on screen, so the comparison also
  // works before the dialog is first shown.
  if (m_system->IsShown() != systemShown) {
    m_system->Show(systemShown);
    m_systemLabel->Show(systemShown);
    Layout();
  }
  // A list measured again only when its items changed.
  bool wider = false;
  if (ShowTextChoices(*m_system, Texts(m_logic.Systems()), m_logic.SystemSelection())) wider = WidenToItems(*m_system);
  // WidenToItems stands left of the || so that it runs even when an earlier list has already set
  // the flag. With the operands swapped, a changed system list that set wider to true would leave
  // the changed category list unmeasured.
  if (ShowTextChoices(*m_category, Texts(m_logic.Categories()), m_logic.CategorySelection()))
    wider = WidenToItems(*m_category) || wider;
  if (ShowTextChoices(*m_label, Texts(m_logic.Labels()), m_logic.LabelSelection()))
    wider = WidenToItems(*m_label) || wider;
  if (wider) {
    Layout();
    CWxClientAreas::FitLayout(*this);
  }
  m_label->Enable(m_logic.LabelListEnabled());
  const AssignmentButtons& buttons = m_logic.Buttons();
  m_talkOnly->Enable(buttons.talkOnly);
  m_listenOnly->Enable(buttons.listenOnly);
  m_split->Enable(buttons.split);
}

}  // namespace orun
