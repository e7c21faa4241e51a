// The device list window's logic over fake device sessions and the real
// registry in a private folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "portlink/CDeviceRegistry.h"
#include "portlink/CPortlinkDlgLogic.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/PortlinkDlgFakes.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::CFakeDevice;

// Runs the logic against a registry in a temporary folder. A test first adds keys and scripts,
// then calls Start, which reads the registry, and from then on plays the user and the timers by
// hand.
class PortlinkDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetupRegistryProfile(""));
    // Without a server address the logic offers the network settings instead of logging in, so the
    // tests get one by default.
    ASSERT_TRUE(CDeviceRegistry(CDeviceRegistry::kProfileKey).SetServerIPAddress("127.0.0.1"));
  }
  static void AddKey(int device, const std::string& name) {
    CDeviceRegistry key(device);
    ASSERT_TRUE(key.Create());
    // An empty name leaves a key that exists but has no login name, a case the logic treats
    // separately.
    if (!name.empty()) {
      ASSERT_TRUE(key.SetUserName(name));
    }
  }
  CPortlinkDlgLogic& Start() {
    // emplace destroys an earlier logic first, so a reference returned by a previous Start must
    // not be used again.
    m_logic.emplace(m_view, m_devices);
    m_logic->Start();
    return *m_logic;
  }
  // Valid only while the logic holds the device. at() throws if none was made for that number.
  CFakeDevice& Fake(int device) { return *m_devices.devices.at(device); }
  void Tick(int id, int times = 1) {
    // No time passes: a timer's tick is just a call, so the tests decide the order of the timers.
    for (int i = 0; i < times; ++i) m_logic->OnTimer(id);
  }
  // Selects the row showing device.
  void Select(int device) {
    for (std::size_t i = 0; i < m_logic->Rows().size(); ++i) {
      // Activating the selected row would deselect it, so a row that is already selected is left
      // alone.
      if (m_logic->Rows()[i].device == device && m_logic->SelectedRow() != static_cast<int>(i)) {
        m_logic->OnRowActivated(static_cast<int>(i));
      }
    }
  }

  // Members are destroyed in reverse order, so the logic goes first, while the view, the devices
  // and the folder it works with still exist.
  test::CTempFolder m_temp;
  test::CRecordingDlgView m_view;
  test::CFakeDevices m_devices;
  std::optional<CPortlinkDlgLogic> m_logic;
};

constexpr int kConnect = CPortlinkDlgLogic::kConnectTimer;

TEST_F(PortlinkDlg, StartShowsTheRegistrysDevicesSortedAndSelectsALoneOne) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> keys;
    std::vector<std::string> rows;  // login names in order
    int selected;
  };
  const Case cases[] = {
      {"no keys", {}, {}, -1},
      {"one device", {{7, "Radio"}}, {"Radio"}, 0},
      {"a key without a name", {{0, ""}, {3, "Radio"}}, {"Radio"}, 0},
      {"sorted by name", {{0, "zulu"}, {1, "Alpha"}, {2, "beta"}}, {"Alpha", "beta", "zulu"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a folder of its own, and SetUp runs again to write the profile and server
    // address there.
    test::CTempFolder temp;
    SetUp();
    for (const auto& [device, name] : c.keys) AddKey(device, name);
    // Clearing the maps is possible because the Destroy that ended the previous case has already
    // released the devices that refer to them.
    m_devices = {};
    m_view = {};
    CPortlinkDlgLogic& logic = Start();
    std::vector<std::string> names;
    for (const PortlinkRow& row : m_view.rows) {
      names.push_back(row.loginName);
      EXPECT_EQ(row.status, "Ready to Connect");
      EXPECT_EQ(row.colour, 0x000000u);
    }
    EXPECT_EQ(names, c.rows);
    EXPECT_EQ(m_view.selected, c.selected);
    // A device that is alone gets selected, which enables the buttons for one device and turns
    // "login all" off; without a selection it is the other way round.
    const bool one = c.selected == 0;
    EXPECT_EQ(m_view.buttons, (PortlinkButtons{.edit = one, .remove = one, .login = one, .statistics = false,
                                                .add = true, .loginAll = !one}));
    // Only a key that opens and has no name fails this. In the other cases slot 0 is either
    // missing or called "zulu".
    EXPECT_FALSE(CDeviceRegistry(0).Open() && CDeviceRegistry(0).GetUserName().empty()) << "nameless key deleted";
    logic.Destroy();
  }
}

TEST_F(PortlinkDlg, RowColourFollowsTheState) {
  const std::pair<SessionState, std::uint32_t> cases[] = {
      {SessionState::Initial, 0xC0C0C0}, {SessionState::Idle, 0x000000},     {SessionState::ReconnectPending, 0xFF0000},
      {SessionState::Connecting, 0xFF0000}, {SessionState::LoggedIn, 0x006400}, {SessionState::Failed, 0x0000F0}};
  // Declared before the device, which refers to both until it is destroyed.
  test::FakeDeviceScript script;
  test::FakeDeviceLog log;
  CFakeDevice device(script, log);
  for (const auto& [state, colour] : cases) {
    device.state = state;
    EXPECT_EQ(CPortlinkDlgLogic::RowColour(&device), colour) << static_cast<int>(state);
  }
  // A row without a device gets the same colour as one in the Initial state.
  EXPECT_EQ(CPortlinkDlgLogic::RowColour(nullptr), 0xC0C0C0u);
}

// The names are chosen so that the two orders differ: device 4 is "aaa" in row 0, device 2 is
// "zzz" in row 1. Device 2 connecting first shows that the device number decides, not the row.
TEST_F(PortlinkDlg, PendingDevicesConnectInDeviceOrderOneAtATimeWithoutBlocking) {
  AddKey(4, "aaa");
  AddKey(2, "zzz");
  // The one waiting tick keeps device 2 in Connecting across a timer call, during which device 4
  // must not start.
  m_devices.scripts[2] = {.ticksToLogIn = 1, .label = "Desk", .listenOnly = "Monitor"};
  m_devices.scripts[4] = {.ticksToLogIn = 0, .label = "Radio"};
  // This marks the devices as pending; the connecting is left to the timer.
  Start().OnLoginAll();
  EXPECT_EQ(m_view.rows[0].status, "Connection Pending");
  EXPECT_EQ(m_view.rows[0].colour, 0xFF0000u);

  Tick(kConnect);  // device 2 starts, its answer not yet there
  EXPECT_EQ(Fake(2).GetState(), SessionState::Connecting);
  EXPECT_EQ(m_view.rows[1].status, "Attempting to connect with Crossbar...");
  EXPECT_EQ(m_devices.logs[4].connects, 0);
  Tick(kConnect);  // device 2 logs in; 4 waits for the next tick
  EXPECT_EQ(m_view.rows[1].status, "Connected");
  EXPECT_EQ(m_view.rows[1].talkListenName, "Desk / Monitor");
  EXPECT_EQ(m_view.rows[1].colour, 0x006400u);
  EXPECT_EQ(m_devices.logs[4].connects, 0);
  Tick(kConnect);
  EXPECT_EQ(m_view.rows[0].talkListenName, "Radio");
  EXPECT_EQ(Fake(4).GetState(), SessionState::LoggedIn);
  EXPECT_EQ(m_view.buttons.loginAll, true);

  // All devices again: every connected one logs out, none logs in.
  Fake(4).state = SessionState::Idle;
  // One connected device is enough to make this a logout for the whole list, so the idle device 4
  // is not connected.
  m_logic->OnLoginAll();
  EXPECT_EQ(m_devices.logs[2].logouts, 1);
  EXPECT_EQ(Fake(2).GetState(), SessionState::Idle);
  EXPECT_EQ(Fake(4).GetState(), SessionState::Idle);
  EXPECT_EQ(m_view.rows[1].status, "Ready to Connect");
}

TEST_F(PortlinkDlg, SelectedDeviceLogsInAndOutAndItsButtonsFollow) {
  AddKey(0, "Radio");
  m_devices.scripts[0] = {.ticksToLogIn = 0};
  Start();
  // The lone device was selected by Start, and with no waiting ticks it is logged in when this
  // call returns. The same call on a connected device logs it out.
  m_logic->OnLoginSelected();
  EXPECT_EQ(Fake(0).GetState(), SessionState::LoggedIn);
  EXPECT_TRUE(m_view.buttons.statistics);
  EXPECT_FALSE(m_view.buttons.loginAll);
  m_logic->OnLoginSelected();
  EXPECT_EQ(m_devices.logs[0].logouts, 1);
  EXPECT_EQ(m_view.rows[0].status, "Ready to Connect");
  EXPECT_FALSE(m_view.buttons.statistics);

  m_logic->OnAutomaticLogin(true);
  // Read through a fresh registry object, which shows that the choice was stored and not just
  // displayed.
  EXPECT_TRUE(CDeviceRegistry(0).GetAutomaticLogin());
  EXPECT_TRUE(m_view.buttons.automaticLogin);

  m_logic->OnRowActivated(0);  // deselects
  EXPECT_EQ(m_view.selected, -1);
  EXPECT_EQ(m_view.buttons, (PortlinkButtons{.add = true, .loginAll = true}));
  m_logic->OnLoginSelected();  // nothing selected: nothing happens
  // Still the single connect from the start of the test.
  EXPECT_EQ(m_devices.logs[0].connects, 1);
}

TEST_F(PortlinkDlg, WithoutAServerAddressTheSettingsAreOfferedAndLoginsDoNothing) {
  // Takes back the address written by SetUp; this must come before Start, which already looks for
  // it.
  ASSERT_TRUE(CDeviceRegistry(CDeviceRegistry::kProfileKey).SetServerIPAddress(""));
  AddKey(0, "Radio");
  Start();
  EXPECT_EQ(m_view.networkSettings, 1);
  m_logic->OnLoginSelected();
  // Deselects the lone device, because "login all" goes with having no selection.
  m_logic->OnRowActivated(0);
  m_logic->OnLoginAll();
  // One offer came from Start, one from the login of the selected device and one from the login of
  // all.
  EXPECT_EQ(m_view.networkSettings, 3);
  // The refused logins must not have left a device pending, or these ticks would connect it.
  Tick(kConnect, 3);
  EXPECT_EQ(m_devices.logs[0].connects, 0);
}

TEST_F(PortlinkDlg, AutomaticLoginRetriesAFailedDeviceEveryFiveSeconds) {
  AddKey(0, "Radio");
  // Set before Start, because the factory copies the flag when it makes the device.
  m_devices.automatic[0] = true;
  m_devices.scripts[0] = {.ticksToLogIn = 0, .succeeds = false};
  Start();
  for (int round = 1; round <= 2; ++round) {
    Tick(CPortlinkDlgLogic::kAutomaticLoginTimer);
    EXPECT_EQ(m_view.rows[0].status, "Connection Pending");
    // The first tick makes the attempt and it fails. The other two must leave the failed device
    // alone until the automatic login timer marks it pending again, so the count grows by one a
    // round.
    Tick(kConnect, 3);  // one try, then nothing until the next 5 s tick
    EXPECT_EQ(m_devices.logs[0].connects, round);
    EXPECT_EQ(m_view.rows[0].status, "ERROR: refused");
    EXPECT_EQ(m_view.rows[0].colour, 0x0000F0u);
  }
}

TEST_F(PortlinkDlg, LinkCheckShowsALostLinkAndReportsVoiceOfConnectedDevicesOnly) {
  AddKey(0, "Radio");
  AddKey(1, "Trunk");
  m_devices.scripts[0] = {.ticksToLogIn = 0};
  Start();
  // With two devices Start selects none, so the row has to be picked first.
  Select(0);
  m_logic->OnLoginSelected();
  Tick(CPortlinkDlgLogic::kLinkCheckTimer);
  EXPECT_EQ(m_devices.logs[0].voiceReports, 1);
  EXPECT_EQ(m_devices.logs[1].checks + m_devices.logs[1].voiceReports, 0);
  Fake(0).linkLost = true;
  Tick(CPortlinkDlgLogic::kLinkCheckTimer);
  EXPECT_EQ(m_view.rows[0].status, "Disconnected");
  EXPECT_EQ(m_view.rows[0].colour, 0xFF0000u);
  // The count stays at 1: a device whose link is found lost in a check reports no voice in that
  // same check.
  EXPECT_EQ(m_devices.logs[0].voiceReports, 1);
  Tick(CPortlinkDlgLogic::kStatisticsTimer);
  // One tick updates both, although device 0 has lost its link and device 1 was never logged in.
  EXPECT_EQ(m_devices.logs[0].statistics + m_devices.logs[1].statistics, 2);
}

TEST_F(PortlinkDlg, DeleteAsksThenSelectsTheRowNowInItsPlace) {
  AddKey(0, "a");
  AddKey(1, "b");
  AddKey(2, "c");
  m_devices.scripts[1] = {.ticksToLogIn = 0};
  Start();
  Select(1);
  // Logged in first, so that the deletion also has to log the device out.
  m_logic->OnLoginSelected();
  m_view.answer = false;
  m_logic->OnDelete();
  // Answering no leaves the list as it was.
  EXPECT_EQ(m_logic->DeviceCount(), 3);

  m_view.answer = true;
  m_logic->OnDelete();
  EXPECT_EQ(m_view.questions.back(), "WARNING: Are you sure you wish to delete this interface?");
  EXPECT_EQ(m_devices.logs[1].logouts, 1);
  EXPECT_TRUE(m_devices.logs[1].destroyed);
  EXPECT_FALSE(CDeviceRegistry(1).Open());
  ASSERT_EQ(m_view.rows.size(), 2u);
  // Rows a, b, c become a, c. Row 1 stays selected and now shows device 2.
  EXPECT_EQ(m_view.selected, 1);
  EXPECT_EQ(m_logic->SelectedDevice(), 2);

  // Deletes "c" from row 1. Row 0 is the last one left, so nothing has moved into its place.
  m_logic->OnDelete();  // the last row: nothing selected afterwards
  EXPECT_EQ(m_view.selected, -1);
  EXPECT_EQ(m_view.buttons, (PortlinkButtons{.add = true, .loginAll = true}));
}

TEST_F(PortlinkDlg, AddTakesTheFirstFreeSlotAndIsDisabledWhenAllAreUsed) {
  AddKey(0, "a");
  AddKey(2, "c");
  Start();
  m_logic->OnAdd();
  // Slots 0 and 2 are taken, so the gap at 1 is used and not the next number after the highest.
  EXPECT_EQ(m_logic->SelectedDevice(), 1);
  EXPECT_EQ(m_devices.logs[1].configurationShown, 1);
  // The new row is found through the selection, so its place in the sorted list does not matter
  // here.
  EXPECT_EQ(m_view.rows[m_view.selected].device, 1);
  EXPECT_EQ(m_view.rows[m_view.selected].colour, 0xC0C0C0u) << "no name yet";
  EXPECT_FALSE(m_view.buttons.login);

  // The configuration window named it and was hidden: it closes, the row shows the name.
  AddKey(1, "b");
  Fake(1).configurationVisible = false;
  // The connect timer also notices that a configuration window is no longer visible.
  Tick(kConnect);
  EXPECT_EQ(m_devices.logs[1].configurationClosed, 1);
  EXPECT_EQ(m_view.rows[m_view.selected].loginName, "b");
  EXPECT_TRUE(m_view.buttons.login);

  while (m_logic->DeviceCount() < CDeviceRegistry::kMaxDevices) m_logic->OnAdd();
  EXPECT_FALSE(m_view.buttons.add);
  // A disabled button is not relied on: the handler itself must refuse when no slot is free.
  m_logic->OnAdd();
  EXPECT_EQ(m_logic->DeviceCount(), CDeviceRegistry::kMaxDevices);
}

// The configuration window writes the device's key as it opens; closed (by
// Escape, its close box or "Apply") before a login name was typed, the Add
// is withdrawn, and so is one still open when the program ends.
TEST_F(PortlinkDlg, AnAddLeftWithoutALoginNameLeavesNoRowAndNoKey) {
  AddKey(0, "a");
  Start();
  m_logic->OnAdd();
  // Plays the key written by the opening window, still without a login name.
  AddKey(1, "");
  Fake(1).configurationVisible = false;
  Tick(kConnect);
  EXPECT_TRUE(m_devices.logs[1].destroyed);
  // The key has to go as well as the row, or the next start would find a device without a name.
  EXPECT_FALSE(CDeviceRegistry(1).Open());
  ASSERT_EQ(m_view.rows.size(), 1u);
  EXPECT_EQ(m_logic->DeviceCount(), 1);
  EXPECT_EQ(m_logic->SelectedDevice(), 0) << "the selection before the Add";
  EXPECT_EQ(m_view.selected, 0);

  m_logic->OnAdd();  // named this time: kept
  // Writes the name before the window is hidden, since the name decides whether the device is
  // kept.
  AddKey(1, "b");
  Fake(1).configurationVisible = false;
  Tick(kConnect);
  EXPECT_EQ(m_view.rows.size(), 2u);
  EXPECT_EQ(m_logic->SelectedDevice(), 1);

  m_logic->OnAdd();
  AddKey(2, "");
  // Ends the program with the window of device 2 still open. The unnamed key is removed, while the
  // named device 1 keeps its own.
  m_logic->Destroy();
  EXPECT_FALSE(CDeviceRegistry(2).Open());
  EXPECT_TRUE(CDeviceRegistry(1).Open());
}

TEST_F(PortlinkDlg, AudioSettingsRestartOnlyAnExistingDevice) {
  AddKey(3, "Radio");
  Start();
  // Device 3 alone exists. The other numbers, a negative one among them, must be ignored, and
  // exactly one restart is counted.
  for (const int device : {-1, 100, 1000, 2, 3}) m_logic->OnAudioSettings(device);
  EXPECT_EQ(m_devices.logs[3].audioRestarts, 1);
  // Acts on device 3, which Start selected as the lone one, and the view says yes by default.
  m_logic->OnDelete();
  m_logic->OnAudioSettings(3);  // deleted meanwhile
  EXPECT_EQ(m_devices.logs[3].audioRestarts, 1);
}

TEST_F(PortlinkDlg, UpdateDialogOfALoginRunsOnceAndAnAcceptedUpdateQuits) {
  AddKey(0, "Radio");
  m_devices.scripts[0] = {.ticksToLogIn = 0, .offersUpdate = true};
  // The view cancels the update, so the login resumes and is complete when the call returns.
  Start().OnLoginSelected();
  EXPECT_EQ(m_view.updateDialogs, 1);
  EXPECT_EQ(Fake(0).GetState(), SessionState::LoggedIn) << "cancelled: the login went on";
  // Logs out again, so that the next call is a new login with a new offer.
  m_logic->OnLoginSelected();
  m_view.updateResult = UpdateDialogResult::Ok;
  m_logic->OnLoginSelected();
  // Accepting the update in the second login makes the logic tell the view to quit.
  EXPECT_EQ(m_view.quits, 1);
}

TEST_F(PortlinkDlg, ClosingAsksOnlyWhileADeviceIsConnectedAndDestroyLogsOut) {
  AddKey(0, "Radio");
  m_devices.scripts[0] = {.ticksToLogIn = 0};
  Start();
  // With nothing connected the window may close without a question.
  EXPECT_TRUE(m_logic->CanClose());
  EXPECT_TRUE(m_view.questions.empty());
  m_logic->OnLoginSelected();
  m_view.answer = false;
  EXPECT_FALSE(m_logic->CanClose());
  EXPECT_EQ(m_view.questions.back(), "One or more devices are still connected.  As you sure you want to quit?");
  // Destroy goes ahead although the question was answered with no; the decision belongs to
  // CanClose, and the caller has to ask it first.
  m_logic->Destroy();
  EXPECT_EQ(m_devices.logs[0].logouts, 1);
  EXPECT_TRUE(m_devices.logs[0].destroyed);
}

}  // namespace
}  // namespace orun
