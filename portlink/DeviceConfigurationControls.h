#pragma once
// What a device's configuration window shows, without the toolkit: the
// logic (CDeviceConfigurationLogic) changes these, the window mirrors them
// after every event.
//
// Threads: the user-interface thread.
#include <cstddef>
#include <string>
#include <vector>

namespace orun {

// A drop-down list: its entries, the selected one (-1: none), enabled or not.
struct ChoiceListControl {
  static constexpr const char* kAbsentMark = " (not connected)";

  std::vector<std::string> items;
  int selection = -1;
  bool enabled = true;
  // A stored entry kept in the list though it is not offered now (a card
  // unplugged): shown marked, while items keep the name that is stored.
  int absent = -1;
  std::vector<std::string> ShownItems() const {
    std::vector<std::string> shown = items;
    if (absent >= 0 && static_cast<std::size_t>(absent) < shown.size()) shown[static_cast<std::size_t>(absent)] += kAbsentMark;
    return shown;
  }
  std::string SelectedText() const {
    return selection >= 0 && static_cast<std::size_t>(selection) < items.size() ? items[static_cast<std::size_t>(selection)]
                                                                                : std::string();
  }
};

struct DeviceConfigurationControls {
  std::string userName;
  std::string password;
  ChoiceListControl inputDevices;
  ChoiceListControl inputConnectors;
  int inputChannel = -1;  // 0 "Mono", 1 "Stereo - Left", 2 "Stereo - Right"
  bool inputChannelEnabled = true;
  int inputLevel = 0;  // 0-100
  std::string inputLevelText;  // "15%"
  bool inputLevelEnabled = true;  // the bar and its label
  ChoiceListControl outputDevices;
  ChoiceListControl outputConnectors;
  int outputChannel = -1;
  bool outputChannelEnabled = true;
  // The output level bar is always disabled: the output volume is set elsewhere.
};

}  // namespace orun
