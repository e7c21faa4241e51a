#include "server/app/CServerSipService.h"

#include "server/sip/CRepro.h"
#include "server/sip/CSipConnectionThread.h"

namespace orun {

void CServerSipService::RemoveSipClient(int client) { (void)m_thread.RemoveSipClient(client); }

void CServerSipService::RequestSipRestart() { m_thread.RequestRestart(); }

BuiltPayload CServerSipService::CopyRegistrations() { return Repro().Snapshots().CopySnapshot(); }

}  // namespace orun
