#pragma once
// The order in which the application thread starts and stops the server
// threads. The order is fixed here; what each step does is the business of
// an IServerThreadSteps (CServerThreadSet in the program, a recorder in tests).
//
// Before everything (OpenDataPort, ahead of the sessions too): the data
// port listens, so clients that come at a take-over are held in the
// system's backlog instead of refused while the rest starts.
// Start: mixer first (everything else feeds it), then the receive-buffering
// threads and data processing, the trunk links, geo mapping, then admission
// of connections, the data-port listener, SIP, RTSP and the web server last.
// Stop: roughly the reverse, with every connection handler family shut down
// right after the listener, so no new link arrives while they drain.
//
// Threads: application thread only.
#include <array>
#include <cstdint>
#include <vector>

namespace orun {

enum class ServerThreadStep : std::uint8_t {
  OpenDataPort,
  StartAudioMixer,
  StartReceiveBuffering,
  StartDataProcessing,
  StartTelexTrunking,
  StartTelexTelephoneInterface,
  StartDelecTrunking,
  StartGeoMapping,
  AdmitConnections,
  StartListener,
  StartSip,
  StartRtsp,
  StartWebServer,
  StopWebServer,
  StopListener,
  ShutdownTallyHandlers,
  ShutdownClientHandlers,
  ShutdownAdministrationHandlers,
  StopRtsp,
  StopSip,
  StopAllSipClients,
  StopDelecTrunking,
  StopTelexTelephoneInterface,
  StopTelexTrunking,
  StopGeoMapping,
  StopDataProcessing,
  StopReceiveBuffering,
  StopAudioMixer,
};

inline constexpr std::array kServerStartOrder = {
    ServerThreadStep::StartAudioMixer,     ServerThreadStep::StartReceiveBuffering,
    ServerThreadStep::StartDataProcessing, ServerThreadStep::StartTelexTrunking,
    ServerThreadStep::StartTelexTelephoneInterface, ServerThreadStep::StartDelecTrunking,
    ServerThreadStep::StartGeoMapping,     ServerThreadStep::AdmitConnections,
    ServerThreadStep::StartListener,       ServerThreadStep::StartSip,
    ServerThreadStep::StartRtsp,           ServerThreadStep::StartWebServer,
};

inline constexpr std::array kServerStopOrder = {
    ServerThreadStep::StopWebServer,          ServerThreadStep::StopListener,
    ServerThreadStep::ShutdownTallyHandlers,  ServerThreadStep::ShutdownClientHandlers,
    ServerThreadStep::ShutdownAdministrationHandlers, ServerThreadStep::StopRtsp,
    ServerThreadStep::StopSip,                ServerThreadStep::StopAllSipClients,
    ServerThreadStep::StopDelecTrunking,      ServerThreadStep::StopTelexTelephoneInterface,
    ServerThreadStep::StopTelexTrunking,      ServerThreadStep::StopGeoMapping,
    ServerThreadStep::StopDataProcessing,     ServerThreadStep::StopReceiveBuffering,
    ServerThreadStep::StopAudioMixer,
};

const char* ServerThreadStepName(ServerThreadStep step);

// What the steps need to know of the current pass.
struct ServerThreadContext {
  std::uint16_t dataPort = 0;
  std::uint16_t audioPort = 0;
  // The settings that chose the two ports, named when a port cannot be served.
  const char* dataPortSetting = "IP_PORT_FOR_PRIMARY_SERVER_DATA";
  const char* audioPortSetting = "IP_PORT_FOR_PRIMARY_SERVER_AUDIO";
  std::uint32_t sampleRateHz = 48000;
  int networkCardCount = 0;
  std::uint32_t serverAddress = 0;  // the server's own address, host order
  std::vector<std::uint32_t> interfaceAddresses;  // host order, one per network card
};

class IServerThreadSteps {
 public:
  virtual ~IServerThreadSteps() = default;
  // A step that fails is traced by whoever failed; the sequence goes on.
  virtual void Run(ServerThreadStep step, const ServerThreadContext& context) = 0;
};

// The first step of a start, before the sessions are made.
void OpenDataPort(IServerThreadSteps& steps, const ServerThreadContext& context);
void StartServerThreads(IServerThreadSteps& steps, const ServerThreadContext& context);
void StopServerThreads(IServerThreadSteps& steps, const ServerThreadContext& context);

}  // namespace orun
