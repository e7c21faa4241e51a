/*
 * Passes what a client connection reports or asks for to the part of the server that owns it: the
 * statistics, the session, the geo-mapping positions, the Telex link or the local client count.
 * The class keeps no client data of its own; it converts a few arguments on the way and stamps
 * connects and disconnects with the calendar time.
 */
#include "server/app/CClientHandlerServices.h"

#include <arpa/inet.h>

#include "platform/LocalTime.h"
#include "server/link/LocalClientCount.h"
#include "server/links/CGeoMappingPositions.h"
#include "server/links/TelexTrunkingParts.h"
#include "server/session/CClientSession.h"
#include "server/channel/CClientStatistics.h"
#include "server/session/VoiceActivityBroadcast.h"

namespace orun {

CClientHandlerServices::CClientHandlerServices(CClientStatistics& statistics) : m_statistics(statistics) {}

void CClientHandlerServices::RecordClientConnect(int client, std::uint32_t peerAddressHost,
                                                 std::uint32_t packedVersion) {
  // The statistics record holds the address as its wire form does.
  m_statistics.SetClientIdentity(client, htonl(peerAddressHost), packedVersion);
  m_statistics.RecordClientConnect(client, CalendarTimeNow());
}

void CClientHandlerServices::RecordClientDisconnect(int client) {
  m_statistics.RecordClientDisconnect(client, CalendarTimeNow());
}

// The report's byte count is not used. Of the server's own counts, received and lost are kept.
void CClientHandlerServices::StoreStatusReport(int client, const StatusReportPayload& report, int,
                                               const ServerPacketCounts& server) {
  m_statistics.SetStatusReport(client, report);
  m_statistics.SetServerPacketCounts(client, server.received, server.lost);
}

ServerReceiveStatistics CClientHandlerServices::ReceiveStatistics(int client) {
  ClientStatisticsRecord record{};
  // A client without a record that can be copied gets a value-initialised result instead of an
  // error.
  if (!m_statistics.Copy(client, record)) return {};
  return {record.peakArrivalDeviationMs, record.jitterBufferMs};
}

void CClientHandlerServices::SendVoiceActivityStates(CClientSession& session) {
  // The qualifier is needed: without it the name would find this member function, which would call
  // itself without end.
  orun::SendVoiceActivityStates(session);
}

void CClientHandlerServices::PlaySystemSound(CClientSession& session, int soundId) {
  session.PlaySelectorSound(soundId);
}

// The alert message's parameter is the sound id: 1 the alert, 0 nothing.
void CClientHandlerServices::PlayLowBatteryAlert(CClientSession& session, int state) {
  session.PlayLowBatteryAlert(state);
}

void CClientHandlerServices::ReportBattery(CClientSession& session, std::uint8_t level, std::uint8_t state) {
  session.ReportBattery(level, state);
}

// The three 16-bit values are reinterpreted as signed, so 0xFFFF is passed on as -1. The client
// number moves behind the coordinates in the call.
void CClientHandlerServices::SetGeoMappingClientPosition(int client, double latitude, double longitude,
                                                         std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  ProcessGeoMappingPositions().SetClientPosition(latitude, longitude, client, static_cast<std::int16_t>(a),
                                                 static_cast<std::int16_t>(b), static_cast<std::int16_t>(c));
}

void CClientHandlerServices::SendTelexDialRequest(int client, int labelId, const char* digits) {
  ProcessTelexTrunking().link.SendDialRequest(client, labelId, digits);
}

void CClientHandlerServices::AdjustLocalClientCount(int delta) { AdjustProcessLocalClientCount(delta); }

IClientHandlerServices& ServerClientHandlerServices() {
  // Built on the first call, which C++ makes safe between threads; later calls return the same
  // object.
  static CClientHandlerServices services(ProcessClientStatistics());
  return services;
}

}  // namespace orun
