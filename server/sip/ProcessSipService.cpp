#include "server/sip/ProcessSipService.h"

#include "common/log/Trace.h"
#include "server/sip/CRegistrationSnapshots.h"

namespace orun {
namespace {

std::atomic<ISipService*> g_installed{nullptr};

}  // namespace

void CStandInSipService::RemoveSipClient(int client) {
  TracePrint("[SIP]: RemoveSipClient(%d): no SIP server running", client);
  // Stored before the count rises, so a reader that sees the new count also sees this client or a
  // later one.
  m_lastRemoved.store(client, std::memory_order_relaxed);
  m_removed.fetch_add(1, std::memory_order_acq_rel);  // publishes the client
}

void CStandInSipService::RequestSipRestart() {
  TracePrint("[SIP]: restart requested: no SIP server running");
  m_restarts.fetch_add(1, std::memory_order_acq_rel);
}

BuiltPayload CStandInSipService::CopyRegistrations() { return RegistrationSnapshots().CopySnapshot(); }

CStandInSipService& StandInSipService() {
  static CStandInSipService standIn;
  return standIn;
}

ISipService& SipService() {
  ISipService* service = g_installed.load(std::memory_order_acquire);
  return service != nullptr ? *service : StandInSipService();
}

void SetSipService(ISipService* service) { g_installed.store(service, std::memory_order_release); }

}  // namespace orun
