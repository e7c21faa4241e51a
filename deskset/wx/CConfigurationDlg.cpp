/*
 * Builds the configuration dialog's controls, hands what the user does to m_logic and copies the
 * logic's control state back into the window. Clicks, selections and slider moves end in Sync,
 * which mirrors that state and leaves the modal loop once the logic has a result; text edits go to
 * the logic without it. The constructor builds the window, but the controls get their values in
 * OpenControls, which ShowModal calls first. m_controls maps control ids to windows, so the logic
 * can name a control by number when a warning has to send the focus there.
 */
#include "deskset/wx/CConfigurationDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

#include "client/ClientTexts.h"
#include "client/wx/CAboutDlg.h"
#include "client/wx/WindowFunctions.h"
#include "client/wx/WxChoiceItems.h"
#include "client/wx/WxRefusedField.h"
#include "common/base/CSoftwareVersion.h"
#include "deskset/wx/DesksetIcons.h"

namespace orun {
namespace {

namespace Id = ConfigControlId;

constexpr int kAboutCommand = 16;
constexpr int kKeyboardBoxId = 2000;
constexpr double kTouchFontScale = 1.4;
constexpr int kGap = 6;

// The two audio groups differ in these ids and texts alone, so BuildDeviceGroup makes both from
// one row each. Row 0 is device 1 and row 1 is device 2.
struct GroupIds {
  int override, microphone, connector, output, level;
  const char* title;
  const char* integrated;
  const char* outputLabel;
};
constexpr GroupIds kGroupIds[2] = {
    {Id::kOverride1, Id::kMicrophone1, Id::kConnector1, Id::kOutput1, Id::kLevel1, "Headset / Primary Audio Device",
     "USING INTEGRATED HEADSET", "Select Earphone / Speaker"},
    {Id::kOverride2, Id::kMicrophone2, Id::kConnector2, Id::kOutput2, Id::kLevel2,
     "Speakerphone / Secondary Audio Device", "USING INTEGRATED SPEAKERPHONE", "Select Speaker"},
};

wxString Text(const std::string& text) { return wxString::FromUTF8(text); }

void ShowFlags(wxWindow& window, const ControlFlags& flags) {
  window.Show(flags.shown);
  window.Enable(flags.enabled);
}

// The text is written only when it differs, because Mirror also runs while the user is in the
// field and a rewrite could move the caret. ChangeValue sends no wxEVT_TEXT, so mirroring does not
// come back to the logic as typing.
void ShowEdit(wxTextCtrl& edit, const EditControl& control) {
  ShowFlags(edit, control);
  if (edit.GetValue() != Text(control.text)) edit.ChangeValue(Text(control.text));
}

// SetValue on a check box raises no click event, so showing the logic's state cannot call OnClick
// again.
void ShowCheck(wxCheckBox& check, const CheckControl& control) {
  ShowFlags(check, control);
  check.SetValue(control.checked);
}

// The scroll event types with the codes the logic knows (5 tracking, 8 end).
int ScrollCode(wxEventType type) {
  // A drag in progress gives the tracking code; letting go of the thumb and a settled change both
  // give the end code. The other scroll events, such as a page step, give 0, and the logic still
  // gets the slider's position with them.
  if (type == wxEVT_SCROLL_THUMBTRACK) return CConfigurationLogic::kSliderThumbTrack;
  if (type == wxEVT_SCROLL_CHANGED || type == wxEVT_SCROLL_THUMBRELEASE) return CConfigurationLogic::kSliderEndTrack;
  return 0;
}

}  // namespace

// m_logic is the first member to be constructed and is given *this as its host. At that moment the
// control map, the name resolution and the warning handler do not exist yet, so the logic's
// constructor must not call back into the dialog.
CConfigurationDlg::CConfigurationDlg(int templateId, wxWindow* parent, CProfileSettings& profile,
                                     IAudioDevices& devices)
    : wxDialog(parent, wxID_ANY, "Deskset Configuration", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_logic(templateId, profile, devices, *this) {
  SetWindowTitle(*this);
  SetIcons(DesksetIcons());
  // The font has to be set before Build: the controls inherit it when they are made, and Build
  // measures sample texts in it to size the edits and choices.
  if (m_logic.IsTouchTemplate()) SetFont(GetFont().Scaled(static_cast<float>(kTouchFontScale)));
  Build();
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { OnContextMenu(); });
  // The event is not skipped, so the close box does not run the toolkit's own closing. It counts
  // as Cancel, and Sync ends the modal loop if the logic agrees.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    m_logic.Cancel();
    Sync();
  });
  // A panel's dialog stays where it is put.
  Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    // Moving back is put off with CallAfter until this move event has been handled. The move back
    // raises an event of its own, and the comparison with m_place stops there instead of starting
    // another round.
    event.Skip();
    if (m_keepPlace && IsShown() && GetPosition() != m_place) CallAfter([this] { Move(m_place); });
  });
}

CConfigurationDlg::~CConfigurationDlg() = default;

// Registers the window under the id that the logic uses and reports its focus to the logic. The
// focus event must be skipped on, or the control would miss its own focus handling. Registering an
// id a second time replaces the window that Control returns.
void CConfigurationDlg::Remember(int id, wxWindow* window) {
  m_controls[id] = window;
  window->Bind(wxEVT_SET_FOCUS, [this, id](wxFocusEvent& event) {
    event.Skip();
    OnFocusChange(id);
  });
}

// Gives nullptr for an id that was not passed to Remember, so callers that take ids from outside
// must check the result.
wxWindow* CConfigurationDlg::Control(int controlId) const {
  const auto found = m_controls.find(controlId);
  return found != m_controls.end() ? found->second : nullptr;
}

wxChoice* CConfigurationDlg::AddChoice(wxWindow* parent, int id) {
  auto* choice = new wxChoice(parent, id);
  Remember(id, choice);
  // The logic hears of the new selection first; Sync then shows what the logic holds, which need
  // not be what the user picked.
  choice->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent& event) {
    m_logic.OnSelection(id, event.GetSelection());
    Sync();
  });
  return choice;
}

wxCheckBox* CConfigurationDlg::AddCheck(wxWindow* parent, int id, const char* text) {
  auto* check = new wxCheckBox(parent, id, text);
  Remember(id, check);
  // The toolkit has already flipped the box when this runs. Sync sets it again from the logic's
  // state, so a click the logic does not accept is undone on screen.
  check->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent& event) {
    m_logic.OnClick(id, event.IsChecked());
    Sync();
  });
  return check;
}

// Lays the dialog out from top to bottom: network and application settings side by side, the two
// audio groups side by side, the touch template's keyboard box, then the buttons. It reads nothing
// but the template from the logic, since the control values do not exist before OpenControls.
void CConfigurationDlg::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* settings = new wxBoxSizer(wxHORIZONTAL);
  settings->Add(BuildNetwork(), 1, wxEXPAND | wxRIGHT, kGap);
  settings->Add(BuildApplication(), 1, wxEXPAND);
  top->Add(settings, 0, wxEXPAND | wxALL, kGap);
  auto* audio = new wxBoxSizer(wxHORIZONTAL);
  audio->Add(BuildDeviceGroup(1), 1, wxEXPAND | wxRIGHT, kGap);
  audio->Add(BuildDeviceGroup(2), 1, wxEXPAND);
  top->Add(audio, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
  if (m_logic.IsTouchTemplate()) {
    auto* keyboard = new wxStaticBoxSizer(new wxStaticBox(this, kKeyboardBoxId, "Keyboard"), wxVERTICAL);
    // The panel is an empty place 220 high for the keyboard widget, which is put there by whoever
    // calls KeyboardArea.
    auto* area = new wxPanel(keyboard->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(-1, 220));
    keyboard->Add(area, 1, wxEXPAND | wxALL, kGap);
    top->Add(keyboard, 0, wxEXPAND | wxALL, kGap);
    m_keyboardArea = area;
    m_keyboardSizer = keyboard;
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, Id::kOk, "OK");
  // The toolkit id wxID_CANCEL makes Escape press this button, while the logic knows the same
  // button as Id::kCancel; that is why it is registered under a different id than it was made
  // with.
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  ok->SetDefault();
  Remember(Id::kOk, ok);
  Remember(Id::kCancel, cancel);
  // Neither button handler skips its event, so the toolkit's default handling of dialog buttons
  // does not close the window. The logic decides, and Sync acts on its result.
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_logic.Ok();
    Sync();
  });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_logic.Cancel();
    Sync();
  });
  buttons->Add(ok, 0, wxRIGHT, kGap);
  buttons->Add(cancel);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kGap);
  SetSizer(top);
  // The keyboard box starts hidden and takes no room until Mirror finds keyboardShown set.
  if (m_keyboardSizer) top->Show(m_keyboardSizer, false, true);
}

wxStaticBoxSizer* CConfigurationDlg::BuildNetwork() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Network Settings");
  wxWindow* parent = box->GetStaticBox();
  box->Add(new wxStaticText(parent, wxID_ANY, "Deskset IP Address"), 0, wxLEFT | wxTOP, kGap);
  m_clientAddress = AddChoice(parent, Id::kClientAddress);
  box->Add(m_clientAddress, 0, wxEXPAND | wxALL, kGap);
  box->Add(new wxStaticText(parent, wxID_ANY, "Crossbar IP Address"), 0, wxLEFT, kGap);
  auto* server = new wxBoxSizer(wxHORIZONTAL);
  m_serverAddress = new wxTextCtrl(parent, Id::kServerAddress);
  m_port = new wxTextCtrl(parent, Id::kPort, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                          wxTextValidator(wxFILTER_DIGITS));
  // The width comes from a sample of six digits in the current font, so the field grows with the
  // touch template's larger font.
  m_port->SetInitialSize(m_port->GetSizeFromTextSize(m_port->GetTextExtent("000000")));
  server->Add(m_serverAddress, 1, wxALIGN_CENTER_VERTICAL);
  server->Add(new wxStaticText(parent, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3);
  server->Add(m_port, 0, wxALIGN_CENTER_VERTICAL);
  box->Add(server, 0, wxEXPAND | wxALL, kGap);
  // Both edits get the same handler. The captures are written as id = id and edit = edit because
  // structured bindings cannot be captured by plain name before C++20. There is no Sync here, so
  // typing neither rewrites the controls nor ends the dialog.
  for (auto [id, edit] : {std::pair{Id::kServerAddress, m_serverAddress}, std::pair{Id::kPort, m_port}}) {
    Remember(id, edit);
    edit->Bind(wxEVT_TEXT, [this, id = id, edit = edit](wxCommandEvent&) {
      m_logic.OnTextChanged(id, edit->GetValue().ToStdString(wxConvUTF8));
    });
  }
  return box;
}

wxStaticBoxSizer* CConfigurationDlg::BuildApplication() {
  const bool touch = m_logic.IsTouchTemplate();
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Application Settings");
  wxWindow* parent = box->GetStaticBox();
  box->Add(AddCheck(parent, Id::kDomainAuthentication, "Use Domain Authentication"), 0, wxALL, kGap);
  auto* grid = new wxFlexGridSizer(2, kGap, kGap);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(parent, wxID_ANY, touch ? "Graphic Scheme" : "Graphics Scheme"), 0, wxALIGN_CENTER_VERTICAL);
  m_scheme = AddChoice(parent, Id::kGraphicScheme);
  grid->Add(m_scheme, 0, wxEXPAND);
  grid->Add(new wxStaticText(parent, wxID_ANY, "Selector Style"), 0, wxALIGN_CENTER_VERTICAL);
  m_style = AddChoice(parent, Id::kSelectorStyle);
  grid->Add(m_style, 0, wxEXPAND);
  // Wide enough for the longest item in the template's font.
  for (wxChoice* choice : {m_scheme, m_style}) choice->SetMinSize(wxSize(GetTextExtent("Medium").x + 8 * kGap, -1));
  grid->Add(new wxStaticText(parent, wxID_ANY, "Selector Scaling"), 0, wxALIGN_CENTER_VERTICAL);
  auto* scaling = new wxBoxSizer(wxHORIZONTAL);
  m_scaling = new wxTextCtrl(parent, Id::kSelectorScaling, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                             wxTextValidator(wxFILTER_DIGITS));
  m_scaling->SetInitialSize(m_scaling->GetSizeFromTextSize(m_scaling->GetTextExtent("0000")));
  Remember(Id::kSelectorScaling, m_scaling);
  // As with the address and the port, the logic gets the raw text as UTF-8. The validator filters
  // what is typed but does not keep the field from being empty, so the logic must cope with an
  // empty string.
  m_scaling->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    m_logic.OnTextChanged(Id::kSelectorScaling, m_scaling->GetValue().ToStdString(wxConvUTF8));
  });
  scaling->Add(m_scaling, 0, wxALIGN_CENTER_VERTICAL);
  scaling->Add(new wxStaticText(parent, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
  grid->Add(scaling);
  box->Add(grid, 0, wxEXPAND | wxALL, kGap);
  box->Add(AddCheck(parent, Id::kMaximizeWindow, touch ? "Maximize Window" : "Full Screen Display"), 0, wxALL, kGap);
  box->Add(AddCheck(parent, Id::kAlwaysOnTop, "Always On Top"), 0, wxALL, kGap);
  box->Add(AddCheck(parent, Id::kTouchScreen, "Touch Screen"), 0, wxALL, kGap);
  box->Add(AddCheck(parent, Id::kUsingQb50, "Using QB-50"), 0, wxALL, kGap);
  return box;
}

// device is 1 or 2 and is not checked. Device 2, for example, reads kGroupIds[1] and fills
// m_groups[1], which MirrorGroup(2) later shows.
wxStaticBoxSizer* CConfigurationDlg::BuildDeviceGroup(int device) {
  const GroupIds& ids = kGroupIds[device - 1];
  GroupWindows& group = m_groups[device - 1];
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, ids.title);
  wxWindow* parent = box->GetStaticBox();
  // The toolkit does not make a box as wide as its title.
  box->SetMinSize(wxSize(GetTextExtent(ids.title).x + 4 * kGap, -1));
  group.override = AddCheck(parent, ids.override, "Override");
  box->Add(group.override, 0, wxALL, kGap);
  group.integrated = new wxStaticText(parent, wxID_ANY, ids.integrated);
  group.integrated->SetFont(group.integrated->GetFont().Bold());
  box->Add(group.integrated, 0, wxALL, kGap);
  // The device choices and the level sit in a sizer of their own, so that MirrorGroup can hide
  // them together, labels included, when the integrated text takes their place.
  auto* devices = new wxBoxSizer(wxVERTICAL);
  const auto labelled = [&](const char* label, wxWindow* control) {
    devices->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, kGap);
    devices->Add(control, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  };
  group.microphone = AddChoice(parent, ids.microphone);
  labelled("Select Microphone", group.microphone);
  group.connector = AddChoice(parent, ids.connector);
  labelled("Select Microphone Connector", group.connector);
  devices->Add(new wxStaticText(parent, wxID_ANY, "Set Microphone Level"), 0, wxLEFT | wxRIGHT | wxTOP, kGap);
  auto* level = new wxBoxSizer(wxHORIZONTAL);
  group.level = new wxSlider(parent, ids.level, 0, 0, 100);
  Remember(ids.level, group.level);
  group.levelText = new wxStaticText(parent, wxID_ANY, "100%");
  level->Add(group.level, 1, wxALIGN_CENTER_VERTICAL);
  level->Add(group.levelText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
  devices->Add(level, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  const auto onScroll = [this, id = ids.level](wxScrollEvent& event) {
    m_logic.OnSlider(id, event.GetPosition(), ScrollCode(event.GetEventType()));
    Sync();
  };
  // The nine scroll events share one handler, and ScrollCode tells them apart. Dragging the thumb
  // to 40 sends position 40 with the tracking code; letting go sends 40 again with the end code.
  for (const auto* type : {&wxEVT_SCROLL_TOP, &wxEVT_SCROLL_BOTTOM, &wxEVT_SCROLL_LINEUP, &wxEVT_SCROLL_LINEDOWN,
                           &wxEVT_SCROLL_PAGEUP, &wxEVT_SCROLL_PAGEDOWN, &wxEVT_SCROLL_THUMBTRACK,
                           &wxEVT_SCROLL_THUMBRELEASE, &wxEVT_SCROLL_CHANGED}) {
    group.level->Bind(*type, onScroll);
  }
  group.output = AddChoice(parent, ids.output);
  labelled(ids.outputLabel, group.output);
  box->Add(devices, 1, wxEXPAND);
  group.devices = devices;
  return box;
}

// Takes effect once, so a test may call it before ShowModal without opening the logic twice.
// Settings such as the keyboard or the fixed server must be given before this call, because Open
// and the first Mirror work from them.
void CConfigurationDlg::OpenControls() {
  if (m_opened) return;
  m_opened = true;
  m_logic.Open();
  Mirror();
  // The length limits belong to the logic's edit controls and are read after Open, once for the
  // life of the dialog.
  m_serverAddress->SetMaxLength(static_cast<unsigned long>(m_logic.Controls().serverAddress.limit));
  m_port->SetMaxLength(static_cast<unsigned long>(m_logic.Controls().port.limit));
  m_scaling->SetMaxLength(static_cast<unsigned long>(m_logic.Controls().selectorScaling.limit));
  Fit();
  if (m_logic.IsTouchTemplate()) {
    // The whole screen also where no window manager maximises.
    SetSize(wxGetClientDisplayRect());
    MaximizeWithoutSystemMenu(*this);
    // The place to hold is taken when the dialog is shown, after it has its full size. Hiding
    // clears m_keepPlace, so a hidden dialog may be moved freely.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      event.Skip();
      m_place = GetPosition();
      m_keepPlace = event.IsShown();
    });
  } else {
    CentreOnParent();
  }
}

// Closing runs after the modal loop has returned. The dialog is hidden by then, so a warning
// raised there takes the parent window as its owner.
int CConfigurationDlg::ShowModal() {
  OpenControls();
  const int result = wxDialog::ShowModal();
  m_logic.Closing();
  return result;
}

// Copies in one direction, from the logic's controls to the window, and can be repeated at any
// time after OpenControls. It reads nothing back from the window except to avoid needless writes.
void CConfigurationDlg::Mirror() {
  const ConfigurationControls& c = m_logic.Controls();
  ShowFlags(*m_clientAddress, c.clientAddress);
  ShowTextChoices(*m_clientAddress, c.clientAddress.items, c.clientAddress.selection);
  ShowEdit(*m_serverAddress, c.serverAddress);
  ShowEdit(*m_port, c.port);
  ShowEdit(*m_scaling, c.selectorScaling);
  ShowFlags(*m_scheme, c.graphicScheme);
  ShowTextChoices(*m_scheme, c.graphicScheme.items, c.graphicScheme.selection);
  ShowFlags(*m_style, c.selectorStyle);
  ShowTextChoices(*m_style, c.selectorStyle.items, c.selectorStyle.selection);
  const std::pair<int, const CheckControl*> checks[] = {
      {Id::kDomainAuthentication, &c.domainAuthentication}, {Id::kMaximizeWindow, &c.maximizeWindow},
      {Id::kAlwaysOnTop, &c.alwaysOnTop},                   {Id::kTouchScreen, &c.touchScreen},
      {Id::kUsingQb50, &c.usingQb50}};
  // The cast holds because each of these ids was registered by AddCheck. An id added here without
  // a check box of its own would give a null or wrongly typed pointer.
  for (const auto& [id, check] : checks) ShowCheck(*static_cast<wxCheckBox*>(Control(id)), *check);
  MirrorGroup(1);
  MirrorGroup(2);
  // Through the keyboard's own sizer: a layout larger than the screen is
  // no longer the window's top sizer's (it scrolls).
  if (m_keyboardSizer) m_keyboardSizer->ShowItems(c.keyboardShown);
  // Controls that appear may need more room than the dialog has.
  const wxSize needed = GetSizer()->ComputeFittingWindowSize(this);
  // The dialog grows but does not shrink, each direction on its own: with 500 x 400 now and 520 x
  // 380 needed it becomes 520 x 400. A maximised dialog keeps its size.
  const wxSize size = GetSize();
  if (!IsMaximized() && (needed.x > size.x || needed.y > size.y)) SetSize(wxSize(std::max(needed.x, size.x), std::max(needed.y, size.y)));
  Layout();
}

// Shows either the integrated text or the device choices, not both. Device 1 is the headset and
// any other number the speakerphone.
void CConfigurationDlg::MirrorGroup(int device) {
  const DeviceGroupControls& c = device == 1 ? m_logic.Controls().headset : m_logic.Controls().speakerphone;
  GroupWindows& group = m_groups[device - 1];
  ShowCheck(*group.override, c.override);
  group.integrated->Show(c.integratedView);
  group.devices->ShowItems(!c.integratedView);
  ShowDeviceChoices(*group.microphone, c.microphone.choices, c.microphone.selection);
  ShowDeviceChoices(*group.connector, c.connector.choices, c.connector.selection);
  ShowDeviceChoices(*group.output, c.output.choices, c.output.selection);
  // The slider is left alone when it already stands at the logic's level, so mirroring during a
  // drag does not disturb the thumb.
  if (group.level->GetValue() != c.level) group.level->SetValue(c.level);
  group.levelText->SetLabel(Text(c.levelText));
}

// Mirrors first, so the controls show the final state even when the dialog ends. EndModal is valid
// only in a modal loop; a dialog driven without ShowModal therefore stays open, and its result is
// read from the logic.
void CConfigurationDlg::Sync() {
  Mirror();
  const CConfigurationLogic::Result result = m_logic.GetResult();
  if (result == CConfigurationLogic::Result::Running || !IsModal()) return;
  EndModal(result == CConfigurationLogic::Result::Ok ? wxID_OK : wxID_CANCEL);
}

// Mirrors without looking at the logic's result, so a focus change does not end the dialog here.
void CConfigurationDlg::OnFocusChange(int controlId) {
  m_logic.OnFocus(controlId);
  Mirror();
}

void CConfigurationDlg::OnContextMenu() {
  wxMenu menu;
  menu.Append(kAboutCommand, "&About ...");
  // The menu runs to its end inside this call and returns the chosen id, or another value when it
  // is dismissed, so no menu handler has to be bound.
  if (GetPopupMenuSelectionFromUser(menu) != kAboutCommand) return;
  CAboutDlg about(this, MakeAboutBoxTexts("Deskset", CSoftwareVersion(true).Format()), DesksetIconBitmap());
  about.ShowModal();
}

// Blocks until the message box is answered, unless a handler is set in its place. The focus step
// follows in both cases; controlId 0 means that no control is to blame, and an unknown id is
// treated the same way.
void CConfigurationDlg::ShowWarning(const std::string& text, const std::string& caption, int controlId) {
  if (m_warn) {
    m_warn(text, caption);
  } else {
    wxMessageBox(Text(text), Text(caption), wxOK | wxICON_EXCLAMATION, IsShown() ? this : GetParent());
  }
  // The toolkit gives the focus back to a control of its own choosing (the
  // first, when the window was made again meanwhile, as "Always On Top" does).
  FocusRefusedField(controlId != 0 ? Control(controlId) : nullptr);
}

// The answer comes outside the handler that asked for it, so nothing else would show its effect.
// done lets the logic act on it first; Sync then mirrors the outcome and closes the dialog if the
// logic has finished.
void CConfigurationDlg::ResolveServerName(const std::string& name, std::function<void(bool)> done) {
  m_resolution.Start(name, [this, done = std::move(done)](bool resolved) {
    done(resolved);
    Sync();
  });
}

}  // namespace orun
