/*
 * Gives the panel window's commands, timers and key faces fixed numbers in three separate ranges.
 * The enums are unscoped, so their values convert to int without a cast, and their names share one
 * namespace and must differ across all three.
 */
#pragma once
// The main panel window's command, timer and function-key face numbers.
namespace orun::panel {

// Each value is written out, so a new entry does not renumber its neighbours. Selector volume and
// the dial pad have separate numbers for menu and key, such as 32891 and 32906 for volume up.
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
  kSelectorVolumeUpFromMenu = 32891,
  kSelectorVolumeDownFromMenu = 32892,
  kMicrophoneSelect = 32893,
  kReleaseRemoteTalk = 32894,
  kClientLogin = 32898,
  kDial = 32900,
  kDialPadFromMenu = 32901,
  kVolumeSlider = 32903,
  kPreviousPage = 32904,
  kNextPage = 32905,
  kSelectorVolumeUpFromKey = 32906,
  kSelectorVolumeDownFromKey = 32907,
  kDialPadFromKey = 32908,
  kSelectorVolumeReset = 32909,
  kDisconnect = 32910,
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
  kGeoMapping = 33017,
  kUserInterfaceSettings = 33019,
};

// These start at 10000, clear of the faces below and the commands from 32771 up.
enum Timer : int {
  kBlinkTimer = 10000,
  kConnectionTimer = 10002,
  kStatisticsTimer = 10003,
  kTalkStateTimer = 10004,
  kPartyLineBlinkTimer = 10005,
  kEditTimeoutTimer = 10007,
  kDeviceChangeTimer = 10008,
};

// Function key faces (CPanelKeyView::SetFunctionKeyState).
enum Face : int {
  // Face numbers overlap the configuration dialog's control ids: 1008 is also
  // ConfigControlId::kServerAddress. The two sets must not be mixed.
  kFaceMaximize = 1000,
  kFaceRestore = 1002,
  kFaceMicrophoneOn = 1004,
  kFaceMicrophoneOff = 1005,
  kFaceSpeakerConnected = 1006,
  kFaceHeadset = 1008,
  kFaceVolume = 1012,
  kFaceVolumeControl = 1013,
  kFaceSpeakerKey = 1014,
  kFaceRevealShown = 1020,
  kFaceRevealHidden = 1021,
};

}  // namespace orun::panel
