/*
 * Drives the device list: it turns clicks and timer ticks into calls on the device sessions and
 * sends the resulting rows, selection and buttons to the view. Slots are indexed by device number,
 * while rows are sorted by login name, so RowOf translates between them whenever a row is touched.
 * Handlers change m_rows, the selection and the sessions first, then call UpdateButtons and
 * Publish, which passes on just the differences. Logins run one at a time: m_connecting holds the
 * device under way, or -1, and ConnectTick carries it on or starts the next one due.
 */
#include "portlink/CPortlinkDlgLogic.h"

#include <algorithm>
#include <utility>

#include "common/base/SystemTimerResolution.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::uint16_t kTimerResolutionMs = 4;

bool IsState(const IPortlinkDevice& device, SessionState state) { return device.GetState() == state; }

// As stored: a name too long to log in with is still shown.
std::string UserNameOf(int device) { return CDeviceRegistry(device).GetStoredUserName(); }

}  // namespace

CPortlinkDlgLogic::CPortlinkDlgLogic(IPortlinkDlgView& view, IPortlinkDevices& devices,
                                     std::function<void()> driverReset)
    : m_view(view), m_devices(devices), m_driverReset(std::move(driverReset)) {
  // Held for the life of this object; Destroy gives it back with 0.
  SetSystemTimerResolution(kTimerResolutionMs);
}

CPortlinkDlgLogic::~CPortlinkDlgLogic() { Destroy(); }

// Visits occupied slots in rising device number. The callback holds a reference into the slot, so
// it must not remove the device it was given; RemoveDevice is called from plain loops instead.
template <typename F>
void CPortlinkDlgLogic::ForEachDevice(F&& f) {
  for (int device = 0; device < CDeviceRegistry::kMaxDevices; ++device) {
    if (m_slots[device]) f(device, *m_slots[device]);
  }
}

// Null for an empty slot and for a number out of range, so -1, meaning no selection, can be passed
// without a check.
IPortlinkDevice* CPortlinkDlgLogic::Device(int device) const {
  if (device < 0 || device >= CDeviceRegistry::kMaxDevices) return nullptr;
  return m_slots[device].get();
}

// A logged-in device whose audio is lost takes the same colour as a failed login. Initial, the
// state of a device not ready to log in, shares the grey of a missing device.
std::uint32_t CPortlinkDlgLogic::RowColour(const IPortlinkDevice* device) {
  if (!device) return 0xC0C0C0;
  switch (device->GetState()) {
    case SessionState::Idle: return 0x000000;
    case SessionState::ReconnectPending:
    case SessionState::Connecting: return 0xFF0000;
    case SessionState::LoggedIn: return device->IsAudioLost() ? 0x0000F0 : 0x006400;
    case SessionState::Failed: return 0x0000F0;
    case SessionState::Initial: break;
  }
  return 0xC0C0C0;
}

// The answer about the server address is ignored here: the list is filled even without one, and
// the login handlers ask again. Rows are pushed before RefreshRow, which finds its row by device
// number and does nothing without it.
void CPortlinkDlgLogic::Start() {
  (void)ServerAddressPresent();
  for (int device = 0; device < CDeviceRegistry::kMaxDevices; ++device) {
    if (!CDeviceRegistry(device).Exists()) continue;  // a key without a user name goes
    m_slots[device] = m_devices.MakeDevice(device);
    if (!m_slots[device]) continue;
    ++m_count;
    m_rows.push_back(PortlinkRow{.device = device});
    RefreshRow(device);
  }
  SortRows();
  // A single device is selected at once, so its buttons work without a click; with several,
  // nothing is selected and the button for all of them is enabled.
  if (m_count == 1) {
    m_selectedRow = 0;
    m_selectedDevice = m_rows[0].device;
  }
  UpdateButtons();
  Publish();
}

// Runs once, whether called directly or by the destructor. The flag is set first so that a timer
// tick arriving during the shutdown is ignored by OnTimer.
void CPortlinkDlgLogic::Destroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  SetSystemTimerResolution(0);
  ForEachDevice([this](int, IPortlinkDevice& device) {
    if (device.IsConfigurationOpen()) device.CloseConfiguration();
    Logout(device);
  });
  for (auto& slot : m_slots) slot.reset();
  // An "Add" still open when the program ends leaves no key behind.
  for (int device = 0; device < CDeviceRegistry::kMaxDevices; ++device) {
    // The sessions are gone by now, so nothing they write while closing can bring the key back. An
    // added device that did get a name keeps its key.
    if (std::exchange(m_adding[device], false) && UserNameOf(device).empty()) CDeviceRegistry(device).Delete();
  }
  m_count = 0;
  m_connecting = -1;
}

// Reads the address again after the dialog instead of relying on a result from it, so a dialog
// left without entering one gives false and the caller stops.
bool CPortlinkDlgLogic::ServerAddressPresent() {
  if (!CDeviceRegistry(CDeviceRegistry::kProfileKey).GetServerIPAddress().empty()) return true;
  m_view.RunNetworkSettings();
  return !CDeviceRegistry(CDeviceRegistry::kProfileKey).GetServerIPAddress().empty();
}

int CPortlinkDlgLogic::RowOf(int device) const {
  const auto it = std::find_if(m_rows.begin(), m_rows.end(), [device](const PortlinkRow& row) { return row.device == device; });
  return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// Brings the session's configured flag and the row in line with the stored name. A 25-character
// name is returned by GetStoredUserName but reads as empty from GetUserName, which makes tooLong
// true; a 20-character name passes both and gets the ready text. Since this overwrites the status,
// it is not called for a logged-in device.
void CPortlinkDlgLogic::RefreshRow(int device) {
  const int row = RowOf(device);
  IPortlinkDevice* session = Device(device);
  if (row < 0 || !session) return;
  const std::string name = UserNameOf(device);
  // A name Crossbar cannot take leaves the device unconfigured, and says so.
  const bool tooLong = !name.empty() && CDeviceRegistry(device).GetUserName().empty();
  session->SetConfigured(!name.empty() && !tooLong);
  m_rows[row].loginName = name;
  if (name.empty() || tooLong) {
    m_rows[row].status = tooLong ? CDeviceRegistry::kLongUserNameText : "";
    m_rows[row].talkListenName.clear();
  } else {
    m_rows[row].status = kReadyText;
  }
}

// Names are read once per row, before sorting, so the comparison does no registry access. The
// order is by byte value: "Zoe" comes before "adam", and an unnamed row comes first. Equal names
// keep their previous order.
void CPortlinkDlgLogic::SortRows() {
  std::vector<std::pair<std::string, PortlinkRow>> keyed;
  keyed.reserve(m_rows.size());
  for (auto& row : m_rows) keyed.emplace_back(UserNameOf(row.device), std::move(row));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) m_rows[i] = std::move(keyed[i].second);
  // The selection belongs to the device, not the position, so its row number is looked up again
  // after the move.
  if (m_selectedDevice >= 0) m_selectedRow = RowOf(m_selectedDevice);
}

// A selected device has to have a row as well: while OnAdd has set the device but not yet its row,
// the row number still describes the earlier selection.
void CPortlinkDlgLogic::UpdateButtons() {
  const IPortlinkDevice* selected = m_selectedRow >= 0 ? Device(m_selectedDevice) : nullptr;
  m_buttons.edit = m_selectedRow >= 0;
  m_buttons.remove = selected != nullptr;
  m_buttons.login = selected && !IsState(*selected, SessionState::Initial);
  m_buttons.automaticLogin = selected && selected->IsAutomaticLogin();
  m_buttons.statistics = selected && IsState(*selected, SessionState::LoggedIn);
  m_buttons.add = m_count < CDeviceRegistry::kMaxDevices;
  m_buttons.loginAll = m_selectedRow < 0;
}

// Compares the current state with what the view was last given and sends the differences, so
// calling it after every tick is cheap. A changed sequence of devices resends the whole list;
// otherwise rows go out one by one.
void CPortlinkDlgLogic::Publish() {
  for (auto& row : m_rows) {
    row.colour = RowColour(Device(row.device));
    // The debug log keeps what the status column said, when it changed.
    const int shown = static_cast<int>(&row - m_rows.data());
    // The size test comes first, as a newly added row has no counterpart in m_shownRows to compare
    // with.
    const bool changed = shown >= static_cast<int>(m_shownRows.size()) || m_shownRows[shown].device != row.device ||
                         m_shownRows[shown].status != row.status;
    if (changed && !row.status.empty()) TracePrint("Device %03d status: %s", row.device, row.status.c_str());
  }
  if (m_shownRows.size() != m_rows.size() ||
      !std::equal(m_rows.begin(), m_rows.end(), m_shownRows.begin(),
                  [](const PortlinkRow& a, const PortlinkRow& b) { return a.device == b.device; })) {
    m_shownRows = m_rows;
    m_view.ShowRows(m_rows);
    // m_selectedRow is -1 or a row number, never -2, so the test below is sure to send the
    // selection again, even when nothing is selected.
    m_shownSelection = -2;  // a new list has no selection
  } else {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
      if (m_rows[i] == m_shownRows[i]) continue;
      m_shownRows[i] = m_rows[i];
      m_view.ShowRow(static_cast<int>(i), m_rows[i]);
    }
  }
  if (m_shownSelection != m_selectedRow) {
    m_shownSelection = m_selectedRow;
    m_view.SelectRow(m_selectedRow);
  }
  if (!m_buttonsShown || !(m_shownButtons == m_buttons)) {
    m_buttonsShown = true;
    m_shownButtons = m_buttons;
    m_view.ShowButtons(m_buttons);
  }
}

// Activating the selected row again clears the selection, which is how the button for all devices
// becomes available.
void CPortlinkDlgLogic::OnRowActivated(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  if (row == m_selectedRow) {
    m_selectedRow = m_selectedDevice = -1;
  } else {
    m_selectedRow = row;
    m_selectedDevice = m_rows[row].device;
  }
  UpdateButtons();
  Publish();
}

void CPortlinkDlgLogic::Logout(IPortlinkDevice& device) {
  if (IsState(device, SessionState::LoggedIn)) device.Logout();
}

// Logs a connected device out, or starts a login from Idle or Failed. In the other states a click
// changes nothing, so a login already waiting or running is not requested twice.
void CPortlinkDlgLogic::OnLoginSelected() {
  IPortlinkDevice* device = m_selectedRow >= 0 ? Device(m_selectedDevice) : nullptr;
  if (!device || !ServerAddressPresent()) return;
  if (IsState(*device, SessionState::LoggedIn)) {
    device->Logout();
    device->SetStatusText(kReadyText);
    m_rows[m_selectedRow].status = kReadyText;
    // Makes the next ConnectTick read the login name again, since it may have been edited during
    // the session.
    m_refresh[m_selectedDevice] = true;
  } else if (IsState(*device, SessionState::Idle) || IsState(*device, SessionState::Failed)) {
    if (m_connecting < 0) {
      StartConnect(m_selectedDevice);
    } else {
      // Another login is under way: this one follows it.
      device->SetPending();
      device->SetStatusText(kPendingText);
      m_rows[m_selectedRow].status = kPendingText;
    }
  }
  UpdateButtons();
  Publish();
}

// With at least one device logged in this logs out those that are, otherwise it queues the idle
// ones. With one logged in and two idle, the one is logged out and the two are left alone. Failed
// devices are not queued here.
void CPortlinkDlgLogic::OnLoginAll() {
  if (!ServerAddressPresent()) return;
  bool anyConnected = false;
  // Settled in a pass of its own: logging out changes the states, so deciding inside the second
  // loop would make the result depend on device order.
  ForEachDevice([&](int, IPortlinkDevice& device) { anyConnected |= IsState(device, SessionState::LoggedIn); });
  ForEachDevice([&](int number, IPortlinkDevice& device) {
    const char* status = nullptr;
    if (anyConnected && IsState(device, SessionState::LoggedIn)) {
      device.Logout();
      m_refresh[number] = true;
      status = kReadyText;
    } else if (!anyConnected && IsState(device, SessionState::Idle)) {
      device.SetPending();
      status = kPendingText;
    }
    if (!status) return;
    device.SetStatusText(status);
    m_rows[RowOf(number)].status = status;
  });
  UpdateButtons();
  Publish();
}

void CPortlinkDlgLogic::OnAutomaticLogin(bool on) {
  IPortlinkDevice* device = m_selectedRow >= 0 ? Device(m_selectedDevice) : nullptr;
  if (!device) return;
  // Stored for the next start as well as set in the running session, which AutomaticLoginTick
  // asks.
  CDeviceRegistry(m_selectedDevice).SetAutomaticLogin(on);
  device->SetAutomaticLogin(on);
  UpdateButtons();
  Publish();
}

// Takes the lowest free device number. The device stays marked in m_adding until its configuration
// window has closed, when WithdrawUnnamedAdds keeps or removes it.
void CPortlinkDlgLogic::OnAdd() {
  const auto free = std::find(m_slots.begin(), m_slots.end(), nullptr);
  if (free == m_slots.end()) return;
  const int device = static_cast<int>(free - m_slots.begin());
  *free = m_devices.MakeDevice(device);
  if (!*free) return;
  ++m_count;
  m_adding[device] = true;
  // Remembered so that the former selection can return if the addition is withdrawn.
  m_selectedBeforeAdd = m_selectedRow >= 0 ? m_selectedDevice : -1;
  m_selectedDevice = device;
  UpdateButtons();
  (*free)->ShowConfiguration();
  m_rows.push_back(PortlinkRow{.device = device});
  RefreshRow(device);
  SortRows();
  UpdateButtons();
  Publish();
}

void CPortlinkDlgLogic::OnEdit() {
  IPortlinkDevice* device = m_selectedRow >= 0 ? Device(m_selectedDevice) : nullptr;
  if (device) device->ShowConfiguration();
}

void CPortlinkDlgLogic::OnStatistics() {
  IPortlinkDevice* device = m_selectedRow >= 0 ? Device(m_selectedDevice) : nullptr;
  if (device) device->ShowStatistics();
}

// The row that moves up into the gap is selected next: of five rows, deleting row 2 selects the
// former row 3. Deleting the last one leaves no selection.
void CPortlinkDlgLogic::OnDelete() {
  const int device = m_selectedDevice;
  if (m_selectedRow < 0 || !Device(device) || !m_view.Ask(kDeleteQuestion)) return;
  const int row = RemoveDevice(device);
  if (row < static_cast<int>(m_rows.size())) {
    m_selectedRow = row;
    m_selectedDevice = m_rows[row].device;
  } else {
    m_selectedRow = m_selectedDevice = -1;
  }
  UpdateButtons();
  Publish();
}

// Needs an occupied slot with a row. The session is moved out first, so Device already gives null
// for this number while it closes. Returns the row it had; the caller must then repair the
// selection, as later rows have moved up by one.
int CPortlinkDlgLogic::RemoveDevice(int device) {
  std::unique_ptr<IPortlinkDevice> session = std::move(m_slots[device]);
  // Closing the window writes its level: the key goes after it.
  if (session->IsConfigurationOpen()) session->CloseConfiguration();
  Logout(*session);
  --m_count;
  // Frees the login turn if this device held it; otherwise no other login could start directly.
  if (m_connecting == device) m_connecting = -1;
  m_refresh[device] = false;
  m_adding[device] = false;
  session.reset();
  CDeviceRegistry(device).Delete();
  const int row = RowOf(device);
  m_rows.erase(m_rows.begin() + row);
  return row;
}

// Judges an added device once, when its window is no longer open: with a name it becomes an
// ordinary device, without one it is removed along with its key.
void CPortlinkDlgLogic::WithdrawUnnamedAdds() {
  bool withdrawn = false;
  for (int device = 0; device < CDeviceRegistry::kMaxDevices; ++device) {
    if (!m_adding[device] || !m_slots[device] || m_slots[device]->IsConfigurationOpen()) continue;
    m_adding[device] = false;
    if (!UserNameOf(device).empty()) continue;
    TracePrint("Device %03d: added without a login name, withdrawn", device);
    (void)RemoveDevice(device);
    withdrawn = true;
  }
  if (!withdrawn) return;
  // Falls back to the earlier selection just when the selected device is gone and the earlier one
  // still exists. The row is looked up in either case, because removals shift the rows.
  if (!Device(m_selectedDevice)) m_selectedDevice = Device(m_selectedBeforeAdd) ? m_selectedBeforeAdd : -1;
  m_selectedRow = m_selectedDevice >= 0 ? RowOf(m_selectedDevice) : -1;
  UpdateButtons();
}

void CPortlinkDlgLogic::StartConnect(int device) {
  IPortlinkDevice& session = *m_slots[device];
  session.SetStatusText(kAttemptingText);
  m_rows[RowOf(device)].status = kAttemptingText;
  // Published before the call, so the view has the attempt's text while ConnectAndLogin runs.
  Publish();
  FollowLogin(device, session.ConnectAndLogin());
}

// Acts on a login step's outcome: waiting keeps m_connecting set for the next ConnectTick, and an
// end of any kind clears it so that another device can have its turn.
void CPortlinkDlgLogic::FollowLogin(int device, LoginProgress progress) {
  IPortlinkDevice* session = Device(device);
  while (session && progress == LoginProgress::UpdateOffered) {
    m_connecting = device;
    // Timers go on during the dialog. This flag keeps ConnectTick from continuing the login
    // underneath it, and m_connecting makes a login clicked meanwhile wait.
    m_inUpdateDialog = true;
    const UpdateDialogResult result = m_view.RunUpdateDialog(session->UpdateDownload());
    m_inUpdateDialog = false;
    session = Device(device);  // the dialog pumped events
    if (session) progress = session->UpdateDialogEnded(result);
  }
  if (!session) {
    m_connecting = -1;
    return;
  }
  if (progress == LoginProgress::WaitingForUpdateCheck || progress == LoginProgress::WaitingForLoginResult) {
    m_connecting = device;
    return;
  }
  m_connecting = -1;
  if (progress == LoginProgress::Quit) {
    m_view.Quit();
    return;
  }
  const int row = RowOf(device);
  if (progress == LoginProgress::LoggedIn) {
    const std::string name = session->GetLabelText();
    const std::string listenOnly = session->GetListenOnlyLabelText();
    // Labels "Desk" and "Desk L" are shown as "Desk / Desk L"; without a listen-only label the
    // name stands alone.
    m_rows[row].talkListenName = listenOnly.empty() ? name : name + " / " + listenOnly;
    if (device == m_selectedDevice) UpdateButtons();
  } else {
    TracePrint("%s", session->GetStatusText().c_str());
  }
  m_rows[row].status = session->GetStatusText();
}

// The ticks just change state; buttons and rows are sent once afterwards. An unknown timer returns
// without publishing.
void CPortlinkDlgLogic::OnTimer(int id) {
  if (m_destroyed) return;
  switch (id) {
    case kAutomaticLoginTimer: AutomaticLoginTick(); break;
    case kConnectTimer: ConnectTick(); break;
    case kLinkCheckTimer: LinkCheckTick(); break;
    case kStatisticsTimer: StatisticsTick(); break;
    default: return;
  }
  UpdateButtons();
  Publish();
}

// Queues devices without connecting them, leaving ConnectTick to take them in turn. Failed is
// included, so an automatic login is tried again after a failure, except while the device waits
// for its audio host.
void CPortlinkDlgLogic::AutomaticLoginTick() {
  ForEachDevice([this](int number, IPortlinkDevice& device) {
    if (!device.IsAutomaticLogin() || device.IsWaitingForHost()) return;
    if (!IsState(device, SessionState::Idle) && !IsState(device, SessionState::Failed)) return;
    device.SetPending();
    device.SetStatusText(kPendingText);
    m_rows[RowOf(number)].status = kPendingText;
  });
}

void CPortlinkDlgLogic::ConnectTick() {
  ForEachDevice([this](int number, IPortlinkDevice& device) {
    // The single | evaluates both sides, so both requests are cleared together. With || a true
    // first side would leave m_refresh set and cause a second read on the next tick.
    if (device.TakeRowRefresh() | std::exchange(m_refresh[number], false)) {
      m_rows[RowOf(number)].loginName = UserNameOf(number);
    }
  });
  ForEachDevice([this](int number, IPortlinkDevice& device) {
    // Open but no longer visible means the window was dismissed; it is closed here, outside its
    // own event handling. This has to precede WithdrawUnnamedAdds, which skips devices whose
    // window is still open.
    if (!device.IsConfigurationOpen() || device.IsConfigurationVisible()) return;
    device.CloseConfiguration();
    if (!IsState(device, SessionState::LoggedIn)) RefreshRow(number);
  });
  WithdrawUnnamedAdds();
  if (m_inUpdateDialog) return;
  if (m_connecting >= 0 && m_slots[m_connecting]) {
    // The session core's progress carries the login; it says when it ends.
    FollowLogin(m_connecting, m_slots[m_connecting]->ContinueLogin());
    return;
  }
  bool anyConnecting = false;
  ForEachDevice([&](int, IPortlinkDevice& device) { anyConnecting |= IsState(device, SessionState::Connecting); });
  if (anyConnecting) return;
  // Starts one login per tick, lowest device number first; the others stay due and follow when
  // this one ends.
  for (int number = 0; number < CDeviceRegistry::kMaxDevices; ++number) {
    if (m_slots[number] && m_slots[number]->IsReconnectDue()) {
      StartConnect(number);
      return;
    }
  }
}

// A false result from the check marks the row as disconnected. Voice activity is reported in a
// second pass that reads the states afresh, after all links have been checked.
void CPortlinkDlgLogic::LinkCheckTick() {
  ForEachDevice([this](int number, IPortlinkDevice& device) {
    if (!IsState(device, SessionState::LoggedIn) || device.CheckLinkAndLine()) return;
    device.SetStatusText(kDisconnectedText);
    m_rows[RowOf(number)].status = kDisconnectedText;
    m_refresh[number] = true;
  });
  ForEachDevice([](int, IPortlinkDevice& device) {
    if (IsState(device, SessionState::LoggedIn)) device.ReportVoiceActivity();
  });
}

void CPortlinkDlgLogic::StatisticsTick() {
  ForEachDevice([](int, IPortlinkDevice& device) { device.UpdateStatistics(); });
  // The host's reset first: a server back in this tick is seen back at once.
  if (m_driverReset) m_driverReset();
  ForEachDevice([this](int number, IPortlinkDevice& device) {
    // A true result means the status text has changed with the audio host, so the row copies it.
    if (device.CheckAudioHost()) m_rows[RowOf(number)].status = device.GetStatusText();
  });
}

void CPortlinkDlgLogic::OnAudioSettings(int device) {
  if (IPortlinkDevice* session = Device(device)) session->RestartAudio();
}

// Asks the user just when a device is logged in; otherwise the program may close without a
// question.
bool CPortlinkDlgLogic::CanClose() {
  bool anyConnected = false;
  ForEachDevice([&](int, IPortlinkDevice& device) { anyConnected |= IsState(device, SessionState::LoggedIn); });
  return !anyConnected || m_view.Ask(kQuitQuestion);
}

}  // namespace orun
