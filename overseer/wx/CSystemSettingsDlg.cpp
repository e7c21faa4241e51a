/*
 * Lays out the system settings form, whose groups depend on the trunking layout, and moves values
 * between its controls and the form held by m_logic. The layout methods register text fields and
 * check boxes by id in m_edits and m_checks; ShowForm and ReadForm then walk these maps. The
 * constructor calls Open and then ShowForm, Run shows the dialog with its timer going, and OK
 * reads the form back before m_logic judges it. During that check m_logic uses this dialog to show
 * messages, ask questions and set the focus.
 */
#include "overseer/wx/CSystemSettingsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/WxRefusedField.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/WxColourRef.h"

namespace orun {
namespace {

using L = CSystemSettingsDlgLogic;

// Passes the length along, because a string_view need not end in a zero byte.
wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// Length limit for a text field, by control id. The default of 15 just fits the longest dotted
// IPv4 address, such as 255.255.255.255.
std::size_t MaxChars(int id) {
  switch (id) {
    case L::kLoginName:
    case L::kLoginPassword: return L::kLoginChars;
    case L::kSipDomain: return L::kSipDomainChars;
    case L::kFailoverDelay:
    case L::kFailbackTime: return 5;
    default: return 15;  // addresses; ports are at most 9
  }
}

// Indexed by card number from 0 in LayoutLeft, so entry 0 belongs to card #1. The size is tied to
// L::kCards: raising that without adding a text here would leave a null label.
constexpr const char* kCardLabels[L::kCards] = {
    "Delec Oratis Card #1 IP address (  1- 64)", "Delec Oratis Card #2 IP address ( 65-128)",
    "Delec Oratis Card #3 IP address (129-193)", "Delec Oratis Card #4 IP address (194-258)",
    "Delec Oratis Card #5 IP address (259-302)", "Delec Oratis Card #6 IP address (303-368)"};
// The labels' column, at the usual font; a larger font's text takes more.
constexpr int kLabelWidth = 330;

// control, at least width wide and never narrower than its text needs.
template <typename Control>
Control* AtLeast(Control* control, int width) {
  // With a width of 330, a text that needs 400 gets 400 and one that needs 200 gets 330. The
  // height of -1 leaves that side to the toolkit.
  control->SetMinSize(wxSize(std::max(width, control->GetBestSize().x), -1));
  return control;
}

// The position in this array is also the offset from L::kBattery5 of the box's id.
constexpr const char* kBatteryLabels[6] = {"5%", "10%", "15%", "20%", "25%", "30%"};

}  // namespace

// The controls are created before Open and ShowForm, because ShowForm fills only what the layout
// methods have registered. The left column is built first, which also puts its fields first in the
// Tab order.
CSystemSettingsDlg::CSystemSettingsDlg(wxWindow* parent, CConsoleStore& store, IConsoleRequests& session,
                                       CConsoleSettings& settings, TrunkingKind layout, bool debugMode)
    : wxDialog(parent, wxID_ANY,
               Wx(WindowTitle(kProductShortName, "System Settings", CConsoleSettings::GetProfileName()))),
      m_logic(store, session, settings, layout, debugMode),
      m_timer(this, L::kTimer) {
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(LayoutLeft(), 0, wxALL, 4);
  columns->Add(LayoutRight(), 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(columns);
  top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  // When m_logic.OnTimer returns true the dialog closes as if cancelled, and what was typed is not
  // read back.
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) {
    if (m_logic.OnTimer(event.GetId())) EndModal(wxID_CANCEL);
  });
  m_logic.Open();
  ShowForm();
}

// Run stops the timer on its normal way out; this covers an end that does not pass there.
CSystemSettingsDlg::~CSystemSettingsDlg() { m_timer.Stop(); }

// The returned sizer belongs to no other sizer yet: the caller has to add it to a column.
wxSizer* CSystemSettingsDlg::Group(const char* title) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, title);
  return group;
}

// Adds a label with one or two text fields. A secondId of 0 means there is no second field. A
// single field is 140 wide, while each of a pair is 110. The shared label width lines the fields
// up from row to row.
void CSystemSettingsDlg::Row(wxSizer& group, const char* label, int id, int secondId) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(AtLeast(new wxStaticText(this, wxID_ANY, label), kLabelWidth), 0, wxALIGN_CENTER_VERTICAL);
  for (int each : {id, secondId}) {
    if (each == 0) continue;
    auto* edit = new wxTextCtrl(this, each, wxEmptyString, wxDefaultPosition, wxSize(secondId ? 110 : 140, -1),
                                each == L::kLoginPassword ? wxTE_PASSWORD : 0);
    edit->SetMaxLength(MaxChars(each));
    // Registering the field here is what gets it filled by ShowForm, read by ReadForm and found by
    // FocusControl.
    m_edits[each] = edit;
    row->Add(edit, 0, wxLEFT, 4);
  }
  group.Add(row, 0, wxALL, 2);
}

// Adds a check box and registers it, so that ShowForm and ReadForm handle it without further code.
void CSystemSettingsDlg::Check(wxSizer& sizer, int id, const char* label) {
  m_checks[id] = new wxCheckBox(this, id, label);
  sizer.Add(m_checks[id], 0, wxALL, 2);
}

// Builds the login and server groups for each layout, then those that depend on it. Rts gets
// trunking and telephone groups, Delec gets trunking with the card addresses and no telephone
// group, and None gets the telephone group alone. Fields left out are not in m_edits, so ReadForm
// leaves their form values as they were.
wxSizer* CSystemSettingsDlg::LayoutLeft() {
  auto* left = new wxBoxSizer(wxVERTICAL);
  wxSizer* login = Group("System Administrator Login");
  Row(*login, "Login Name:", L::kLoginName);
  Row(*login, "Login Password:", L::kLoginPassword);
  wxSizer* primary = Group("Primary Server Network Settings");
  Row(*primary, "Server IP Address (Local Network Interface)", L::kPrimaryAddress);
  Row(*primary, "Server NAT IP Address", L::kPrimaryNat);
  Row(*primary, "Server IP Ports for Client Data / Audio", L::kDataPort, L::kAudioPort);
  Row(*primary, "Server IP Ports for SIP Data / RTP Audio Base", L::kSipPort, L::kRtpPortBase);
  Row(*primary, "Server SIP Domain Name", L::kSipDomain);
  Check(*primary, L::kDisableDomainAuthentication, "Disable Domain Authentication");
  wxSizer* secondary = Group("Secondary (Failover) Server Network Settings");
  Row(*secondary, "Server IP Address", L::kSecondaryAddress);
  Row(*secondary, "Server NAT IP Address", L::kSecondaryNat);
  Row(*secondary, "Server IP Port for Orun Client Data / Audio", L::kSecondaryDataPort, L::kSecondaryAudioPort);
  Row(*secondary, "Server IP Port for Failover Data", L::kFailoverPort);
  for (wxSizer* group : {login, primary, secondary}) left->Add(group, 0, wxEXPAND | wxALL, 2);

  const TrunkingKind layout = m_logic.Layout();
  if (layout == TrunkingKind::Rts) {
    wxSizer* trunking = Group("Trunking Network Settings");
    Row(*trunking, "Server IP Address (Local Network Interface)", L::kTrunkInterface);
    Row(*trunking, "RTS Trunk Master Main / Backup IP Address", L::kTrunkMain, L::kTrunkBackup);
    Row(*trunking, "RTS Trunk Master Main / Backup IP Port", L::kTrunkMainPort, L::kTrunkBackupPort);
    Check(*trunking, L::kFourCharacterAlphas, "Use only 4 character alphas");
    left->Add(trunking, 0, wxEXPAND | wxALL, 2);
  }
  if (layout == TrunkingKind::Delec) {
    wxSizer* trunking = Group("Trunking Network Settings");
    Row(*trunking, "Server IP Address (Local Network Interface)", L::kTrunkInterface);
    // Each card takes two consecutive ids for its pair of addresses: card index 2 uses
    // L::kCardAddress + 4 and + 5. The ids up to L::kCardAddress + 2 * L::kCards - 1 must
    // therefore stay free for this.
    for (int card = 0; card < L::kCards; ++card)
      Row(*trunking, kCardLabels[card], L::kCardAddress + 2 * card, L::kCardAddress + 2 * card + 1);
    left->Add(trunking, 0, wxEXPAND | wxALL, 2);
  }
  if (layout != TrunkingKind::Delec) {
    wxSizer* phone = Group(layout == TrunkingKind::Rts ? "Telephone Interface Network Settings"
                                                       : "RTS Telephone Interface Network Settings");
    Row(*phone, "Server IP Address (Local Network Interface)", L::kPhoneInterface);
    Row(*phone, "RTS Master Controller Main / Backup IP Address", L::kPhoneMain, L::kPhoneBackup);
    Row(*phone, "RTS Master Controller Main / Backup IP Port", L::kPhoneMainPort, L::kPhoneBackupPort);
    // With Rts this box already stands in the trunking group. Making it in one group only keeps a
    // single control for the id, as m_checks holds one per id.
    if (layout == TrunkingKind::None) Check(*phone, L::kFourCharacterAlphas, "Use only 4 character alphas");
    left->Add(phone, 0, wxEXPAND | wxALL, 2);
  }
  return left;
}

wxSizer* CSystemSettingsDlg::LayoutRight() {
  auto* right = new wxBoxSizer(wxVERTICAL);
  wxSizer* audio = Group("Audio Settings");
  auto* rate = new wxBoxSizer(wxHORIZONTAL);
  rate->Add(new wxStaticText(this, wxID_ANY, "Audio Mix Sample Rate"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_mixRate = new wxChoice(this, 1057);
  rate->Add(m_mixRate);
  audio->Add(rate, 0, wxALL, 2);
  auto* gain = new wxBoxSizer(wxHORIZONTAL);
  gain->Add(new wxStaticText(this, wxID_ANY, "Audio Output Level Gain (Post-Mix)"), 0,
            wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // The slider's positions 0 to 3 are the form's gainStep itself; GainText turns a position into
  // the text beside it.
  m_gain = new wxSlider(this, 1060, 0, 0, 3, wxDefaultPosition, wxSize(120, -1));
  // As wide as its widest text, which it is made with.
  m_gainText = AtLeast(new wxStaticText(this, 1062, "+18 dB"), 60);
  gain->Add(m_gain);
  gain->Add(m_gainText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  audio->Add(gain, 0, wxALL, 2);
  // The text follows the thumb while it is dragged and when it is released.
  m_gain->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { m_gainText->SetLabel(Wx(L::GainText(m_gain->GetValue()))); });
  // Takes the position from the event, which carries where the thumb is during the drag.
  m_gain->Bind(wxEVT_SCROLL_THUMBTRACK,
               [this](wxScrollEvent& event) { m_gainText->SetLabel(Wx(L::GainText(event.GetPosition()))); });

  wxSizer* voice = Group("Voice Activity Indication Color");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* text = new wxButton(this, 1029, "Text");
  auto* background = new wxButton(this, 1030, "Background");
  m_sample = new wxPanel(this, 1028, wxDefaultPosition, wxSize(100, 24));
  // The buffered paint DC used in PaintSample needs this style. It also keeps the toolkit from
  // erasing the background first, which would flicker.
  m_sample->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_sample->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintSample(); });
  text->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColour(true); });
  background->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColour(false); });
  buttons->Add(text, 0, wxRIGHT, 4);
  buttons->Add(background, 0, wxRIGHT, 8);
  buttons->Add(m_sample, 0, wxALIGN_CENTER_VERTICAL);
  voice->Add(buttons, 0, wxALL, 2);

  wxSizer* failover = Group("Failover Settings");
  auto* delay = new wxBoxSizer(wxHORIZONTAL);
  delay->Add(new wxStaticText(this, wxID_ANY, "Failover Activation Delay"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // Made without Row because a unit text follows the field, but still put into m_edits so that the
  // form's value is loaded and read back.
  m_edits[L::kFailoverDelay] = new wxTextCtrl(this, L::kFailoverDelay, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
  delay->Add(m_edits[L::kFailoverDelay]);
  delay->Add(new wxStaticText(this, wxID_ANY, "(seconds)"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  failover->Add(delay, 0, wxALL, 2);
  auto* failback = new wxBoxSizer(wxHORIZONTAL);
  failback->Add(new wxStaticText(this, wxID_ANY, "Automatic Failback"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_failback = new wxChoice(this, 1126);
  // The order of these items is the meaning of the form's failbackType: 0 is manual, 1 is after a
  // delay and 2 is at a time of day. Reordering them would change what a saved value selects.
  for (const char* item : {"Never. Failback done manually.", "After primary restored for ...",
                           "At the following time of day ..."})
    m_failback->Append(item);
  failback->Add(m_failback);
  m_edits[L::kFailbackTime] = new wxTextCtrl(this, L::kFailbackTime, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
  failback->Add(m_edits[L::kFailbackTime], 0, wxLEFT, 4);
  failback->Add(new wxStaticText(this, wxID_ANY, "(hh:mm)"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  failover->Add(failback, 0, wxALL, 2);
  for (wxSizer* group : {audio, voice, failover}) right->Add(group, 0, wxEXPAND | wxALL, 2);

  const TrunkingKind layout = m_logic.Layout();
  if (layout == TrunkingKind::None) {
    wxSizer* geo = Group("Geo Mapping Server Network Settings");
    Row(*geo, "Geo Mapping Server IP Address", L::kGeoAddress);
    Row(*geo, "Geo Mapping Server IP Port", L::kGeoPort);
    right->Add(geo, 0, wxEXPAND | wxALL, 2);
  }
  // Rts and None share the battery boxes under different titles; only Rts adds the self-assignment
  // box. Delec gets none of them.
  if (layout != TrunkingKind::Delec) {
    wxSizer* general = Group(layout == TrunkingKind::Rts ? "General Settings" : "Battery Level Alerts");
    general->Add(new wxStaticText(this, 1271, layout == TrunkingKind::Rts ? "Audible Battery Status Message Levels"
                                                                          : "Battery Levels"),
                 0, wxALL, 2);
    auto* levels = new wxBoxSizer(wxHORIZONTAL);
    // The id follows the position: bit 2 gives L::kBattery5 + 2 with the label "15%".
    for (int bit = 0; bit < 6; ++bit) Check(*levels, L::kBattery5 + bit, kBatteryLabels[bit]);
    general->Add(levels);
    if (layout == TrunkingKind::Rts) Check(*general, L::kSelfAssignment, "Allow Assignment of Selector for 'Self'");
    right->Add(general, 0, wxEXPAND | wxALL, 2);
  }
  return right;
}

// Copies the form into the controls. It is meant to run once, from the constructor, because the
// mix rates are appended and a second call would list them twice. ChangeValue is used since,
// unlike SetValue, it sends no text event.
void CSystemSettingsDlg::ShowForm() {
  SystemSettingsForm& form = m_logic.Form();
  for (auto& [id, edit] : m_edits) edit->ChangeValue(Wx(form.texts[id]));
  for (auto& [id, box] : m_checks) box->SetValue(form.checks[id]);
  for (const std::string& item : form.mixRates) m_mixRate->Append(Wx(item));
  // The items have to be in the list before one can be selected.
  m_mixRate->SetSelection(form.mixRate);
  m_gain->SetValue(form.gainStep);
  m_gainText->SetLabel(Wx(L::GainText(form.gainStep)));
  m_failback->SetSelection(form.failbackType);
  m_sample->Show(m_logic.SampleShown());
}

// Copies the controls back into the form. The two colours are missing here because ChooseColour
// writes them into the form directly.
void CSystemSettingsDlg::ReadForm() {
  SystemSettingsForm& form = m_logic.Form();
  for (auto& [id, edit] : m_edits) form.texts[id] = edit->GetValue().utf8_string();
  for (auto& [id, box] : m_checks) form.checks[id] = box->GetValue();
  form.mixRate = m_mixRate->GetSelection();
  form.gainStep = m_gain->GetValue();
  // GetSelection gives -1 when nothing is selected; that becomes 0, the manual failback.
  form.failbackType = m_failback->GetSelection() < 0 ? 0 : m_failback->GetSelection();
}

// Edits one of the two colours in place through a reference into the form. Cancelling the colour
// dialog returns before the assignment, so the old colour stays.
void CSystemSettingsDlg::ChooseColour(bool text) {
  SystemSettingsForm& form = m_logic.Form();
  std::uint32_t& colour = text ? form.textColour : form.backgroundColour;
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(ColourFromRef(colour));
  wxColourDialog dialog(this, &data);
  if (dialog.ShowModal() != wxID_OK) return;
  colour = RefFromColour(dialog.GetColourData().GetColour());
  // Whether the sample is shown is asked again after the change, and the final Layout() call
  // places the controls anew in case its visibility changed. Refresh asks for a repaint even when
  // it was visible already.
  m_sample->Show(m_logic.SampleShown());
  m_sample->Refresh();
  Layout();
}

// Draws the word in the chosen colours, centred by halving the space left over. In an area of 100
// by 24, a text of 44 by 16 starts at (28, 4).
void CSystemSettingsDlg::PaintSample() {
  wxAutoBufferedPaintDC dc(m_sample);
  const SystemSettingsForm& form = m_logic.Form();
  dc.SetBackground(wxBrush(ColourFromRef(form.backgroundColour)));
  dc.Clear();
  dc.SetTextForeground(ColourFromRef(form.textColour));
  dc.SetFont(m_sample->GetFont());
  const wxSize size = m_sample->GetClientSize();
  const wxSize extent = dc.GetTextExtent("Sample");
  dc.DrawText("Sample", (size.x - extent.x) / 2, (size.y - extent.y) / 2);
}

// The form must be read first, since m_logic checks the form and not the controls. A false result
// keeps the dialog open with the input as typed.
void CSystemSettingsDlg::OnOk() {
  ReadForm();
  if (m_logic.OnOk(*this)) EndModal(wxID_OK);
}

bool CSystemSettingsDlg::Run() {
  CentreOnParent();
  // The first field, as the Tab order goes, once the window is up (the
  // toolkit would otherwise pick a control of its own as it maps it).
  CallAfter([this] { m_edits[L::kLoginName]->SetFocus(); });
  // The timer runs only while the dialog is modal, so its handler has a modal loop to end when it
  // calls EndModal.
  m_timer.Start(L::kTimerMs);
  const bool ok = ShowModal() == wxID_OK;
  m_timer.Stop();
  return ok;
}

void CSystemSettingsDlg::ShowMessage(std::string_view text, std::string_view caption) {
  wxMessageBox(Wx(text), Wx(caption), wxOK | wxICON_ERROR, this);
}

// Only Yes counts as agreement; another result of the box gives false.
bool CSystemSettingsDlg::Confirm(std::string_view text, std::string_view caption) {
  return wxMessageBox(Wx(text), Wx(caption), wxYES_NO | wxICON_WARNING, this) == wxYES;
}

// An id without a text field in the present layout is ignored, so m_logic may name a field that
// was not created.
void CSystemSettingsDlg::FocusControl(int id) {
  if (auto it = m_edits.find(id); it != m_edits.end()) FocusRefusedField(it->second);
}

}  // namespace orun
