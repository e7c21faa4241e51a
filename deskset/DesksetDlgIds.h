#pragma once
// The main panel window's command and timer numbers.
namespace orun::panel {

enum Command : int {
  kAbout = 16,
  kMaximize = 32771,
  kMinimize = 32772,
  kClose = 32773,
  kRestore = 32774,
  kCompact = 32777,
  kExpand = 32778,
  kSelectorKey = 32779,
  kMasterVolumeDownMenu = 32796,
  kMasterVolumeUpMenu = 32797,
  kAlwaysOnTop = 32800,
  kStatusWindow = 32861,
  kMicrophone = 32880,
  kSpeaker = 32881,
  kStatistics = 32883,
  kLogout = 32885,
  kMicrophoneSelect = 32893,
  kVolumeSlider = 32903,
  kPreviousPage = 32904,
  kNextPage = 32905,
  kCallNotificationOn = 33000,
  kCallNotificationOff = 33001,
  kConfigurationChange = 33002,
  kSelectorStatus = 33003,
  kRemoteTalkRelease = 33004,
  kVoiceActivity = 33005,
  kSelectorAssignments = 33006,
  kRestartAudio = 33007,
  kHotKeyPress = 33008,
  kHotKeyRelease = 33009,
  kSystemOptions = 33012,
  kShutDownQuestion = 33013,
  kPartyLineMembership = 33014,
  kUserInterfaceSettings = 33019,
};

enum Timer : int {
  kBlinkTimer = 10000,
  kConnectionTimer = 10002,
  kStatisticsTimer = 10003,
  kTalkStateTimer = 10004,
  kPartyLineBlinkTimer = 10005,
  kEditTimeoutTimer = 10007,
  kDeviceChangeTimer = 10008,
};

}  // namespace orun::panel
