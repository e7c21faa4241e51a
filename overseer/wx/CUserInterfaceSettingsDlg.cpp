/*
 * Builds a modal form of colour, graphics and spacing controls around one logic object, which
 * holds the values and makes the decisions. An action in a control goes to m_logic first, and the
 * controls are then brought up to date from it, mostly through ShowState. The coloured boxes keep
 * no colour of their own but ask the logic at each paint, so a refresh is enough to update them.
 * The graphics combos are filled separately by ShowGraphics, under a flag that stops the filling
 * from counting as user input. When OK is pressed, the logic gets the dialog itself as the view
 * for messages, questions and focus.
 */
#include "overseer/wx/CUserInterfaceSettingsDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/WxRefusedField.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/WxColourRef.h"

namespace orun {
namespace {

using L = CUserInterfaceSettingsDlgLogic;

// Passes the length along with the pointer, since a string_view need not end in a null character.
wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// Entry g here, in kGraphicLabels and in L::kGraphicCombos describes the same graphic, so the
// three arrays must keep one order.
constexpr int kBrowseIds[L::kGraphicCount] = {1221, 1222, 1223};
constexpr const char* kGraphicLabels[L::kGraphicCount] = {"Selector Window Background (stretched)",
                                                          "Normal Selector Background (200x68)", "Logo (400x80)"};

}  // namespace

CUserInterfaceSettingsDlg::CUserInterfaceSettingsDlg(wxWindow* parent, CConsoleStore& store,
                                                     IConsoleRequests& session)
    : wxDialog(parent, wxID_ANY,
               Wx(WindowTitle(kProductShortName, "User Interface Settings", CConsoleSettings::GetProfileName()))),
      m_logic(store, session) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(ColourRows(), 0, wxEXPAND | wxALL, 6);
  top->Add(GraphicRows(), 0, wxEXPAND | wxALL, 6);
  auto* spacing = new wxStaticBoxSizer(wxHORIZONTAL, this, "Selector Spacing");
  // Each edit clones the validator it is given, so this one local object can serve both.
  const wxTextValidator digits(wxFILTER_DIGITS);
  m_vertical = new wxTextCtrl(this, L::kVerticalSpacing, wxEmptyString, wxDefaultPosition, wxSize(60, -1), 0, digits);
  m_horizontal = new wxTextCtrl(this, L::kHorizontalSpacing, wxEmptyString, wxDefaultPosition, wxSize(60, -1), 0, digits);
  spacing->Add(new wxStaticText(this, wxID_ANY, "Vertical Spacing"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  spacing->Add(m_vertical, 0, wxALL, 4);
  spacing->Add(new wxStaticText(this, wxID_ANY, "Horizontal Spacing"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  spacing->Add(m_horizontal, 0, wxALL, 4);
  top->Add(spacing, 0, wxEXPAND | wxALL, 6);
  top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);

  // Every keystroke reaches the logic at once. ShowState does not write to the spacing edits, so
  // the caret stays put and no further text event follows.
  m_vertical->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    m_logic.OnSpacingEdited(true, m_vertical->GetValue().utf8_string());
    ShowState();
  });
  m_horizontal->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    m_logic.OnSpacingEdited(false, m_horizontal->GetValue().utf8_string());
    ShowState();
  });
  // The event is not skipped, so wxDialog's own OK handling does not run and the window closes
  // only through EndModal here. If the validators or OnOk refuse, the dialog stays open with the
  // input intact.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (Validate() && m_logic.OnOk(*this)) EndModal(wxID_OK);
  }, wxID_OK);
  // Set before Open, so a graphics change reported while opening already reaches ShowGraphics. The
  // combos it fills exist by then, because GraphicRows has run.
  m_logic.SetGraphicsChanged([this] { ShowGraphics(); });
  m_logic.Open();
  // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so the initial texts do not come back
  // through OnSpacingEdited as edits.
  m_vertical->ChangeValue(Wx(m_logic.SpacingText(true)));
  m_horizontal->ChangeValue(Wx(m_logic.SpacingText(false)));
  ShowState();
}

// The grid has five columns: label, text colour, background colour, painted box, Transparent.
// Cells fill from left to right, so a row must add exactly five items, with none() standing in for
// an absent one. "Top Border" adds label, spacer, button, box, spacer; one item fewer would pull
// the next row's label up into this row.
wxSizer* CUserInterfaceSettingsDlg::ColourRows() {
  auto* colours = new wxStaticBoxSizer(wxVERTICAL, this, "Colors");
  auto* grid = new wxFlexGridSizer(5, 4, 8);
  auto row = [&](const char* label) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  };
  auto none = [&] { grid->AddSpacer(1); };
  auto transparent = [&](int id, int colour) {
    auto* button = new wxButton(this, id, "Transparent");
    button->Bind(wxEVT_BUTTON, [this, colour](wxCommandEvent&) {
      m_logic.OnTransparent(colour);
      ShowState();
    });
    // Kept by colour so that ShowState can ask the logic about each button in turn.
    m_transparent[colour] = button;
    grid->Add(button);
  };
  row("Top Border");
  none();
  ColourButton(*grid, 1198, "Background", L::kTopBorder);
  AddBox(*grid, 1207, L::kTopBorder, -1, nullptr);
  none();
  row("Bottom Border");
  none();
  ColourButton(*grid, 1199, "Background", L::kBottomBorder);
  AddBox(*grid, 1208, L::kBottomBorder, -1, nullptr);
  none();
  row("Selector Window");
  none();
  ColourButton(*grid, 1201, "Background", L::kSelectorWindow);
  AddBox(*grid, 1210, L::kSelectorWindow, -1, nullptr);
  transparent(1225, L::kSelectorWindow);
  row("Normal Selector");
  ColourButton(*grid, 1200, "Text", L::kNormalText);
  ColourButton(*grid, 1203, "Background", L::kNormalBackground);
  AddBox(*grid, 1209, L::kNormalBackground, L::kNormalText, "Normal");
  transparent(1220, L::kNormalBackground);
  row("Illuminated Selector");
  ColourButton(*grid, 1202, "Text", L::kIlluminatedText);
  ColourButton(*grid, 1204, "Background", L::kIlluminatedBackground);
  AddBox(*grid, 1211, L::kIlluminatedBackground, L::kIlluminatedText, "Illuminated");
  none();
  row("Disabled Selector");
  ColourButton(*grid, 1205, "Text", L::kDisabledText);
  ColourButton(*grid, 1206, "Background", L::kDisabledBackground);
  AddBox(*grid, 1212, L::kDisabledBackground, L::kDisabledText, "Disabled");
  transparent(1224, L::kDisabledBackground);
  colours->Add(grid, 0, wxALL, 4);
  auto* schemes = new wxBoxSizer(wxHORIZONTAL);
  schemes->Add(new wxStaticText(this, wxID_ANY, "Pre-configured Color Schemes"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_schemes = new wxChoice(this, L::kSchemes);
  // Appended in scheme order, so a position in the list is also the scheme number that
  // OnSchemeChosen receives and Scheme returns.
  for (int scheme = 0; scheme < L::kSchemeCount; ++scheme) m_schemes->Append(L::SchemeName(scheme));
  m_schemes->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    m_logic.OnSchemeChosen(m_schemes->GetSelection());
    // The spacings are read back as well as the colours, because the edits would otherwise still
    // show what they held before the choice. ChangeValue keeps this from being reported as typing.
    m_vertical->ChangeValue(Wx(m_logic.SpacingText(true)));
    m_horizontal->ChangeValue(Wx(m_logic.SpacingText(false)));
    ShowState();
  });
  schemes->Add(m_schemes);
  colours->Add(schemes, 0, wxALL, 4);
  return colours;
}

// The chooser starts from the colour the logic holds now, and cancelling it leaves the logic
// untouched. The handler captures colour by value because it runs long after this call has
// returned.
wxButton* CUserInterfaceSettingsDlg::ColourButton(wxSizer& row, int id, const char* label, int colour) {
  auto* button = new wxButton(this, id, label);
  button->Bind(wxEVT_BUTTON, [this, colour](wxCommandEvent&) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(ColourFromRef(m_logic.Colour(colour)));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK) return;
    m_logic.OnColourChosen(colour, RefFromColour(dialog.GetColourData().GetColour()));
    ShowState();
  });
  row.Add(button);
  return button;
}

void CUserInterfaceSettingsDlg::AddBox(wxSizer& row, int id, int background, int text, const char* word) {
  auto* panel = new wxPanel(this, id, wxDefaultPosition, wxSize(110, 26), wxBORDER_SIMPLE);
  // wxAutoBufferedPaintDC needs this style: the paint handler then draws the whole background
  // itself.
  panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_boxes.push_back({panel, background, text, word});
  // The handler keeps an index, not a reference, because a later push_back may move the boxes to
  // new storage. Boxes are only ever appended, so the index stays right.
  const std::size_t index = m_boxes.size() - 1;
  panel->Bind(wxEVT_PAINT, [this, index](wxPaintEvent&) { PaintBox(m_boxes[index]); });
  row.Add(panel, 0, wxALIGN_CENTER_VERTICAL);
}

void CUserInterfaceSettingsDlg::PaintBox(const ColourBox& box) {
  wxAutoBufferedPaintDC dc(box.panel);
  const std::uint32_t background = m_logic.Colour(box.background);
  // Not set: the button face, as a panel without the colour would show.
  dc.SetBackground(wxBrush(L::IsSet(background) ? ColourFromRef(background)
                                                : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  // Must come before the text colour is read: boxes without a word carry -1 as their text colour,
  // which is no colour number.
  if (box.word == nullptr) return;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetTextForeground(ColourFromRef(m_logic.Colour(box.text)));
  const wxSize size = box.panel->GetClientSize();
  const wxSize extent = dc.GetTextExtent(box.word);
  // Centres the word in the client area. With an area 108 wide and a word 40 wide, it starts at x
  // = (108 - 40) / 2 = 34.
  dc.DrawText(box.word, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
}

wxSizer* CUserInterfaceSettingsDlg::GraphicRows() {
  auto* graphics = new wxStaticBoxSizer(wxVERTICAL, this, "Graphics Files");
  auto* grid = new wxFlexGridSizer(3, 4, 8);
  for (int g = 0; g < L::kGraphicCount; ++g) {
    grid->Add(new wxStaticText(this, wxID_ANY, kGraphicLabels[g]), 0, wxALIGN_CENTER_VERTICAL);
    m_combos[g] = new wxComboBox(this, L::kGraphicCombos[g], wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    m_browse[g] = new wxButton(this, kBrowseIds[g], "...", wxDefaultPosition, wxSize(36, -1));
    // One handler serves both typing and picking from the list, so the logic sees either as a new
    // text for graphic g. While ShowGraphics fills the combos, m_filling makes it ignore the
    // events.
    auto typed = [this, g](wxCommandEvent&) {
      if (!m_filling) m_logic.OnGraphicText(g, m_combos[g]->GetValue().utf8_string());
    };
    m_combos[g]->Bind(wxEVT_TEXT, typed);
    m_combos[g]->Bind(wxEVT_COMBOBOX, typed);
    m_browse[g]->Bind(wxEVT_BUTTON, [this, g](wxCommandEvent&) { ChooseFile(g); });
    grid->Add(m_combos[g]);
    grid->Add(m_browse[g]);
  }
  graphics->Add(grid, 0, wxALL, 4);
  return graphics;
}

// Brings the display in line with the logic after a change. It leaves the texts of edits and
// combos alone, so it can run in the middle of typing. SetSelection sends no choice event, so the
// scheme handler is not entered again.
void CUserInterfaceSettingsDlg::ShowState() {
  for (const ColourBox& box : m_boxes) box.panel->Refresh();
  for (int g = 0; g < L::kGraphicCount; ++g) {
    m_combos[g]->Enable(m_logic.IsChooserEnabled(g));
    m_browse[g]->Enable(m_logic.IsChooserEnabled(g));
  }
  for (auto& [colour, button] : m_transparent) button->Enable(m_logic.IsTransparentEnabled(colour));
  m_schemes->SetSelection(m_logic.Scheme());
}

// Rebuilds each list and then its text. The text goes in last because Clear empties the field
// along with the list. m_filling must be back to false at the end, or later typing would never
// reach the logic.
void CUserInterfaceSettingsDlg::ShowGraphics() {
  m_filling = true;
  for (int g = 0; g < L::kGraphicCount; ++g) {
    const GraphicChoice& choice = m_logic.Graphic(g);
    m_combos[g]->Clear();
    for (const std::string& item : choice.items) m_combos[g]->Append(Wx(item));
    m_combos[g]->ChangeValue(Wx(choice.text));
  }
  m_filling = false;
}

// The combos are refilled only if OnFileChosen returns true; a cancelled dialog or a false result
// leaves them as they were. The logic may use the dialog as its view meanwhile, so messages can
// appear before this returns.
void CUserInterfaceSettingsDlg::ChooseFile(int graphic) {
  wxFileDialog dialog(this, "Open", wxEmptyString, wxEmptyString, "Graphic Files (*.PNG)|*.png;*.PNG",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  if (m_logic.OnFileChosen(graphic, dialog.GetPath().utf8_string(), *this)) ShowGraphics();
}

bool CUserInterfaceSettingsDlg::Run() {
  CentreOnParent();
  return ShowModal() == wxID_OK;
}

void CUserInterfaceSettingsDlg::ShowMessage(std::string_view text, std::string_view caption) {
  wxMessageBox(Wx(text), Wx(caption), wxOK | wxICON_ERROR, this);
}

// Any answer other than Yes counts as a refusal.
bool CUserInterfaceSettingsDlg::Confirm(std::string_view text, std::string_view caption) {
  return wxMessageBox(Wx(text), Wx(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

// The logic names a control by its window id, so the controls must be created with the ids that
// the logic uses, as the spacing edits and combos are.
void CUserInterfaceSettingsDlg::FocusControl(int id) {
  FocusRefusedField(FindWindow(id));
}

}  // namespace orun
