#pragma once
// The device list window without its toolkit: the 100 device slots, the
// rows (login name, talk/listen name, status; coloured by state; sorted by
// UserName), the selection and buttons, login and logout of one or all
// devices, "Add", "Delete", and the four timers that drive every device.
// An added device whose configuration window closes (or the program ends)
// before a login name was typed is withdrawn: no row and no key stay.
//
// A login never blocks the window: the connect scheduler starts it and
// moves it on at later ticks; only one device is connecting at a time, so
// an update dialog of one cannot meet another's.
//
// Threads: the user-interface thread.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "portlink/CDeviceRegistry.h"
#include "portlink/IPortlinkDevice.h"
#include "portlink/IPortlinkDlgView.h"

namespace orun {

class CPortlinkDlgLogic {
 public:
  static constexpr int kAutomaticLoginTimer = 10005;
  static constexpr int kConnectTimer = 10000;
  static constexpr int kLinkCheckTimer = 10001;
  static constexpr int kStatisticsTimer = 10002;
  struct TimerPeriod {
    int id;
    int ms;
  };
  static constexpr std::array<TimerPeriod, 4> kTimers{
      {{kAutomaticLoginTimer, 5000}, {kConnectTimer, 250}, {kLinkCheckTimer, 100}, {kStatisticsTimer, 1000}}};

  static constexpr const char* kReadyText = "Ready to Connect";
  static constexpr const char* kPendingText = "Connection Pending";
  static constexpr const char* kAttemptingText = "Attempting to connect with Crossbar...";
  static constexpr const char* kDisconnectedText = "Disconnected";
  static constexpr const char* kDeleteQuestion = "WARNING: Are you sure you wish to delete this interface?";
  static constexpr const char* kQuitQuestion =
      "One or more devices are still connected.  As you sure you want to quit?";
  static constexpr const char* kQuestionTitle = "Orun Portlink";

  // Sets the 4 ms timer resolution. driverReset runs after every
  // statistics tick (the audio host's pending driver reset).
  CPortlinkDlgLogic(IPortlinkDlgView& view, IPortlinkDevices& devices, std::function<void()> driverReset = {});
  ~CPortlinkDlgLogic();
  CPortlinkDlgLogic(const CPortlinkDlgLogic&) = delete;
  CPortlinkDlgLogic& operator=(const CPortlinkDlgLogic&) = delete;

  // The server address check, the devices of the registry, their rows; one
  // device alone is selected.
  void Start();
  // Logs every device out and ends them; ends the timer resolution. Once.
  void Destroy();

  void OnRowActivated(int row);
  void OnLoginSelected();
  void OnLoginAll();
  void OnAutomaticLogin(bool on);
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnStatistics();
  void OnTimer(int id);
  // New audio settings arrived for the device: its audio restarts.
  void OnAudioSettings(int device);
  // False when the user keeps the window open.
  bool CanClose();

  const std::vector<PortlinkRow>& Rows() const { return m_rows; }
  int SelectedRow() const { return m_selectedRow; }
  int SelectedDevice() const { return m_selectedDevice; }
  const PortlinkButtons& Buttons() const { return m_buttons; }
  int DeviceCount() const { return m_count; }
  IPortlinkDevice* Device(int device) const;

  // 0x00BBGGRR of a row; no session is "not configured".
  static std::uint32_t RowColour(const IPortlinkDevice* device);

 private:
  bool ServerAddressPresent();
  void RefreshRow(int device);
  int RowOf(int device) const;
  void SortRows();
  void UpdateButtons();
  // Shows what changed since the last call.
  void Publish();
  void StartConnect(int device);
  void FollowLogin(int device, LoginProgress progress);
  void Logout(IPortlinkDevice& device);
  // Ends the device's session and its key; its row goes. Returns that row.
  int RemoveDevice(int device);
  // Added devices whose window closed without a login name are removed;
  // the selection goes back to where it was before the "Add".
  void WithdrawUnnamedAdds();
  void AutomaticLoginTick();
  void ConnectTick();
  void LinkCheckTick();
  void StatisticsTick();
  // Each device in device-number order.
  template <typename F>
  void ForEachDevice(F&& f);

  IPortlinkDlgView& m_view;
  IPortlinkDevices& m_devices;
  std::function<void()> m_driverReset;
  std::array<std::unique_ptr<IPortlinkDevice>, CDeviceRegistry::kMaxDevices> m_slots;
  std::array<bool, CDeviceRegistry::kMaxDevices> m_refresh{};
  // Added devices whose configuration window has not yet closed.
  std::array<bool, CDeviceRegistry::kMaxDevices> m_adding{};
  int m_selectedBeforeAdd = -1;  // the device selected when "Add" was pressed
  int m_count = 0;
  std::vector<PortlinkRow> m_rows;
  int m_selectedRow = -1;
  int m_selectedDevice = -1;
  PortlinkButtons m_buttons;
  int m_connecting = -1;  // the device whose login is under way
  bool m_inUpdateDialog = false;
  bool m_destroyed = false;
  // What the view shows.
  std::vector<PortlinkRow> m_shownRows;
  int m_shownSelection = -1;
  PortlinkButtons m_shownButtons;
  bool m_buttonsShown = false;
};

}  // namespace orun
