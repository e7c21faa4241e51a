#pragma once
// The process's client handler services: client statistics go to the
// process's CClientStatistics, voice-activity states to the panel, recorded
// sounds and battery reports to the session's prompt players, reported
// positions to the geo-mapping positions; Telex dialling, still to be
// built, goes to the stand-in; the
// local client count is the process's (server/link/LocalClientCount.h).
//
// Threads: called from client connection threads; each client's statistics
// have that connection thread as their one writer.
#include "server/link/ClientHandlerServices.h"

namespace orun {

class CClientStatistics;

class CClientHandlerServices final : public IClientHandlerServices {
 public:
  explicit CClientHandlerServices(CClientStatistics& statistics);

  void RecordClientConnect(int client, std::uint32_t peerAddressHost, std::uint32_t packedVersion) override;
  void RecordClientDisconnect(int client) override;
  void StoreStatusReport(int client, const StatusReportPayload& report, int reportBytes,
                         const ServerPacketCounts& server) override;
  ServerReceiveStatistics ReceiveStatistics(int client) override;
  void SendVoiceActivityStates(CClientSession& session) override;
  void PlaySystemSound(CClientSession& session, int soundId) override;
  void PlayLowBatteryAlert(CClientSession& session, int state) override;
  void ReportBattery(CClientSession& session, std::uint8_t level, std::uint8_t state) override;
  void SetGeoMappingClientPosition(int client, double latitude, double longitude, std::uint16_t a, std::uint16_t b,
                                   std::uint16_t c) override;
  void SendTelexDialRequest(int client, int labelId, const char* digits) override;
  void AdjustLocalClientCount(int delta) override;

 private:
  CClientStatistics& m_statistics;
  CStandInClientHandlerServices m_standIn;
};

// The process's: over the process's client statistics. The application
// installs it as the client handlers' services while it lives.
IClientHandlerServices& ServerClientHandlerServices();

}  // namespace orun
