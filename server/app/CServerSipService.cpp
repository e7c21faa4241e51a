/*
 * Forwards SIP client removals and restart requests to the connection thread and reads
 * registrations from the snapshot, without touching the thread.
 */
#include "server/app/CServerSipService.h"

#include "server/sip/CRegistrationSnapshots.h"
#include "server/sip/CSipConnectionThread.h"

namespace orun {

void CServerSipService::RemoveSipClient(int client) { (void)m_thread.RemoveSipClient(client); }

void CServerSipService::RequestSipRestart() { m_thread.RequestRestart(); }

BuiltPayload CServerSipService::CopyRegistrations() { return RegistrationSnapshots().CopySnapshot(); }

}  // namespace orun
