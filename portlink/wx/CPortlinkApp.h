#pragma once
// Portlink's application: the command line, the registry profile, the
// debug log, the telephone board layer, the audio host, the tables, then the
// device list window until it ends. SIGINT and SIGTERM cancel any modal
// dialog open above the window, then end the window as its
// destruction does (devices logged out, position saved), without the question.
//
// Threads: the user-interface thread; the stop-signal watcher posts to it.
#include <wx/app.h>

#include <memory>
#include <string>
#include <vector>

namespace orun {

class CAsioHost;
class CClientConfigurationData;
class CJackClient;
class CPortlinkDlg;
class CPulseAudio;
class CStopSignalWatcher;
class CWxModalStop;

class CPortlinkApp final : public wxApp {
 public:
  CPortlinkApp();
  ~CPortlinkApp() override;

  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;

 private:
  std::unique_ptr<CJackClient> m_jack;
  std::unique_ptr<CAsioHost> m_asio;
  std::unique_ptr<CClientConfigurationData> m_tables;
  std::unique_ptr<CPulseAudio> m_audio;
  std::unique_ptr<CWxModalStop> m_modalStop;
  std::unique_ptr<CStopSignalWatcher> m_stopSignals;
  std::vector<std::string> m_commandLine;
  CPortlinkDlg* m_window = nullptr;
  bool m_debug = false;
};

}  // namespace orun
