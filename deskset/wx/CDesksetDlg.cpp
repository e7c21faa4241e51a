/*
 * Puts the panel on the screen: toolkit events go to m_keys and m_logic, and the window carries
 * out what those two ask for, such as sizes, shapes, menus and drags. Commands posted to the panel
 * are queued as events and reach the logic from the event loop. Run starts the panel, holds its
 * own loop until EndPanel stores a result, and then lets the logic clean up. A main window can
 * have one companion, a second CDesksetDlg made from the same parts and linked to it through both
 * the logic and the services.
 */
#include "deskset/wx/CDesksetDlg.h"

#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/region.h>
#include <wx/utils.h>

#include "client/ClientTexts.h"
#include "client/wx/CAboutDlg.h"
#include "client/wx/CStatusWindow.h"
#include "client/wx/CWxDeviceNotifications.h"
#include "client/wx/CWxWindowPosition.h"
#include "client/wx/WindowFunctions.h"
#include "client/IPanelDialogs.h"
#include "common/base/CSoftwareVersion.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IPanelWindowSession.h"
#include "deskset/ISelectorAssignmentPanel.h"
#include "deskset/PanelModel.h"
#include "deskset/ISelectorSession.h"
#include "deskset/PanelReport.h"
#include "deskset/SkinKeyTypes.h"
#include "deskset/VideoStreamSettings.h"
#include "deskset/wx/CWxSkinCanvas.h"
#include "deskset/wx/DesksetIcons.h"
#include "deskset/wx/PanelMenuIds.h"

namespace orun {

wxDEFINE_EVENT(EVT_ORUN_PANEL_COMMAND, wxThreadEvent);

namespace {

// What a queued panel event carries (the event's id).
enum EventKind : int { kOwnCommand = 1, kCompanionCommand = 2, kLabelListReload = 3 };

// Gives the panel's code for a key, or 0 for a key it has no use for. Letters come out as
// capitals, so 'a' (97) becomes 'A' (65); both Enter keys give '\r'. Digits give 0 here and reach
// the logic as characters through OnCharHook.
int KeyOf(const wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_RETURN: case WXK_NUMPAD_ENTER: return '\r';
    case WXK_ESCAPE: return 0x1B;
    case WXK_NUMPAD_ADD: return '+';
    case WXK_NUMPAD_SUBTRACT: return '-';
    default: break;
  }
  const int code = event.GetKeyCode();
  if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
  return code >= 'A' && code <= 'Z' ? code : 0;
}

// The item carries a toolkit id made from the command; the wxEVT_MENU handler in the constructor
// turns it back with CommandOfMenuItem. An item appended with the bare command would skip that
// mapping.
void AddItem(wxMenu& menu, int command, const wxString& text, bool enabled) {
  const int id = panel::MenuItemId(command);
  menu.Append(id, text);
  menu.Enable(id, enabled);
}

void AddCheck(wxMenu& menu, int command, const char* text, bool enabled, bool checked) {
  const int id = panel::MenuItemId(command);
  menu.AppendCheckItem(id, text);
  menu.Enable(id, enabled);
  menu.Check(id, checked);
}

PanelSelectorsOptions SelectorsOptions(const DesksetDlgOptions& options) {
  PanelSelectorsOptions selectors;
  selectors.groupPtt = options.groupPtt;
  selectors.refresh.noControls = options.noControls;
  selectors.refresh.panelModel = options.panelModel;
  return selectors;
}

}  // namespace

// The order of the members matters. MainWindowSources runs while m_services is being built; it
// reads m_companion and m_profile, changes m_parts and fills m_video and m_geoMapping, so those
// must all be declared before m_services. A companion gives its logic no IPanelWindow, as it
// cannot have a companion of its own.
CDesksetDlg::CDesksetDlg(wxWindow* parent, const Parts& parts)
    : CWxUndecorated(parent, wxID_ANY, "Deskset", wxDefaultPosition, wxSize(640, 400), wxBORDER_NONE | wxFRAME_SHAPED),
      m_parts(parts),
      m_session(parts.session),
      m_profile(parts.profile),
      m_devices(parts.devices),
      m_companion(parts.options.companion),
      m_hidden(parts.options.ipcEnable),
      m_keys(*this),
      m_services(MainWindowSources(parts.services),
                 {m_keys, *this, *this, SelectorsOptions(parts.options), static_cast<IEditModeWindow*>(this)}),
      m_logic(DesksetDlgParts{*this, m_keys, parts.session, parts.profile, m_timers,
                              parts.options.companion ? nullptr : static_cast<IPanelWindow*>(this),
                              m_services.Services(), parts.power},
              parts.options) {
  // The toolkit no longer clears the background before painting, which avoids flicker but leaves
  // OnPaint to cover the whole area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_services.SetAttention(&m_logic);
  m_keys.Settings().SetMainWindow(this);
  m_status = new CStatusWindow(this, 1013);
  m_status->Hide();
  m_position = std::make_unique<CWxWindowPosition>(*this, m_logic.PositionName(), true);
  Bind(EVT_ORUN_PANEL_COMMAND, &CDesksetDlg::OnPanelEvent, this);
  Bind(EVT_ORUN_DEVICE_CHANGE, &CDesksetDlg::OnDeviceChange, this);
  Bind(wxEVT_PAINT, &CDesksetDlg::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CDesksetDlg::OnLeftDown, this);
  // The toolkit sends the second press of a fast pair as a double click instead of a press.
  // Without this binding, quick repeated presses on a key would lose every second one.
  Bind(wxEVT_LEFT_DCLICK, &CDesksetDlg::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CDesksetDlg::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CDesksetDlg::OnMotion, this);
  // A move to (-1, -1) without buttons lies outside the client area, so the keys learn that the
  // pointer has left them.
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { m_keys.HitTest(MouseMessage::Move, 0, -1, -1, false); });
  Bind(wxEVT_RIGHT_DOWN, &CDesksetDlg::OnRightDown, this);
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { m_logic.OnContextMenu(); });
  Bind(wxEVT_SIZE, &CDesksetDlg::OnSize, this);
  Bind(wxEVT_CHAR_HOOK, &CDesksetDlg::OnCharHook, this);
  SetCanFocus(true);
  // The toolkit asserts when a window that captures the mouse does not handle the loss of the
  // capture. There is nothing else to do here.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  // The event is not skipped, so the window is not destroyed under Run; Run's loop ends and its
  // caller gets Closed.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndPanel(PanelResult::Closed); });
  Bind(wxEVT_QUERY_END_SESSION, [this](wxCloseEvent& event) {
    if (!m_logic.OnQueryEndSession()) event.Veto();
  });
  // A menu item carries its toolkit id; anything else (the dial pad's dial) its command.
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    const int command = panel::CommandOfMenuItem(event.GetId());
    m_logic.OnCommand(command >= 0 ? command : event.GetId(), 0);
  });
  if (!m_companion && parts.dialogs) {
    m_dialogs = parts.dialogs(*this, *this);
    m_session.SetDialogs(m_dialogs.get());
  }
}

CDesksetDlg::~CDesksetDlg() {
  if (m_dialogs) {
    // The session's dialogs go before the window they were made over.
    m_session.CloseDialogs();
    m_session.SetDialogs(nullptr);
  }
  m_deviceNotifications.reset();
  // The settings may name another window by now, so the entry is cleared only while it still
  // points to this one.
  if (m_keys.Settings().MainWindow() == this) m_keys.Settings().SetMainWindow(nullptr);
}

// Returns false when the logic refuses to open. The smallest size is set and the keys are fitted
// before Show, so the window appears in its laid-out size. With m_hidden set the panel runs
// without being shown.
bool CDesksetDlg::Start() {
  if (!m_companion) {
    SetWindowTitle(*this);
    SetIcons(DesksetIcons());
  }
  if (!m_logic.OnInitDialog()) return false;
  const SkinPoint minimum = m_logic.MinimumSize();
  SetMinSize(wxSize(minimum.x, minimum.y));
  m_keys.FitWindow(-1);
  if (!m_hidden) {
    Show();
    SetFocus();  // the panel has no control to take the keys: it takes them itself
  }
  return true;
}

// Runs the logic's OnDestroy on both ways out, also after a failed start.
PanelResult CDesksetDlg::Run() {
  if (!Start()) {
    m_logic.OnDestroy();
    return PanelResult::Closed;
  }
  // EndPanel may already have been called during Start, when there was no loop to stop. Entering
  // the loop then would wait for an exit that has been used up.
  if (!m_ended) {
    wxGUIEventLoop loop;
    m_loop = &loop;
    loop.Run();
    // The loop lives on this stack frame, so the pointer is cleared at once and a later EndPanel
    // finds none.
    m_loop = nullptr;
  }
  m_logic.OnDestroy();
  Hide();
  return m_result;
}

// The logic and the services are linked together, and nullptr unlinks both. Setting one side alone
// would leave the other with a window that may be gone.
void CDesksetDlg::SetCompanion(CDesksetDlg* companion) {
  m_companionWindow = companion;
  m_logic.SetCompanion(companion ? &companion->Logic() : nullptr);
  m_services.SetCompanion(companion ? &companion->m_services : nullptr);
}

// Runs from the constructor's initialiser list, before the services and the logic exist. A
// companion, or a panel without tables or a selector session, gets the sources as given. The
// functions made here keep references to the tables and the session, which must therefore outlive
// m_video and m_geoMapping.
PanelServiceSources CDesksetDlg::MainWindowSources(const PanelServiceSources& given) {
  PanelServiceSources sources = given;
  if (m_companion || given.tables == nullptr || given.selectorSession == nullptr) return sources;
  const CClientConfigurationData& tables = *given.tables;
  const ISelectorSession& session = *given.selectorSession;
  // Video is checked once per main window; each start reads its settings anew.
  m_video = std::make_unique<CWxPanelVideo>(*this, m_timers, [this, &tables, &session] {
    return ReadVideoStreamSettings(m_profile, tables, session.GetClientIndex());
  });
  m_video->SetStatusSayer([this](const std::string& text) { m_logic.SayVideoClosed(text); });
  m_geoMapping = std::make_unique<CGeoMappingPage>(m_timers, [this, &tables] { return ReadGeoMappingLogin(m_profile, tables); });
  sources.video = &m_video->Service();
  sources.geoMapping = m_geoMapping.get();
  m_parts.services.video = sources.video;  // the companion's selectors share it
  return sources;
}

// Returns true at once if there is a companion already, and false on a companion itself. The new
// window is linked before Start, so both sides can reach each other while it opens; if Start
// fails, DestroyCompanion undoes the link and the window.
bool CDesksetDlg::CreateCompanion() {
  if (m_companion) return false;
  if (m_companionWindow) return true;
  Parts parts = m_parts;
  parts.options.companion = true;
  SetCompanion(new CDesksetDlg(this, parts));
  if (m_companionWindow->Start()) return true;
  DestroyCompanion();
  return false;
}

void CDesksetDlg::ShowErrorMessage(const std::string& text) {
  wxMessageBox(wxString::FromUTF8(text), "Orun Deskset", wxOK | wxICON_ERROR, this);
}

void CDesksetDlg::RefreshFunctionKeys() {
  // The panel report is renewed only when the function keys were laid out again; RefreshPanel
  // renews it each time.
  if (m_services.RefreshFunctionKeys().laidOut) KeysChanged();
}

// --- Edit modes and the selector assignment --------------------------------------------

void CDesksetDlg::RefreshPanel() {
  m_services.RefreshPanel();
  KeysChanged();
}

void CDesksetDlg::OpenDialPad(std::string& dialText) {
  // There is one dial pad at a time, so an open one is closed before the next is placed.
  DestroyDialPad();
  const DialPadPlacement placement = PlaceDialPad(m_logic.IsMaximizedPanel(), GetScreenGeometry(), GetPosition().x);
  m_dialPad = new CDialPadDlg(this, dialText, placement);
  m_dialPad->Open();
}

void CDesksetDlg::DestroyDialPad() {
  // Destroy puts off the deletion of a top-level window, so the pointer is cleared here to keep
  // the dying pad from being used.
  if (m_dialPad) m_dialPad->Destroy();
  m_dialPad = nullptr;
}

void CDesksetDlg::SetSelectorKeyPassive(int key) { m_keys.Key(key).SetPassive(); }
void CDesksetDlg::DeactivateAllSelectors() { m_keys.DeactivateAllSelectors(false); }

void CDesksetDlg::ReleaseSelectorKey(int key) {
  // As the mouse would at the key's own (0, 0).
  const SkinRect& r = m_keys.Key(key).ClientRect();
  m_keys.ReleaseKey(key, r.left, r.top);
}

bool CDesksetDlg::IsStatusLineShown() const { return m_status->IsShown(); }

// --- Posted commands -------------------------------------------------------------

void CDesksetDlg::Queue(int kind, int id, std::uint32_t value) {
  // wxQueueEvent takes ownership of the event, so it is not deleted here. The value travels in a
  // long and is cut back to 32 bits on arrival: -1 is stored as 0xFFFFFFFF and OnPanelEvent reads
  // 0xFFFFFFFF again.
  auto* event = new wxThreadEvent(EVT_ORUN_PANEL_COMMAND, kind);
  event->SetInt(id);
  event->SetExtraLong(static_cast<long>(value));
  wxQueueEvent(this, event);
}

void CDesksetDlg::PostCommand(int id, std::int32_t value) { Queue(kOwnCommand, id, static_cast<std::uint32_t>(value)); }
void CDesksetDlg::PostLabelListReload() { Queue(kLabelListReload, 0, 0); }
void CDesksetDlg::PostCommand(std::uint32_t id, std::uint32_t parameter) {
  Queue(kOwnCommand, static_cast<int>(id), parameter);
}
void CDesksetDlg::PostToCompanion(int id, std::int32_t value) {
  Queue(kCompanionCommand, id, static_cast<std::uint32_t>(value));
}

// Runs from the event loop, so a command posted inside a handler is carried out after that handler
// has returned, not nested in it.
void CDesksetDlg::OnPanelEvent(wxThreadEvent& event) {
  const auto value = static_cast<std::uint32_t>(event.GetExtraLong());
  switch (event.GetId()) {
    case kOwnCommand: m_logic.OnCommand(event.GetInt(), value); break;
    case kCompanionCommand: m_logic.OnCompanionCommand(event.GetInt(), value); break;
    case kLabelListReload: m_session.ReloadSelectorAssignmentLabels(); break;
    default: break;
  }
}

// --- Key view host -----------------------------------------------------------------

int CDesksetDlg::StatusHeight() const { return m_status->IsShown() ? CStatusWindow::kHeight : 0; }

void CDesksetDlg::Invalidate(const SkinRect& r) { RefreshRect(wxRect(r.left, r.top, r.Width(), r.Height()), false); }

// The area for the keys is the client area without the status line at its foot. A window lower
// than the line gives height 0, not a negative one.
SkinRect CDesksetDlg::ClientRect() const {
  const wxSize size = GetClientSize();
  return {0, 0, size.GetWidth(), std::max(0, size.GetHeight() - StatusHeight())};
}

bool CDesksetDlg::IsMinimized() const { return IsIconized(); }
// Full screen counts as maximised because ShowMaximized uses one or the other.
bool CDesksetDlg::IsMaximized() const { return wxDialog::IsMaximized() || IsFullScreen(); }
// The frame is taken as equally thick on all sides, and what is left of the height is the caption.
// With 656 x 437 outside and 640 x 400 inside, the frame is 8 and the caption 437 - 400 - 16 = 21.
int CDesksetDlg::FrameWidth() const { return (GetSize().GetWidth() - GetClientSize().GetWidth()) / 2; }
int CDesksetDlg::FrameHeight() const { return FrameWidth(); }
int CDesksetDlg::CaptionHeight() const {
  return std::max(0, GetSize().GetHeight() - GetClientSize().GetHeight() - 2 * FrameHeight());
}

SkinRect CDesksetDlg::MonitorRect() const {
  // A window that lies on no display falls back to the first one.
  const int index = wxDisplay::GetFromWindow(this);
  const wxRect r = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
  // wxRect's right and bottom are the last pixels inside, while SkinRect's lie one beyond. A
  // screen 1920 wide from 0 has GetRight 1919 and gives right 1920.
  return {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
}

// The layout gives the window's size with the frame it believes in
// (FrameWidth, CaptionHeight); the frame is taken off again here, so the
// keys get their client area whatever the window manager's frame is.
void CDesksetDlg::ResizeWindow(int width, int height) {
  // With a frame of 8 and a caption of 21, a size of 656 x 437 becomes a client area of 640 x 400.
  // The status line's height is added because ClientRect takes it off again.
  SetClientSize(width - 2 * FrameWidth(), height - 2 * FrameHeight() - CaptionHeight() + StatusHeight());
}

// The panel without its caption has no frame: its keys are laid out again
// for the client area the toolkit now gives them.
void CDesksetDlg::FrameForgotten() {
  if (!IsMaximized() && !IsIconized()) m_keys.FitWindow(-1);
}

SkinPoint CDesksetDlg::CursorClientPosition() const {
  // A window not on the screen yet has no pointer over it (and the toolkit
  // would complain on standard error at every login).
  if (!IsShown() || GTKGetDrawingWindow() == nullptr) return {-1, -1};
  const wxPoint p = ScreenToClient(wxGetMousePosition());
  return {p.x, p.y};
}

// --- Window state ----------------------------------------------------------------------

void CDesksetDlg::SetCaption(bool shown) {
  m_caption = shown;
  // The window was made without a border style, so its decoration is switched on the GTK window
  // directly and the toolkit's style flags stay as they are.
  gtk_window_set_decorated(GTK_WINDOW(m_widget), shown ? TRUE : FALSE);
}

void CDesksetDlg::SetTopmost(bool on) {
  const long style = GetWindowStyleFlag();
  SetWindowStyleFlag(on ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP);
}

void CDesksetDlg::RaiseForAttention() {
  Raise();
  RequestUserAttention();
}

// The window grows or shrinks by the line's height, so the keys keep their area: a client height
// of 400 becomes 400 plus the line, and ClientRect still gives 400. The early return matters,
// since a second call with the same value would change the height again.
void CDesksetDlg::ShowStatusLine(bool shown) {
  if (m_status->IsShown() == shown) return;
  const wxSize size = GetClientSize();
  m_status->Show(shown);
  SetClientSize(size.GetWidth(), size.GetHeight() + (shown ? 1 : -1) * CStatusWindow::kHeight);
  PlaceStatusLine();
  KeysChanged();
}

void CDesksetDlg::SetStatusText(const std::string& text) { m_status->SetStatusText(wxString::FromUTF8(text)); }

void CDesksetDlg::PlaceStatusLine() {
  if (!m_status->IsShown()) return;
  const SkinRect keys = ClientRect();
  // ClientRect already leaves out the line, so the bottom of the key area is the line's top edge.
  m_status->SetSize(0, keys.bottom, keys.Width(), CStatusWindow::kHeight);
}

void CDesksetDlg::SetShape(const std::optional<SkinRect>& shape) {
  if (!shape) {
    // An empty region only forgets the toolkit's copy: the window and its
    // client area (whose shape also decides where the mouse is taken) keep
    // their cut until each shape is removed.
    wxDialog::SetShape(wxRegion());
    // Both the top-level window and its client widget carry a cut. Either may have no GDK window
    // before it is realised, and is then passed over; a null region removes the cut.
    for (GtkWidget* widget : {m_widget, m_wxwindow}) {
      if (GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr) {
        gdk_window_shape_combine_region(window, nullptr, 0, 0);
      }
    }
    return;
  }
  const SkinRect& r = *shape;
  wxRegion region(r.left, r.top, r.Width(), r.Height());
  // The status line stays visible under a compact panel.
  if (m_status->IsShown()) region.Union(m_status->GetRect());
  wxDialog::SetShape(region);
}

void CDesksetDlg::ShowMaximized(bool fullScreen) {
  if (fullScreen) {
    ShowFullScreen(true);
  } else {
    Maximize(true);
  }
}

void CDesksetDlg::ShowMinimized() {
  // Full screen is left before the window is minimised, so that restoring it does not bring the
  // full screen back.
  if (IsFullScreen()) ShowFullScreen(false);
  Iconize(true);
}

// Undoes whichever of full screen, minimised and maximised applies.
void CDesksetDlg::ShowRestored() {
  if (IsFullScreen()) ShowFullScreen(false);
  if (IsIconized()) Iconize(false);
  Maximize(false);
}

// The name passed in is not used here or in SavePosition: m_position was given the logic's
// position name when the window was made.
void CDesksetDlg::RestorePosition(const char*) { m_position->Restore(m_profile); }
void CDesksetDlg::SavePosition(const char*) { m_position->Save(m_profile); }
void CDesksetDlg::Beep() { wxBell(); }

void CDesksetDlg::RunAboutBox() {
  CAboutDlg about(this, MakeAboutBoxTexts("Deskset", CSoftwareVersion(true).Format()), DesksetIconBitmap());
  about.ShowModal();
}

void CDesksetDlg::ShowWindowMenu(const WindowMenuState& s) {
  using namespace panel;
  wxMenu menu;
  AddItem(menu, kRestore, "Restore", s.restore);
  AddItem(menu, kMinimize, "Minimize", s.minimize);
  AddItem(menu, kMaximize, "Maximize", s.maximize);
  AddItem(menu, kCompact, "Compact", s.compact);
  AddItem(menu, kExpand, "Expand", s.expand);
  menu.AppendSeparator();
  AddItem(menu, kSelectorVolumeReset, "Selector Volume Reset", s.selectorVolumeReset);
  AddItem(menu, kMicrophone, "Microphone On/Off", s.microphone);
  AddItem(menu, kSpeaker, "Speaker On/Off", s.speaker);
  AddItem(menu, kMasterVolumeUpMenu, "Master Volume +", s.masterVolumeUp);
  AddItem(menu, kMasterVolumeDownMenu, "Master Volume -", s.masterVolumeDown);
  menu.AppendSeparator();
  AddCheck(menu, kAlwaysOnTop, "Always on Top", s.alwaysOnTop, s.alwaysOnTopChecked);
  AddCheck(menu, kStatusWindow, "Status Window", s.statusWindow, s.statusWindowChecked);
  menu.AppendSeparator();
  AddItem(menu, kAbout, "&About ...", s.about);
  // PopupMenu returns once the menu is closed, so the menu can live on the stack. The choice
  // arrives through the wxEVT_MENU handler.
  PopupMenu(&menu);
}

void CDesksetDlg::ShowSelectorMenu(const SelectorMenuState& s) {
  using namespace panel;
  wxMenu menu;
  AddItem(menu, kSelectorVolumeUpFromMenu, "Selector Volume +", s.volumeUp);
  AddItem(menu, kSelectorVolumeDownFromMenu, "Selector Volume -", s.volumeDown);
  // Resetting the volume is offered whatever the selector's state, unlike the other entries, which
  // follow it.
  AddItem(menu, kSelectorVolumeReset, "Selector Volume Reset", true);
  menu.AppendSeparator();
  AddItem(menu, kReleaseRemoteTalk, "Release Remote Talk", s.entries.releaseRemoteTalk);
  AddItem(menu, kClientLogin, s.entries.ClientLoginText(), s.entries.clientLogin);
  AddItem(menu, kDialPadFromMenu, "Dial Pad", s.entries.dialPad);
  AddItem(menu, kDisconnect, "Disconnect", s.entries.disconnect);
  PopupMenu(&menu);
}

bool CDesksetDlg::AskShutDown() {
  wxMessageDialog question(this, "Are you sure you wish to shutdown the Orun Deskset?", "Orun Deskset Shutdown",
                           wxYES_NO | wxICON_QUESTION);
  return question.ShowModal() == wxID_YES;
}

// The pointer is copied first because SetCompanion(nullptr) clears the member. The links are cut
// before the companion's logic shuts down, so nothing on this side can call into it while it goes.
void CDesksetDlg::DestroyCompanion() {
  if (!m_companionWindow) return;
  CDesksetDlg* companion = m_companionWindow;
  SetCompanion(nullptr);
  companion->Logic().OnDestroy();  // its position is kept, its timers stop
  companion->Destroy();
}

void CDesksetDlg::StartDeviceNotifications() {
  // Without an audio device source there are no notifications; stopping them is then harmless.
  if (m_devices) m_deviceNotifications = std::make_unique<CWxDeviceNotifications>(*m_devices, *this);
}

void CDesksetDlg::StopDeviceNotifications() { m_deviceNotifications.reset(); }

// The first result stands and later calls are ignored. Without a running loop the result is only
// stored, and Run checks m_ended before it enters one.
void CDesksetDlg::EndPanel(PanelResult result) {
  if (m_ended) return;
  m_ended = true;
  m_result = result;
  if (m_loop) m_loop->Exit();
}

void CDesksetDlg::KeysChanged() {
  // The report is the main window's: a companion's keys would replace it.
  if (m_companion || m_reportPending) return;
  // Many changes in a row lead to one report: the flag holds back further requests until the
  // queued call has run, and that call writes the keys as they are by then.
  m_reportPending = true;
  CallAfter([this] {
    m_reportPending = false;
    (void)WritePanelReport(m_keys);
  });
}

// --- Events --------------------------------------------------------------------------

void CDesksetDlg::OnPaint(wxPaintEvent&) {
  // The paint DC is made even if no graphics context can be had, since GTK expects each paint
  // event to be answered. The context is declared after the DC, so it is finished before the DC
  // goes.
  wxPaintDC dc(this);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  CWxSkinCanvas canvas(*gc, m_cache);
  m_keys.Paint(canvas, true);
}

// Hands the drag to the window manager. GTK needs the time of the current event, so this must be
// called from within a mouse handler, and an own capture must be let go first or the window
// manager could not take the pointer. m_sizing stays set until the next motion event reaches this
// window.
void CDesksetDlg::BeginWindowDrag(bool resize, bool leftEdge) {
  const wxPoint p = wxGetMousePosition();
  GtkWindow* window = GTK_WINDOW(m_widget);
  const guint32 time = gtk_get_current_event_time();
  if (HasCapture()) ReleaseMouse();
  if (resize) {
    m_sizing = true;
    gtk_window_begin_resize_drag(window, leftEdge ? GDK_WINDOW_EDGE_WEST : GDK_WINDOW_EDGE_EAST, 1, p.x, p.y, time);
  } else {
    gtk_window_begin_move_drag(window, 1, p.x, p.y, time);
  }
}

void CDesksetDlg::OnLeftDown(wxMouseEvent& event) {
  const SkinPoint p{event.GetX(), event.GetY()};
  // A press is tried on the resizing edges first, then on the keys, and last on the empty panel,
  // where the logic decides whether it moves the window.
  const CDesksetDlgLogic::EdgeHit edge = m_logic.HitEdge(p);
  if (edge != CDesksetDlgLogic::EdgeHit::None) {
    BeginWindowDrag(true, edge == CDesksetDlgLogic::EdgeHit::Left);
    return;
  }
  const int hit = m_keys.HitTest(MouseMessage::LeftButtonDown, kMouseLeftButton, p.x, p.y, false);
  if (hit >= 0) {
    // With the mouse captured, a release outside the window still reaches OnLeftUp, so a pressed
    // key does not stay down.
    if (!HasCapture()) CaptureMouse();
    return;
  }
  if (m_logic.OnEmptyPress(p.x, p.y)) BeginWindowDrag(false, false);
}

void CDesksetDlg::OnLeftUp(wxMouseEvent& event) {
  // The capture goes first, so whatever the key sets off finds the mouse free.
  if (HasCapture()) ReleaseMouse();
  m_keys.HitTest(MouseMessage::LeftButtonUp, 0, event.GetX(), event.GetY(), false);
}

void CDesksetDlg::OnMotion(wxMouseEvent& event) {
  // During an edge drag the window manager holds the pointer, so the first motion seen here means
  // that the drag is over.
  if (m_sizing) {
    // The edge drag has ended: the window takes the size of its columns.
    m_sizing = false;
    m_keys.FitWindow(-1);
  }
  const SkinPoint p{event.GetX(), event.GetY()};
  SetCursor(m_logic.HitEdge(p) != CDesksetDlgLogic::EdgeHit::None ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
  const std::uint32_t buttons = event.LeftIsDown() ? kMouseLeftButton : 0;
  const int hit = m_keys.HitTest(MouseMessage::Move, buttons, p.x, p.y, false);
  m_logic.OnPointerOver(hit);
}

void CDesksetDlg::OnRightDown(wxMouseEvent& event) {
  m_logic.OnRightButtonDown(m_keys.HitTest(MouseMessage::Other, 0, event.GetX(), event.GetY(), false));
  event.Skip();  // the context menu follows
}

void CDesksetDlg::OnSize(wxSizeEvent&) {
  // Not skipped: the dialog's own layout would stretch its only child, the
  // status line, over the keys.
  if (m_sizing) m_logic.OnSizing(m_keys.KeyArea().Width());
  // The logic may change the layout for the new size, so the status line is placed after it.
  m_logic.OnSize();
  PlaceStatusLine();
}

// A key without modifiers is offered to the logic as a command first. If the logic does not take
// it, or Shift or another modifier is down, a printable key goes on as a character. The rest is
// skipped to the toolkit: an Escape the logic leaves, for example, is below the space character.
void CDesksetDlg::OnCharHook(wxKeyEvent& event) {
  const int key = KeyOf(event);
  if (key != 0 && !event.HasAnyModifiers() && m_logic.OnKeyDown(key)) return;
  const wxChar ch = event.GetUnicodeKey();
  if (ch != WXK_NONE && ch >= ' ') {
    m_logic.OnChar(static_cast<int>(ch));
    return;
  }
  event.Skip();
}

void CDesksetDlg::OnDeviceChange(wxThreadEvent& event) {
  const auto kind = static_cast<AudioDeviceEvent::Kind>(event.GetInt());
  // Any kind other than Added is passed on as a removal.
  const DeviceChange change = kind == AudioDeviceEvent::Kind::Added ? DeviceChange::Arrival : DeviceChange::Removal;
  const std::string device = event.GetString().utf8_string();
  // An event without a device name is about the sound server itself, so the logic gets that as the
  // name.
  m_logic.OnDeviceChange(change, device.empty() ? "sound server" : device);
}

}  // namespace orun
