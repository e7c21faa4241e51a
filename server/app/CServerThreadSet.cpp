/*
 * Carries out single start and stop steps for the server's threads; the caller chooses their
 * order. Most threads are members that a step configures and then starts, while the Telex and
 * Delec ones are created on the heap and published through process-wide atomic slots. The listener
 * is made on demand and dropped when stopped. RunningCount looks across all three kinds, and the
 * destructor uses it to decide whether a stop is still due.
 */
#include "server/app/CServerThreadSet.h"

#include "common/log/Trace.h"
#include "platform/File.h"
#include "server/channel/CClientStatistics.h"
#include "server/services/AdministrationServices.h"
#include "server/audio/CAudioReceiveBufferingThread.h"
#include "server/audio/CClientLevelMeters.h"
#include "server/channel/CPreRecordedAudioSourceList.h"
#include "server/session/CClientSessionTable.h"
#include "server/config/CConfigurationData.h"
#include "server/session/SessionEnvironment.h"
#include "common/net/IpAddressText.h"
#include "server/link/CHandlerFamily.h"
#include "server/app/CoreStandIns.h"
#include "server/app/SipClientThreads.h"
#include "server/services/IApplicationControl.h"
#include "server/admin/ProcessServerStatus.h"
#include "server/app/ServerHandlers.h"
#include "server/sip/ProcessSipService.h"

namespace orun {

// The slot is null while no thread is published. It owns the object in practice: StartNew fills it
// and StopAndDelete empties it and frees the thread.
std::atomic<CTelexTrunkingThread*>& TelexTrunkingThread() {
  static std::atomic<CTelexTrunkingThread*> thread{nullptr};
  return thread;
}

std::atomic<CTelexTelephoneInterfaceThread*>& TelexTelephoneInterfaceThread() {
  static std::atomic<CTelexTelephoneInterfaceThread*> thread{nullptr};
  return thread;
}

// The configuration, tables and own address are not set here; the StartSip step fills them in just
// before the thread starts.
CServerThreadSet::CServerThreadSet()
    : m_sipServices{.sessions = &ClientSessionTable(),
                    .statistics = &ProcessClientStatistics(),
                    .portStatus = &TelephoneInterfacePortStatus(),
                    .liveCount = &SipClientThreadCount(),
                    .stopFlag = &SipClientStopFlag()},
      m_sip(m_sipServices, CrossbarDataFolder()),
      m_sipService(m_sip) {}

CServerThreadSet::~CServerThreadSet() {
  // The application stops everything before the program ends; this only
  // keeps a forgotten stop from leaving a thread running into freed memory.
  if (RunningCount() > 0) StopServerThreads(*this, {});
  // Withdraws the pointer to m_sipService before that member is destroyed.
  SetSipService(nullptr);
}

// The pointer is stored only after Start, with release order, so whoever loads it with acquire
// sees a fully built object. The slot must be empty beforehand, as a pointer already in it would
// be overwritten and its thread lost.
template <typename T>
void CServerThreadSet::StartNew(std::atomic<T*>& slot) {
  auto* thread = new T;
  thread->Start();
  slot.store(thread, std::memory_order_release);
}

// The slot is emptied first, so new readers find null while the thread winds down. Stop comes
// before delete because the running body still uses the object. A second call, or one for a thread
// that was never started, finds null and does nothing.
template <typename T>
void CServerThreadSet::StopAndDelete(std::atomic<T*>& slot) {
  T* thread = slot.exchange(nullptr, std::memory_order_acq_rel);
  if (!thread) return;
  thread->Stop();
  delete thread;
}

void CServerThreadSet::StopTraced(CThread& thread, const char* what) {
  TracePrint("[-]: %s thread stop initiated ...", what);
  thread.Stop();
  TracePrint("[-]: %s Thread stop complete.", what);
}

// Runs exactly one step and returns nothing, so a failure such as a listener that cannot be
// created shows in the trace only.
void CServerThreadSet::Run(ServerThreadStep step, const ServerThreadContext& context) {
  switch (step) {
    case ServerThreadStep::StartAudioMixer:
      // The mixer raises its own priority as its body starts.
      m_mixer.Configure(&ClientSessionTable(), context.sampleRateHz, &ClientLevelMeters());
      m_mixer.SetPrompts(&ProcessPromptList());
      m_mixer.Start();
      // The report thread is given pointers to the mixer and the sessions, so it starts after the
      // mixer and is stopped before it.
      m_audioReport.Configure(&m_mixer, &ClientSessionTable());
      m_audioReport.Start();
      break;
    case ServerThreadStep::StartReceiveBuffering:
      StartAudioReceiveBufferingThreads(context.interfaceAddresses, context.audioPort, context.audioPortSetting,
                                        ClientSessionTable());
      break;
    case ServerThreadStep::StartDataProcessing: m_dataProcessing.Start(); break;
    case ServerThreadStep::StartTelexTrunking: StartNew(TelexTrunkingThread()); break;
    case ServerThreadStep::StartTelexTelephoneInterface: StartNew(TelexTelephoneInterfaceThread()); break;
    case ServerThreadStep::StartDelecTrunking: StartNew(DelecTrunkingThread()); break;
    case ServerThreadStep::StartGeoMapping:
      // Old positions are cleared before the thread that works with them starts.
      ProcessGeoMappingPositions().Reset();
      m_geoMapping.Configure(ProcessSessionEnvironment().configuration);
      m_geoMapping.Start();
      break;
    case ServerThreadStep::AdmitConnections:
      ClientHandlerFamily().Admit();
      // Session pointers from an earlier run are cleared before the administration family admits
      // handlers again; relaxed order is enough for the stores themselves, as Admit follows.
      for (auto& session : AdministrationSessionTable()) session.store(nullptr, std::memory_order_relaxed);
      AdministrationHandlerFamily().Admit();
      TallyHandlerFamily().Admit();
      break;
    case ServerThreadStep::OpenDataPort:
      // Opens the port without starting the thread. StartListener later takes over this same
      // object, so the open port is not closed and bound again.
      m_listener.reset(CListeningThread::CreateDataListener(context.dataPort, context.dataPortSetting, MakeServerHandler));
      // A port that cannot be opened now is tried again by the started thread, which reports it.
      if (m_listener && m_listener->ListenNow()) TracePrint("[-] Client and Overseer data port %u open", context.dataPort);
      break;
    case ServerThreadStep::StartListener:
      // Creates a listener only if OpenDataPort left none.
      if (!m_listener) m_listener.reset(CListeningThread::CreateDataListener(context.dataPort, context.dataPortSetting, MakeServerHandler));
      TraceInfo(TraceCode(kTraceConnectionHandler), "[-] Client and Overseer Listening thread on data port %u",
                context.dataPort);
      if (!m_listener) {
        TraceError(TraceCode(kTraceConnectionHandler), "ERROR: Failed to create Client and Overseer Listening thread!");
      } else if (!m_listener->Start()) {
        // Dropping a listener that did not start makes a later StopListener take its already
        // stopped branch.
        m_listener.reset();
      }
      break;
    case ServerThreadStep::StartSip:
      // Fetched at this step rather than in the constructor, so a restart of the service picks up
      // the session environment's current pointers.
      m_sipServices.configuration = ProcessSessionEnvironment().configuration;
      m_sipServices.tables = ProcessSessionEnvironment().tables;
      m_sipServices.ownAddressHost = context.serverAddress;
      // Registered before the thread starts, so the service can be found by the time the thread
      // runs.
      SetSipService(&m_sipService);
      m_sip.Start();
      break;
    case ServerThreadStep::StartRtsp: {
      const SessionEnvironment& environment = ProcessSessionEnvironment();
      const CConfigurationData* configuration = environment.configuration;
      // Without a configuration both ports fall back to 0, and the null pointer itself is passed
      // on to the RTSP server.
      const tagSystemOptions* options = configuration != nullptr ? &configuration->System().Options() : nullptr;
      m_rtsp.Configure({options != nullptr ? options->lumicastRtspPort : std::uint16_t{0},
                        options != nullptr ? options->lumicastRtspOverHttpPort : std::uint16_t{0},
                        Ipv4Text(context.serverAddress), configuration, environment.tables});
      m_rtsp.Start();
      break;
    }
    case ServerThreadStep::StartWebServer:
      m_webServer.Configure(ProcessSessionEnvironment().configuration, Ipv4Text(context.serverAddress),
                            ApiServer{&ApplicationControl(), &ProcessSessionEnvironment(), &ProcessServerStatus()});
      m_webServer.Start();
      break;

    case ServerThreadStep::StopWebServer:
      TraceWarning(TraceCode(kTraceWebServer), "[-]: Web Server thread stop initiated ...");
      m_webServer.Stop();
      TraceWarning(TraceCode(kTraceWebServer), "[-]: Web Server Thread stop complete.");
      break;
    case ServerThreadStep::StopListener:
      if (m_listener) {
        // The thread has to be stopped before reset destroys the object it runs on.
        m_listener->Stop();
        m_listener.reset();
        TracePrint("[-] Client and Overseer Listening thread stopped");
      } else {
        TracePrint("WARNING: Client and Overseer Listening thread already stopped");
      }
      break;
    case ServerThreadStep::ShutdownTallyHandlers: ShutdownDudurovUdivoradozaHandlers(); break;
    case ServerThreadStep::ShutdownClientHandlers: ShutdownClientConnectionHandlers(); break;
    case ServerThreadStep::ShutdownAdministrationHandlers: ShutdownOverseerConnectionHandlers(); break;
    case ServerThreadStep::StopRtsp: StopTraced(m_rtsp, "RTSP Server"); break;
    case ServerThreadStep::StopSip: StopTraced(m_sip, "SIP Connection Thread"); break;
    case ServerThreadStep::StopAllSipClients: (void)m_sip.StopAllSipClients(); break;
    // The three heap threads share this pattern. The stopped line is traced even if the slot was
    // empty and nothing had to be stopped.
    case ServerThreadStep::StopDelecTrunking:
      StopAndDelete(DelecTrunkingThread());
      TraceInfo(TraceCode(kTraceDelecTrunking), "[Delec] Trunking Thread Stopped");
      break;
    case ServerThreadStep::StopTelexTelephoneInterface:
      StopAndDelete(TelexTelephoneInterfaceThread());
      TraceUnfiltered(TraceCode(kTraceTelexTelephoneInterface), "Telex Telephone Interface Thread Stopped");
      break;
    case ServerThreadStep::StopTelexTrunking:
      StopAndDelete(TelexTrunkingThread());
      TraceUnfiltered(TraceCode(kTraceTelexTrunking), "Telex Trunking Thread Stopped");
      break;
    case ServerThreadStep::StopGeoMapping:
      m_geoMapping.Stop();
      TraceInfo(TraceCode(kTraceGeoMapping), "[-] GeoMapping thread stopped");
      break;
    case ServerThreadStep::StopDataProcessing: m_dataProcessing.Stop(); break;
    case ServerThreadStep::StopReceiveBuffering: StopAudioReceiveBufferingThreads(); break;
    case ServerThreadStep::StopAudioMixer:
      // Reverse of the start order: the report thread holds a pointer to the mixer, so it goes
      // first.
      m_audioReport.Stop();
      m_mixer.Stop();
      break;
  }
}

// Counts threads, not steps, so receive buffering can add more than one. The casts give the list a
// single pointer type, without which the loop over differing thread classes would not compile.
int CServerThreadSet::RunningCount() const {
  int running = 0;
  for (const CThread* thread : {static_cast<const CThread*>(&m_mixer), static_cast<const CThread*>(&m_dataProcessing),
                                static_cast<const CThread*>(&m_geoMapping), static_cast<const CThread*>(&m_sip),
                                static_cast<const CThread*>(&m_rtsp), static_cast<const CThread*>(&m_webServer)}) {
    running += thread->IsRunning() ? 1 : 0;
  }
  // The listener may be absent, so the pointer is tested before it is asked.
  if (m_listener && m_listener->IsRunning()) ++running;
  running += RunningAudioReceiveBufferingThreads();
  // Each slot is loaded once into t, so the null test and the IsRunning call use the same pointer.
  // The acquire load pairs with the release store in StartNew.
  if (auto* t = TelexTrunkingThread().load(std::memory_order_acquire); t && t->IsRunning()) ++running;
  if (auto* t = TelexTelephoneInterfaceThread().load(std::memory_order_acquire); t && t->IsRunning()) ++running;
  if (auto* t = DelecTrunkingThread().load(std::memory_order_acquire); t && t->IsRunning()) ++running;
  return running;
}

}  // namespace orun
