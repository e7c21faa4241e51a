#pragma once
// "Client Configuration Audio Settings": codec, rate, sliders with their
// value texts and markers, built from the slider table; every decision is
// CClientAudioSettingsLogic's. Opened by the client list:
//
//   CClientConfigurationAudioSettingsDlg dialog(parent, store, session, client, debugMode);
//   if (dialog.ShowModal() == wxID_OK) ...   // saved and sent
//
// Threads: the user-interface thread.
#include "overseer/CClientAudioSettingsLogic.h"
#include "overseer/wx/CWxClientRecordDialog.h"

namespace orun {

class CClientConfigurationAudioSettingsDlg final : public CWxClientRecordDialog {
 public:
  // debugMode: the console runs with "/Debug".
  CClientConfigurationAudioSettingsDlg(wxWindow* parent, CConsoleStore& store, IConsoleRequestLink& link, int client,
                                       bool debugMode);

  const CClientAudioSettingsLogic& Logic() const { return m_logic; }

 private:
  void Open() override { m_logic.Open(); }
  void Changed(int id) override { m_logic.OnControlChanged(id); }
  void Button(int id) override { m_logic.OnButton(id); }
  void LinkTick() override { m_logic.OnLinkTimer(); }

  CClientAudioSettingsLogic m_logic;
};

}  // namespace orun
