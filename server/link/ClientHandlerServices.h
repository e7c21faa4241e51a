#pragma once
// What the client connection handler asks of server parts that are built
// elsewhere: the client statistics records, voice-activity indications,
// recorded system sounds and battery alerts, the geo-mapping position store,
// the Telex trunk's dial requests and the failover link's count of local
// clients. ProcessClientHandlerServices() gives those the application
// installs (server/app/CClientHandlerServices.h) while it lives; until then,
// and in tests of clients alone, the stand-in here traces what it is asked
// and keeps only the local client count.
//
// Threads: called from client connection threads; implementations serialise
// on their own.
#include <atomic>
#include <cstdint>

#include "common/net/ClientServerMessages.h"

namespace orun {

class CClientSession;

// The server's own receive statistics of one client, for the status answer.
struct ServerReceiveStatistics {
  std::uint16_t peakArrivalDeviationMs = 0;
  std::uint16_t jitterBufferMs = 0;
};

// The server's own packet counts of one client at a status report.
struct ServerPacketCounts {
  std::uint32_t received = 0;
  std::uint32_t lost = 0;
};

class IClientHandlerServices {
 public:
  virtual ~IClientHandlerServices() = default;

  // Statistics: a login (peer address in network order, packed version), a logout.
  virtual void RecordClientConnect(int client, std::uint32_t peerAddressHost, std::uint32_t packedVersion) = 0;
  virtual void RecordClientDisconnect(int client) = 0;
  // A status report of `reportBytes` bytes, read into its 24-byte form (the
  // two processor bytes and jitter already filled as the report size asks),
  // with the server's own counts of that client.
  virtual void StoreStatusReport(int client, const StatusReportPayload& report, int reportBytes,
                                 const ServerPacketCounts& server) = 0;
  virtual ServerReceiveStatistics ReceiveStatistics(int client) = 0;
  // The current label voice-activity states to one panel client.
  virtual void SendVoiceActivityStates(CClientSession& session) = 0;
  // Recorded prompts: a system sound (ids of SystemSounds.h) and the battery alert.
  virtual void PlaySystemSound(CClientSession& session, int soundId) = 0;
  virtual void PlayLowBatteryAlert(CClientSession& session, int state) = 0;
  virtual void ReportBattery(CClientSession& session, std::uint8_t level, std::uint8_t state) = 0;
  // Geo mapping: a client's reported position.
  virtual void SetGeoMappingClientPosition(int client, double latitude, double longitude, std::uint16_t a,
                                           std::uint16_t b, std::uint16_t c) = 0;
  // Telex trunking: dial digits (8-bit text) for a trunk label; empty digits drop the call.
  virtual void SendTelexDialRequest(int client, int labelId, const char* digits) = 0;
  // Failover: local clients logged in (+1 at login, -1 at logout).
  virtual void AdjustLocalClientCount(int delta) = 0;
};

// The stand-in: traces, and counts local clients.
class CStandInClientHandlerServices final : public IClientHandlerServices {
 public:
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

  int LocalClientCount() const { return m_localClients.load(std::memory_order_acquire); }

 private:
  std::atomic<int> m_localClients{0};
};

// The process's services: the installed ones, else the stand-in.
IClientHandlerServices& ProcessClientHandlerServices();
// Null returns to the stand-in; the caller keeps the object alive.
void SetProcessClientHandlerServices(IClientHandlerServices* services);

}  // namespace orun
