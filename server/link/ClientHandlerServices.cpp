#include "server/link/ClientHandlerServices.h"

#include "common/log/Trace.h"
#include "server/session/CClientSession.h"

namespace orun {
namespace {
std::uint32_t Code(int client) { return TraceCode(kTraceClientHandler, static_cast<std::uint32_t>(client)); }

std::atomic<IClientHandlerServices*> g_installed{nullptr};
}  // namespace

IClientHandlerServices& ProcessClientHandlerServices() {
  // Built on the first call, which C++ makes safe between threads, and kept until the process
  // ends, so its count survives while other services are installed.
  static CStandInClientHandlerServices standIn;
  // Read once into a local: a reset to null on another thread cannot fall between the test and the
  // dereference.
  IClientHandlerServices* services = g_installed.load(std::memory_order_acquire);
  return services != nullptr ? *services : standIn;
}

void SetProcessClientHandlerServices(IClientHandlerServices* services) {
  // Affects later lookups only. A handler context that already holds a reference goes on using the
  // previous object, which must therefore outlive it.
  g_installed.store(services, std::memory_order_release);
}

void CStandInClientHandlerServices::RecordClientConnect(int client, std::uint32_t, std::uint32_t packedVersion) {
  TraceDetail(Code(client), "Client statistics not kept yet: connect of client %d (0x%08x)", client, packedVersion);
}

void CStandInClientHandlerServices::RecordClientDisconnect(int client) {
  TraceDetail(Code(client), "Client statistics not kept yet: disconnect of client %d", client);
}

void CStandInClientHandlerServices::StoreStatusReport(int client, const StatusReportPayload&, int reportBytes,
                                                      const ServerPacketCounts&) {
  TraceDetail(Code(client), "Client statistics not kept yet: %d-byte status report of client %d", reportBytes,
              client);
}

// The empty braces leave both fields at their defaults, 0 ms.
ServerReceiveStatistics CStandInClientHandlerServices::ReceiveStatistics(int) { return {}; }

void CStandInClientHandlerServices::SendVoiceActivityStates(CClientSession& session) {
  TraceDetail(Code(session.ClientIndex()), "Voice activity states not sent yet to client %d", session.ClientIndex());
}

void CStandInClientHandlerServices::PlaySystemSound(CClientSession& session, int soundId) {
  TraceDetail(Code(session.ClientIndex()), "System sound %d not played yet to client %d", soundId,
              session.ClientIndex());
}

void CStandInClientHandlerServices::PlayLowBatteryAlert(CClientSession& session, int state) {
  TraceDetail(Code(session.ClientIndex()), "Low battery alert %d not played yet to client %d", state,
              session.ClientIndex());
}

void CStandInClientHandlerServices::ReportBattery(CClientSession& session, std::uint8_t level, std::uint8_t state) {
  TraceDetail(Code(session.ClientIndex()), "Battery of client %d: level %d, state %d", session.ClientIndex(), level,
              state);
}

void CStandInClientHandlerServices::SetGeoMappingClientPosition(int client, double latitude, double longitude,
                                                                std::uint16_t, std::uint16_t, std::uint16_t) {
  TraceDetail(Code(client), "Geo-mapping position of client %d not stored yet (%f, %f)", client, latitude, longitude);
}

void CStandInClientHandlerServices::SendTelexDialRequest(int client, int labelId, const char* digits) {
  // Null digits are replaced by an empty string, because %s must not be given a null pointer.
  TraceDetail(Code(client), "Telex trunking not running: dial request of client %d to label %d ('%s') dropped",
              client, labelId, digits ? digits : "");
}

void CStandInClientHandlerServices::AdjustLocalClientCount(int delta) {
  // A single atomic step, so logins and logouts on different threads lose no update.
  m_localClients.fetch_add(delta, std::memory_order_acq_rel);
}

}  // namespace orun
