#pragma once
// "Client Configuration Options": the options of one client in the layout
// its type uses (panel, SIP or RTSP), built from the layout's table; every
// decision is CClientOptionsLogic's. Opened by the client list:
//
//   CClientConfigurationOptionsDlg dialog(parent, store, session, client);
//   if (dialog.ShowModal() == wxID_OK) ...   // saved and sent
//
// Threads: the user-interface thread.
#include "overseer/CClientOptionsLogic.h"
#include "overseer/wx/CWxClientRecordDialog.h"

namespace orun {

class CClientConfigurationOptionsDlg final : public CWxClientRecordDialog {
 public:
  CClientConfigurationOptionsDlg(wxWindow* parent, CConsoleStore& store, IConsoleRequestLink& link, int client);

  const CClientOptionsLogic& Logic() const { return m_logic; }

 private:
  void Open() override { m_logic.Open(); }
  void Changed(int id) override { m_logic.OnControlChanged(id); }
  void Button(int id) override { m_logic.OnButton(id); }
  void LinkTick() override { m_logic.OnLinkTimer(); }

  CClientOptionsLogic m_logic;
};

}  // namespace orun
