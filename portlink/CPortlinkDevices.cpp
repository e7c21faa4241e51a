/*
 * Adapts a session client and its audio path to the interface the device list works with. The
 * factory builds one adapter per device number from the parts it holds, and the adapter passes
 * calls straight to its client, keeping no state besides the two objects. The audio path is
 * reached through the client, which is given a reference to it at construction.
 */
#include "portlink/CPortlinkDevices.h"

#include "portlink/CClient.h"
#include "portlink/CDeviceAudioPath.h"

namespace orun {
namespace {

// One CClient as the device list drives it.
class CPortlinkDevice final : public IPortlinkDevice {
 public:
  // The audio path is constructed first because the client's constructor takes a reference to it;
  // the member order below, not this list, decides that. The sink and dialogs are handed over here
  // once, from whatever the parts hold at this moment.
  CPortlinkDevice(const PortlinkDeviceParts& parts, int device)
      : m_audio(parts.tables, parts.audio, device, parts.asio), m_client(parts.tables, m_audio, device, parts.commandLine) {
    m_client.SetNotificationSink(parts.notifications);
    m_client.SetDialogs(parts.statistics, parts.configuration);
  }

  SessionState GetState() const override { return m_client.GetState(); }
  void SetConfigured(bool configured) override { m_client.SetConfigured(configured); }
  // Asks for a login without starting one: the request shows up later through IsReconnectDue, and
  // the list then calls ConnectAndLogin when it is this device's turn.
  void SetPending() override { m_client.RequestReconnect(); }
  bool IsReconnectDue() const override { return m_client.IsReconnectDue(); }
  std::string GetStatusText() const override { return m_client.GetErrorText(); }
  void SetStatusText(const std::string& text) override { m_client.SetErrorText(text); }
  std::string GetLabelText() const override { return m_client.GetLabelText(); }
  std::string GetListenOnlyLabelText() const override { return m_client.GetListenOnlyLabelText(); }
  bool IsAutomaticLogin() const override { return m_client.IsAutomaticLogin(); }
  void SetAutomaticLogin(bool on) override { m_client.SetAutomaticLogin(on); }
  bool TakeRowRefresh() override { return m_client.TakeRowRefresh(); }
  LoginProgress ConnectAndLogin() override { return m_client.ConnectAndLogin(); }
  LoginProgress ContinueLogin() override { return m_client.ContinueLogin(); }
  LoginProgress UpdateDialogEnded(UpdateDialogResult result) override { return m_client.UpdateDialogEnded(result); }
  IUpdateDownload& UpdateDownload() override { return m_client.UpdateDownload(); }
  void Logout() override { m_client.Logout(); }
  bool CheckLinkAndLine() override { return m_client.CheckLinkAndLine(); }
  void ReportVoiceActivity() override { m_client.ReportVoiceActivity(); }
  void RestartAudio() override { m_client.RestartAudio(); }
  void ShowConfiguration() override { m_client.ShowConfiguration(); }
  void CloseConfiguration() override { m_client.CloseConfiguration(); }
  bool IsConfigurationOpen() const override { return m_client.IsConfigurationOpen(); }
  bool IsConfigurationVisible() const override { return m_client.IsConfigurationShown(); }
  void ShowStatistics() override { m_client.ShowStatistics(); }
  void UpdateStatistics() override { m_client.UpdateStatistics(); }
  bool CheckAudioHost() override { return m_client.CheckAudioHost(); }
  bool IsAudioLost() const override { return m_client.IsAudioLost(); }
  bool IsWaitingForHost() const override { return m_client.IsWaitingForHost(); }

 private:
  CDeviceAudioPath m_audio;
  CClient m_client;  // ends before the audio path it drives
};

}  // namespace

// The constructor reads m_parts now, so SetNotifications and SetWindows have to run before this;
// calling them later does not pass the new pointers to a device already made.
std::unique_ptr<IPortlinkDevice> CPortlinkDevices::MakeDevice(int device) {
  return std::make_unique<CPortlinkDevice>(m_parts, device);
}

}  // namespace orun
