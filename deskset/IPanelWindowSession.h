#pragma once
// What the main panel window needs of the panel's session and of the
// configuration tables the session fills: the link's state, the audio graph,
// the dialogs the session owns, the requests the window sends and the
// settings it lays the panel out with. Deskset adapts CPanelSession
// (CPanelWindowSession); tests give a recording double.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <string>

namespace orun {

class IPanelDialogs;
class IPanelWindow;

// The configured user-interface colours and spacing as the key view takes
// them (colours already passed through the server version's colour rule).
struct PanelLookSettings {
  std::uint32_t bannerColour = 0, barColour = 0, keyAreaColour = 0;
  std::uint32_t normalText = 0, normalBackground = 0;
  std::uint32_t illuminatedText = 0, illuminatedBackground = 0;
  std::uint32_t disabledText = 0, disabledBackground = 0;
  int rowGap = 0, columnGap = 0;
};

// One of the three user-interface files: an empty name means the built-in picture.
struct PanelImageFile {
  std::string name;
  std::uint16_t checksum = 0;
};
enum class PanelImageKind { WindowBackground = 0, SelectorBackground = 1, Logo = 2 };

class IPanelWindowSession {
 public:
  virtual ~IPanelWindowSession() = default;

  // --- Link ------------------------------------------------------------------------
  virtual bool IsLoggedIn() const = 0;
  // The connection check of a logged-in session; true when it found the link
  // gone (the session has then logged out and asked for a reconnect).
  virtual bool CheckConnectionLost() = 0;
  virtual void Logout() = 0;
  // The window that receives the session's notifications; null: none.
  virtual void SetMainWindow(IPanelWindow* window) = 0;
  virtual void EnableStatisticsReports() = 0;

  // --- Audio -----------------------------------------------------------------------
  // Starts the audio graphs; false when they could not be started.
  virtual bool StartAudio() = 0;
  virtual bool HasAudioGraph() const = 0;
  virtual void RestartAudio() = 0;
  // The operator's stored microphone or speaker that the sound server does
  // not list now, in words ("microphone 'Headset' is not connected"); empty
  // when all are there.
  virtual std::string MissingSoundCard() = 0;
  // Playback attenuation in hundredths of a decibel, -5000..0.
  virtual void SetMasterVolume(int volume) = 0;
  virtual void ReportTalkState() = 0;

  // --- Dialogs the session owns ----------------------------------------------------
  // What makes the dialogs (the main window's); null: none can be opened.
  virtual void SetDialogs(IPanelDialogs* dialogs) = 0;
  virtual void ToggleStatisticsDialog() = 0;
  // Feeds the open statistics dialog; false once it is gone.
  virtual bool RefreshStatisticsDialog() = 0;
  virtual void CloseDialogs() = 0;  // the statistics and selector-assignment dialogs
  // The label list arrived again: the open selector-assignment dialog reloads its lists.
  virtual void ReloadSelectorAssignmentLabels() = 0;

  // --- Configuration and requests --------------------------------------------------
  // The client options' panel button (0..6; 1 the selector volume keys, 2 the dial pad key).
  virtual bool PanelButton(int button) const = 0;
  virtual int SelectorsPerRow() const = 0;
  // Stores the client's selectors per row and sends its selector assignments (2001, parameter 0).
  virtual void StoreSelectorsPerRow(int columns) = 0;
  virtual PanelImageFile ImageFile(PanelImageKind kind) const = 0;
  // Asks the server for a user-interface file (5004); false when it could not be queued.
  virtual bool RequestImageFile(const std::string& name) = 0;
  virtual PanelLookSettings LookSettings() const = 0;
  // The configuration's voice-activity text and background colours (0, 0: the defaults).
  virtual void VoiceActivityColours(std::uint32_t& text, std::uint32_t& background) const = 0;
};

}  // namespace orun
