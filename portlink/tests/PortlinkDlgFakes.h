/*
 * Gives the dialog logic both of its partners: a factory of scripted devices and a view that
 * records what it is told. CFakeDevices keeps scripts and logs in maps by device number, and the
 * CFakeDevice objects it makes hold references into them. A test can thus write a script before
 * the device exists and read its log after the logic has destroyed it. The factory must outlive
 * its devices, and its maps must not be cleared while a device is alive.
 */
#pragma once
// Fake device sessions and a recording window for the device list's tests:
// a login takes the ticks its script says and ends as told.
#include <map>
#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/IUpdateDownload.h"
#include "portlink/IPortlinkDevice.h"
#include "portlink/IPortlinkDlgView.h"

namespace orun::test {

struct FakeDeviceScript {
  // With 0 the connecting call itself brings the result; with 1 it reports waiting, and the next
  // ContinueLogin brings the result.
  int ticksToLogIn = 1;  // ContinueLogin calls before the result
  bool succeeds = true;
  bool offersUpdate = false;
  std::string label = "Talk";
  std::string listenOnly;
};

// Kept outside the device, so that the counts and the destroyed flag can still be read once the
// device is gone.
struct FakeDeviceLog {
  int connects = 0;
  int logouts = 0;
  int checks = 0;
  int voiceReports = 0;
  int audioRestarts = 0;
  int statistics = 0;
  int configurationShown = 0;
  int configurationClosed = 0;
  bool destroyed = false;
};

// The download a login offers; the recording window never runs it.
class CNoDownload final : public IUpdateDownload {
 public:
  bool IsConnected() const override { return true; }
  bool IsConfirmationRequired() const override { return true; }
  void SetUserDecision(bool) override {}
  void CancelDownload() override {}
  bool IsDownloadFinished() const override { return false; }
  bool IsDownloadSuccessful() const override { return false; }
  void GetCurrentComponent(std::string&, std::uint32_t&) const override {}
  std::uint32_t GetBlockCount() const override { return 0; }
  std::uint32_t GetBlocksReceived() const override { return 0; }
  bool LaunchUpdateInstaller() override { return false; }
  void DiscardDownload() override {}
};

class CFakeDevice final : public IPortlinkDevice {
 public:
  // Script and log are held by reference, so a change to the script takes effect at the device's
  // next call.
  CFakeDevice(FakeDeviceScript& script, FakeDeviceLog& log) : m_script(script), m_log(log) {}
  ~CFakeDevice() override { m_log.destroyed = true; }

  SessionState GetState() const override { return state; }
  // The previous state is overwritten whatever it was, and no logout is counted.
  void SetConfigured(bool configured) override { state = configured ? SessionState::Idle : SessionState::Initial; }
  void SetPending() override { state = SessionState::ReconnectPending; }
  // A pending device is due at once, with no delay, so tests need no clock.
  bool IsReconnectDue() const override { return state == SessionState::ReconnectPending; }
  std::string GetStatusText() const override { return status; }
  void SetStatusText(const std::string& text) override { status = text; }
  std::string GetLabelText() const override { return m_script.label; }
  std::string GetListenOnlyLabelText() const override { return m_script.listenOnly; }
  bool IsAutomaticLogin() const override { return automatic; }
  void SetAutomaticLogin(bool on) override { automatic = on; }
  // Reading the flag clears it, so one request leads to one refresh.
  bool TakeRowRefresh() override { return std::exchange(rowRefresh, false); }

  LoginProgress ConnectAndLogin() override {
    ++m_log.connects;
    state = SessionState::Connecting;
    m_ticks = 0;
    // An offered update stops the login before a tick is used. The state stays Connecting until
    // UpdateDialogEnded is called.
    if (m_script.offersUpdate) return LoginProgress::UpdateOffered;
    return ContinueLogin();
  }
  LoginProgress ContinueLogin() override {
    // The count is compared before it is raised. With ticksToLogIn at 1, the first call sees 0 and
    // waits, the second sees 1 and goes on to the result.
    if (m_ticks++ < m_script.ticksToLogIn) return LoginProgress::WaitingForLoginResult;
    state = m_script.succeeds ? SessionState::LoggedIn : SessionState::Failed;
    status = m_script.succeeds ? "Connected" : "ERROR: refused";
    return m_script.succeeds ? LoginProgress::LoggedIn : LoginProgress::Failed;
  }
  LoginProgress UpdateDialogEnded(UpdateDialogResult result) override {
    // Accepting the update asks the caller to quit and leaves the login unfinished; another answer
    // resumes it where ConnectAndLogin stopped.
    if (result == UpdateDialogResult::Ok) return LoginProgress::Quit;
    return ContinueLogin();
  }
  IUpdateDownload& UpdateDownload() override { return m_download; }
  void Logout() override {
    ++m_log.logouts;
    // The status text stays as the login left it, so "Ready to Connect" after a logout does not
    // come from here.
    state = SessionState::Idle;
  }
  bool CheckLinkAndLine() override {
    ++m_log.checks;
    // A lost link turns into a pending reconnect, and the flag stays set until the test clears it.
    if (!linkLost) return true;
    state = SessionState::ReconnectPending;
    return false;
  }
  void ReportVoiceActivity() override { ++m_log.voiceReports; }
  void RestartAudio() override { ++m_log.audioRestarts; }
  void ShowConfiguration() override {
    ++m_log.configurationShown;
    configurationOpen = true;
  }
  void CloseConfiguration() override {
    ++m_log.configurationClosed;
    configurationOpen = false;
  }
  bool IsConfigurationOpen() const override { return configurationOpen; }
  // Visible is separate from open: showing and closing leave it alone, and a test sets it to false
  // to play the user dismissing the window.
  bool IsConfigurationVisible() const override { return configurationVisible; }
  void ShowStatistics() override {}
  void UpdateStatistics() override { ++m_log.statistics; }

  SessionState state = SessionState::Initial;
  std::string status;
  bool automatic = false;
  bool rowRefresh = false;
  bool linkLost = false;
  bool configurationOpen = false;
  bool configurationVisible = true;

 private:
  FakeDeviceScript& m_script;
  FakeDeviceLog& m_log;
  int m_ticks = 0;
  CNoDownload m_download;
};

class CFakeDevices final : public IPortlinkDevices {
 public:
  std::unique_ptr<IPortlinkDevice> MakeDevice(int device) override {
    // Indexing a map creates a missing entry, so a device without a script gets the default one.
    // References to std::map elements stay valid when further devices are added.
    auto made = std::make_unique<CFakeDevice>(scripts[device], logs[device]);
    // The flag is copied now; a later change in the map does not reach a device already made.
    made->automatic = automatic[device];
    // Ownership goes to the caller, and the plain pointer kept here dangles once the caller
    // destroys the device.
    devices[device] = made.get();
    return made;
  }
  std::map<int, FakeDeviceScript> scripts;
  std::map<int, FakeDeviceLog> logs;
  std::map<int, bool> automatic;
  std::map<int, CFakeDevice*> devices;  // the last made, alive while its log says so
};

class CRecordingDlgView final : public IPortlinkDlgView {
 public:
  void ShowRows(const std::vector<PortlinkRow>& shown) override { rows = shown; }
  // at() throws for a row that the last ShowRows did not include, so updating a stale index fails
  // the test.
  void ShowRow(int index, const PortlinkRow& row) override { rows.at(static_cast<std::size_t>(index)) = row; }
  void SelectRow(int index) override { selected = index; }
  void ShowButtons(const PortlinkButtons& shown) override { buttons = shown; }
  // The same answer is given to each question until the test changes it.
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  void RunNetworkSettings() override { ++networkSettings; }
  UpdateDialogResult RunUpdateDialog(IUpdateDownload&) override {
    ++updateDialogs;
    return updateResult;
  }
  void Quit() override { ++quits; }

  std::vector<PortlinkRow> rows;
  // -1 means that no row is selected.
  int selected = -1;
  PortlinkButtons buttons;
  std::vector<std::string> questions;
  bool answer = true;
  int networkSettings = 0;
  int updateDialogs = 0;
  // Cancel lets an interrupted login go on, so a test that wants the program to quit has to set
  // Ok.
  UpdateDialogResult updateResult = UpdateDialogResult::Cancel;
  int quits = 0;
};

}  // namespace orun::test
