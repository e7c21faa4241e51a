/*
 * Starts and stops the clients of labels by client number, without keeping pointers to them. A
 * single client is reached through its session's link, while a stop of all uses the shared stop
 * flag and the live count, which also covers clients already detached but not yet destroyed.
 */
#include "server/sip/CSipClients.h"

#include <chrono>
#include <string>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/sip/CSipClient.h"

namespace orun {
namespace {

std::uint32_t TraceId(int client) { return TraceCode(kTraceSipClient, static_cast<std::uint32_t>(client)); }

}  // namespace

void CSipClients::Start(int client, const SipDeviceAddress& device) {
  std::string name;
  {
    // Held only while the name is copied, so it is released before Launch starts a thread that
    // takes the edit lock on the same configuration.
    const CConfigurationReadLock lock(*m_services.configuration);
    name = m_services.configuration->GetLabelText(client, 0, true);
  }
  TraceInfo(TraceId(client), "[%s]: Starting SIP Client thread", name.c_str());
  if (CSipClient::Launch(m_services, client, device) == nullptr)
    TraceError(TraceId(client), "[%s]: the SIP client cannot start (its old client still runs?)", name.c_str());
}

void CSipClients::StartDeviceClient(int client, const SipDeviceAddress& device) { Start(client, device); }

void CSipClients::StartTrunkClient(int client) { Start(client, {}); }

bool CSipClients::EndSession(int client) {
  CClientSession* session = m_services.sessions->Find(client);
  return session != nullptr && session->SipClient().RequestEndSession();
}

void CSipClients::StopSipClient(int client) {
  CClientSession* session = m_services.sessions->Find(client);
  // Returns without waiting when there is no session or the link does not take the request.
  if (session == nullptr || !session->SipClient().RequestStop()) return;
  TraceInfo(TraceId(client), "[%d]: Starting wait for thread termination.", client);
  if (!session->SipClient().WaitDetached(kStopWaitMs))
    TraceError(TraceId(client), "[%d]: ***ERROR*** SIP client did not end within %d ms", client, kStopWaitMs);
  TraceInfo(TraceId(client), "[%d]: Ending wait for thread termination.", client);
}

bool CSipClients::StopAllSipClients() {
  // Set before the wakes, so each woken client finds it.
  m_services.stopFlag->store(true, std::memory_order_release);
  for (int client = 0; client < kMaxClients; ++client)
    if (CClientSession* session = m_services.sessions->Find(client)) session->SipClient().Wake();
  const std::uint64_t endMs = MonotonicMs() + kStopWaitMs;
  // Only at a stop of SIP: a short sleep between looks is cheap here.
  while (m_services.liveCount->load(std::memory_order_acquire) > 0 && MonotonicMs() < endMs) SleepMs(1);
  // Read once more, because the last client may have ended just as the time ran out.
  const bool ended = m_services.liveCount->load(std::memory_order_acquire) == 0;
  if (!ended) TraceError(TraceCode(kTraceSipClient), "***ERROR*** SIP clients still running after %d ms", kStopWaitMs);
  // Lowered again, or clients launched after a restart would stop at once.
  m_services.stopFlag->store(false, std::memory_order_release);
  return ended;
}

}  // namespace orun
