#pragma once
// The main panel window's video sources, made with the window: the video
// library is checked then (without it or one of its elements the video
// sources' selectors stay hidden, and that is traced once), each playing
// source gets a frame of the panel, and every player and the library's
// instance are released with the window. Each start reads the server
// address, the ports and this client's streaming method anew.
//
// Threads: the user-interface thread only.
#include "deskset/CVideoPlayers.h"
#include "deskset/wx/CWxVideoWindowFactory.h"
#include "platform/video/CGstVideoPipelineFactory.h"

namespace orun {

class CWxPanelVideo {
 public:
  // panel parents the frames; timers must outlive the object.
  CWxPanelVideo(wxWindow& panel, IUiTimerFactory& timers, CVideoPlayers::SettingsReader readSettings)
      : m_windows(&panel), m_players(m_pipelines, m_windows, timers, std::move(readSettings)) {}

  IVideoService& Service() { return m_players; }
  const CVideoPlayers& Players() const { return m_players; }
  void SetStatusSayer(CVideoPlayers::StatusSayer say) { m_players.SetStatusSayer(std::move(say)); }

 private:
  CGstVideoPipelineFactory m_pipelines;
  CWxVideoWindowFactory m_windows;
  CVideoPlayers m_players;  // released before the factories it uses
};

}  // namespace orun
