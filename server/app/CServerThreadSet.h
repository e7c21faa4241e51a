#pragma once
// The server threads of the program and what each start and stop step does
// to them. Static thread objects (mixer, data processing, geo mapping, SIP,
// RTSP, web server) are started again at every start; the trunk threads, the
// data-port listener and the receive-buffering threads are created anew at
// every start and deleted at every stop. From the first start on, the SIP
// connection thread answers the process's SIP service (SetSipService).
//
// Threads: the application thread runs every step. The trunk thread pointers
// are published (release) for the threads that call into them.
#include <atomic>
#include <memory>

#include "server/audio/CAudioActivityReport.h"
#include "server/audio/CAudioMixerThread.h"
#include "server/session/CDataProcessingThread.h"
#include "server/link/CListeningThread.h"
#include "server/app/CServerSipService.h"
#include "server/links/CDelecTrunkingThread.h"
#include "server/links/CTelexTelephoneInterfaceThread.h"
#include "server/links/CTelexTrunkingThread.h"
#include "server/app/ServerThreads.h"
#include "server/links/CGeoMappingThread.h"
#include "server/links/CRTSPThread.h"
#include "server/sip/CSipConnectionThread.h"
#include "server/web/CWebServerThread.h"

namespace orun {

// Process-wide pointers to the running trunk threads; null while stopped
// (the Delec trunking thread's is DelecTrunkingThread(), with its class).
std::atomic<CTelexTrunkingThread*>& TelexTrunkingThread();
std::atomic<CTelexTelephoneInterfaceThread*>& TelexTelephoneInterfaceThread();

class CServerThreadSet final : public IServerThreadSteps {
 public:

  CServerThreadSet();
  ~CServerThreadSet() override;

  void Run(ServerThreadStep step, const ServerThreadContext& context) override;

  // For tests: how many of the set's threads run now.
  int RunningCount() const;

 private:
  template <typename T>
  static void StartNew(std::atomic<T*>& slot);
  template <typename T>
  static void StopAndDelete(std::atomic<T*>& slot);
  static void StopTraced(CThread& thread, const char* what);

  CAudioMixerThread m_mixer;
  CAudioActivityReport m_audioReport;  // runs with the mixer
  CDataProcessingThread m_dataProcessing;
  CGeoMappingThread m_geoMapping;
  SipClientServices m_sipServices;  // filled at each start; the thread and its clients read it
  CSipConnectionThread m_sip;
  CServerSipService m_sipService;  // the process's SIP service from the first start on
  CRTSPThread m_rtsp;
  CWebServerThread m_webServer;
  std::unique_ptr<CListeningThread> m_listener;
};

}  // namespace orun
