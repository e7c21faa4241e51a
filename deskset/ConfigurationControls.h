#pragma once
// What the configuration dialog's controls show, without the toolkit: the
// logic (CConfigurationLogic) changes these, the window mirrors them after
// every event and feeds typed texts back. Control ids are the dialog's own.
//
// Threads: the user-interface thread.
#include <cstddef>
#include <string>
#include <vector>

#include "audio/DeviceChoices.h"

namespace orun {

namespace ConfigControlId {
inline constexpr int kCancel = 2;
inline constexpr int kServerAddress = 1008;
inline constexpr int kOutput1 = 1019;
inline constexpr int kOutput2 = 1020;
inline constexpr int kMicrophone1 = 1021;
inline constexpr int kConnector1 = 1022;
inline constexpr int kMicrophone2 = 1023;
inline constexpr int kConnector2 = 1024;
inline constexpr int kClientAddress = 1034;
inline constexpr int kGraphicScheme = 1035;
inline constexpr int kSelectorStyle = 1036;
inline constexpr int kOk = 1040;
inline constexpr int kPort = 1044;
inline constexpr int kSelectorScaling = 1045;
inline constexpr int kLevel1 = 1059;
inline constexpr int kLevel2 = 1060;
inline constexpr int kMaximizeWindow = 1062;
inline constexpr int kAlwaysOnTop = 1063;
inline constexpr int kTouchScreen = 1065;
inline constexpr int kOverride1 = 1066;
inline constexpr int kOverride2 = 1067;
inline constexpr int kUsingQb50 = 1078;
inline constexpr int kDomainAuthentication = 1079;
}  // namespace ConfigControlId

// The dialog templates: a desktop installation's and a panel model's.
inline constexpr int kConfigurationTemplateDesktop = 133;
inline constexpr int kConfigurationTemplateTouch = 625;

struct ControlFlags {
  bool shown = true;
  bool enabled = true;
};

struct TextChoiceControl : ControlFlags {
  std::vector<std::string> items;
  int selection = -1;
  std::string SelectedText() const {
    return selection >= 0 && static_cast<std::size_t>(selection) < items.size() ? items[static_cast<std::size_t>(selection)]
                                                                                : std::string();
  }
};

struct DeviceChoiceControl : ControlFlags {
  CDeviceChoices choices{true};  // the device lists sort themselves
  int selection = -1;
  std::string SelectedText() const {
    const auto& items = choices.Items();
    return selection >= 0 && static_cast<std::size_t>(selection) < items.size()
               ? items[static_cast<std::size_t>(selection)].name
               : std::string();
  }
};

struct EditControl : ControlFlags {
  std::string text;
  std::size_t limit = 0;  // characters; the window enforces it as typed
  bool digitsOnly = false;
};

struct CheckControl : ControlFlags {
  bool checked = false;
};

// One audio device's group: the headset (device 1) or the speakerphone (2).
// Integrated view shows only the "USING INTEGRATED ..." label; device view
// shows the lists, the slider and their labels.
struct DeviceGroupControls {
  CheckControl override;
  bool integratedView = false;
  DeviceChoiceControl microphone;
  DeviceChoiceControl connector;  // stays empty
  DeviceChoiceControl output;
  int level = 0;  // slider, 0-100
  std::string levelText;  // "15%"
};

struct ConfigurationControls {
  TextChoiceControl clientAddress;
  EditControl serverAddress;
  EditControl port;
  CheckControl domainAuthentication;
  TextChoiceControl graphicScheme;
  TextChoiceControl selectorStyle;
  EditControl selectorScaling;
  CheckControl maximizeWindow;
  CheckControl alwaysOnTop;
  CheckControl touchScreen;
  CheckControl usingQb50;
  DeviceGroupControls headset;
  DeviceGroupControls speakerphone;
  // The on-screen keyboard of the touch template: shown while an edit it
  // types into has the focus.
  bool keyboardShown = false;
};

}  // namespace orun
