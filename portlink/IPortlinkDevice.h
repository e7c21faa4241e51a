#pragma once
// One device of the device list as the main window drives it (CClient in
// the program, fakes in the list's tests), and the maker of a slot's device.
//
// Threads: the user-interface thread.
#include <memory>
#include <string>

#include "client/CSessionCore.h"

namespace orun {

class IPortlinkDevice {
 public:
  virtual ~IPortlinkDevice() = default;

  virtual SessionState GetState() const = 0;
  // The row refresh's verdict: ready (1) with a user name, else not configured (0).
  virtual void SetConfigured(bool configured) = 0;
  // Pending (2): the connect scheduler picks it up once due.
  virtual void SetPending() = 0;
  virtual bool IsReconnectDue() const = 0;
  virtual std::string GetStatusText() const = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual std::string GetLabelText() const = 0;
  virtual std::string GetListenOnlyLabelText() const = 0;
  virtual bool IsAutomaticLogin() const = 0;
  virtual void SetAutomaticLogin(bool on) = 0;
  virtual bool TakeRowRefresh() = 0;

  // A login started or moved on; LoggedIn, Failed and Quit end it.
  virtual LoginProgress ConnectAndLogin() = 0;
  virtual LoginProgress ContinueLogin() = 0;
  virtual LoginProgress UpdateDialogEnded(UpdateDialogResult result) = 0;
  virtual IUpdateDownload& UpdateDownload() = 0;
  virtual void Logout() = 0;
  // A connected device's 100 ms check; false when its link is gone.
  virtual bool CheckLinkAndLine() = 0;
  virtual void ReportVoiceActivity() = 0;
  virtual void RestartAudio() = 0;

  virtual void ShowConfiguration() = 0;
  virtual void CloseConfiguration() = 0;
  virtual bool IsConfigurationOpen() const = 0;
  virtual bool IsConfigurationVisible() const = 0;
  virtual void ShowStatistics() = 0;
  virtual void UpdateStatistics() = 0;

  // Once a second: a lost or returning audio host; true when the status
  // text changed.
  virtual bool CheckAudioHost() { return false; }
  // Logged in, but its audio host is lost.
  virtual bool IsAudioLost() const { return false; }
  // Kept from logging in until its audio host answers (CheckAudioHost asks
  // for the login then).
  virtual bool IsWaitingForHost() const { return false; }
};

class IPortlinkDevices {
 public:
  virtual ~IPortlinkDevices() = default;
  // The session of slot device (0-99); null when it cannot be made.
  virtual std::unique_ptr<IPortlinkDevice> MakeDevice(int device) = 0;
};

}  // namespace orun
