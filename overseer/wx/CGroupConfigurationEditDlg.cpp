/*
 * Edits one group, new or existing, in a form shaped by the logic's layout, which says what is
 * shown, what is enabled and how long the texts may be. The controls start from the logic's
 * initial fields. On OK they are gathered into a new set of fields and handed over, and the window
 * closes only if the logic accepts them. The two colours have no control that holds them, so they
 * live in members that the colour chooser changes and the sample panel paints.
 */
#include "overseer/wx/CGroupConfigurationEditDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/wx/WxRefusedField.h"

namespace orun {
namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string Utf8(const wxTextCtrl* edit) { return edit->GetValue().utf8_string(); }

// Windows colour words (0x00BBGGRR).
wxColour FromColourWord(std::uint32_t word) { return wxColour(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF); }
// Red goes in the lowest byte, the reverse of the usual RRGGBB order: red 255, green 128, blue 0
// gives 0x000080FF. FromColourWord undoes this.
std::uint32_t ToColourWord(const wxColour& colour) {
  return colour.Red() | (static_cast<std::uint32_t>(colour.Green()) << 8) |
         (static_cast<std::uint32_t>(colour.Blue()) << 16);
}

// Indexed by restriction bit, in step with kRestrictionIds and the fields' restrictions. The two
// remote ones must stay last, since the constructor tells them apart by index.
constexpr const char* kRestrictionTexts[4] = {"No Local Assignment By Administrator", "No Local Assignment By User",
                                              "No Remote Assignment By Administrator", "No Remote Assignment By User"};
constexpr int kRestrictionIds[4] = {1020, 1021, 1022, 1023};

}  // namespace

CGroupConfigurationEditDlg::CGroupConfigurationEditDlg(wxWindow* parent, CConsoleStore& store,
                                                       IConsoleDialogSession& session, CConsoleSettings& settings,
                                                       int label)
    : CWxConsoleDialog(parent, "Group Configuration Add/Edit", session, settings),
      m_logic(store, session, label) {
  using E = CGroupConfigurationEditLogic;
  const GroupEditLayout& layout = m_logic.Layout();
  const GroupEditFields& initial = m_logic.Initial();
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  // A field the layout does not show is still created and filled, then hidden. Fields can thus
  // read every edit without asking the layout, and a hidden value goes back to the logic as it
  // came.
  const auto addEdit = [&](int id, const std::string& caption, const std::string& value, int limit, bool shown) {
    auto* text = new wxStaticText(this, id == 1091 ? 1100 : id == 1092 ? 1101 : wxID_ANY, Wx(caption));
    auto* edit = new wxTextCtrl(this, id, Wx(value), wxDefaultPosition, wxSize(260, -1));
    edit->SetMaxLength(limit);
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit, 1, wxEXPAND);
    text->Show(shown);
    edit->Show(shown);
    return edit;
  };
  grid->Add(new wxStaticText(this, wxID_ANY, "Group Type"), 0, wxALIGN_CENTER_VERTICAL);
  m_kind = new wxChoice(this, 1013);
  m_kind->Append("Party Line");
  m_kind->Append("Fixed Group");
  // Kind 2 is the second entry, and any other value shows as Party Line. Fields maps the entries
  // back to 2 and 1.
  m_kind->SetSelection(initial.kind == 2 ? 1 : 0);
  m_kind->Enable(layout.kindEnabled);
  grid->Add(m_kind, 0, wxEXPAND);
  m_description = addEdit(1015, "Group Description", initial.description, E::kDescriptionLimit, true);
  m_selectorName = addEdit(1050, "Selector Talk/Listen Name:", initial.selectorName, E::kSelectorNameLimit, true);
  m_externalLong = addEdit(1091, layout.externalLongCaption, initial.externalNameLong, layout.externalLongLimit,
                           layout.externalLongShown);
  m_externalShort = addEdit(1092, layout.externalShortCaption, initial.externalNameShort, layout.externalShortLimit,
                            layout.externalShortShown);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  m_latch = new wxCheckBox(this, 1011, "Latch Disabled");
  m_latch->SetValue(initial.latchDisabled);
  checks->Add(m_latch, 0, wxALL, 2);
  for (int bit = 0; bit < 4; ++bit) {
    m_restrictions[bit] = new wxCheckBox(this, kRestrictionIds[bit], kRestrictionTexts[bit]);
    m_restrictions[bit]->SetValue(initial.restrictions[bit]);
    // The two local restrictions are shown in every layout, the remote ones only if the layout
    // says so. A hidden box keeps the value set above.
    m_restrictions[bit]->Show(bit < 2 || layout.remoteRestrictionsShown);
    checks->Add(m_restrictions[bit], 0, wxALL, 2);
  }
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 8);
  top->Add(checks, 0, wxALL, 6);

  // Copied even when the colour block is not built, so that Fields returns the group's colours
  // unchanged.
  m_textColour = initial.textColour;
  m_backgroundColour = initial.backgroundColour;
  if (layout.colourBlockShown) {
    auto* block = new wxStaticBoxSizer(wxHORIZONTAL, this, "Party Line Assignment");
    wxWindow* box = block->GetStaticBox();
    block->Add(new wxStaticText(box, 1154, "Selector Text Color"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    auto* text = new wxButton(box, 1150, "Text");
    auto* background = new wxButton(box, 1151, "Background");
    // Each button passes its own member by reference, so one method serves both colours.
    text->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColour(m_textColour); });
    background->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColour(m_backgroundColour); });
    block->Add(text, 0, wxALL, 4);
    block->Add(background, 0, wxALL, 4);
    m_sample = new wxPanel(box, 1152, wxDefaultPosition, wxSize(90, 26));
    // wxAutoBufferedPaintDC requires this style; it also leaves the whole background to
    // PaintSample.
    m_sample->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_sample->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintSample(); });
    // The sample is hidden only while both words are 0. Black text (0) on white (0x00FFFFFF) is
    // shown.
    m_sample->Show(m_textColour != 0 || m_backgroundColour != 0);
    block->Add(m_sample, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(block, 0, wxEXPAND | wxALL, 6);
  }
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
  // The handler does not call Skip, so the default closing on OK does not run and a refused entry
  // keeps the window open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  SetSizerAndFit(top);
}

// Collects what the window holds now, hidden controls included, in the same form as the logic's
// initial fields.
GroupEditFields CGroupConfigurationEditDlg::Fields() const {
  GroupEditFields fields;
  fields.kind = m_kind->GetSelection() == 1 ? 2 : 1;
  fields.description = Utf8(m_description);
  fields.selectorName = Utf8(m_selectorName);
  fields.externalNameLong = Utf8(m_externalLong);
  fields.externalNameShort = Utf8(m_externalShort);
  fields.latchDisabled = m_latch->GetValue();
  for (int bit = 0; bit < 4; ++bit) fields.restrictions[bit] = m_restrictions[bit]->GetValue();
  fields.textColour = m_textColour;
  fields.backgroundColour = m_backgroundColour;
  return fields;
}

void CGroupConfigurationEditDlg::OnOk() {
  const GroupEditOutcome outcome = m_logic.Ok(Fields());
  if (outcome.close) {
    EndModal(wxID_OK);
    return;
  }
  // The window stays open with the entries as typed. The focus is set after the message box has
  // closed, because closing it hands the focus back to the dialog.
  wxMessageBox(Wx(outcome.error), Wx(outcome.caption), wxOK | wxICON_ERROR, this);
  if (outcome.focusSelectorName) FocusRefusedField(m_selectorName);
}

// The reference is to one of the two colour members, so the test for showing the sample already
// sees the new value. Cancel leaves the colour as it was. m_sample exists here because the buttons
// that call this are built in the same block.
void CGroupConfigurationEditDlg::ChooseColour(std::uint32_t& colour) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(FromColourWord(colour));
  wxColourDialog chooser(this, &data);
  if (chooser.ShowModal() != wxID_OK) return;
  colour = ToColourWord(chooser.GetColourData().GetColour());
  m_sample->Show(m_textColour != 0 || m_backgroundColour != 0);
  // A sample that was hidden had no room in the sizer; the layout gives it its place when it first
  // appears.
  Layout();
  m_sample->Refresh();
}

void CGroupConfigurationEditDlg::PaintSample() {
  // A paint handler has to create its paint DC even if it draws nothing, or Windows keeps asking
  // for the repaint.
  wxAutoBufferedPaintDC dc(m_sample);
  const wxSize size = m_sample->GetClientSize();
  dc.SetBrush(wxBrush(FromColourWord(m_backgroundColour)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetTextForeground(FromColourWord(m_textColour));
  // Measured after the font is set, since the extent depends on it. On a panel 90 wide, a text 40
  // wide starts at (90 - 40) / 2 = 25.
  const wxSize text = dc.GetTextExtent("Sample");
  dc.DrawText("Sample", (size.GetWidth() - text.GetWidth()) / 2, (size.GetHeight() - text.GetHeight()) / 2);
}

}  // namespace orun
