#pragma once
// The main panel window's session: CPanelSession and the client
// configuration tables it fills, as IPanelWindowSession.
//
// Threads: the user-interface thread only.
#include "deskset/IPanelWindowSession.h"

namespace orun {

class CClientConfigurationData;
class CPanelSession;

class CPanelWindowSession final : public IPanelWindowSession {
 public:
  // Everything outlives this object.
  CPanelWindowSession(CPanelSession& session, CClientConfigurationData& tables);

  bool IsLoggedIn() const override;
  bool CheckConnectionLost() override;
  void Logout() override;
  void SetMainWindow(IPanelWindow* window) override;
  void EnableStatisticsReports() override;
  bool StartAudio() override;
  bool HasAudioGraph() const override;
  void RestartAudio() override;
  std::string MissingSoundCard() override;
  void SetMasterVolume(int volume) override;
  void ReportTalkState() override;
  void SetDialogs(IPanelDialogs* dialogs) override;
  void ToggleStatisticsDialog() override;
  bool RefreshStatisticsDialog() override;
  void CloseDialogs() override;
  bool PanelButton(int button) const override;
  int SelectorsPerRow() const override;
  void StoreSelectorsPerRow(int columns) override;
  PanelImageFile ImageFile(PanelImageKind kind) const override;
  bool RequestImageFile(const std::string& name) override;
  PanelLookSettings LookSettings() const override;
  void VoiceActivityColours(std::uint32_t& text, std::uint32_t& background) const override;
  void ReloadSelectorAssignmentLabels() override;

 private:
  // The server's colours carry an alpha byte except from 4.0.1-0 up to (not including) 4.0.6-0.
  std::uint32_t Colour(int colour) const;

  CPanelSession& m_session;
  CClientConfigurationData& m_tables;
};

}  // namespace orun
