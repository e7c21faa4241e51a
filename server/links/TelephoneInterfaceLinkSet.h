#pragma once
// The set of Master Controller links for the telephone interface: the main
// link and, when a backup address is set, the backup link, on the
// reliable-UDP task (which the Trunk Master links may share).
//
// Threads: the telephone interface thread alone starts, stops, arbitrates
// and checks the set and owns its lifetime; the links run on the task.
#include "server/links/CDualLinkSet.h"
#include "server/links/CTelexTelephoneInterfaceConnectionHandler.h"

namespace orun {

// 0 on success, 1 on failure (the task could not start or a link could not be made).
int StartTelephoneInterfaceConnections(const DualLinkSettings& settings, ITelephoneLines& lines);
// Safe when nothing was started.
void StopTelephoneInterfaceConnections();
// The primary link, the main one first, else the main link; null when no set.
CTelexTelephoneInterfaceConnectionHandler* GetActiveTelephoneInterfaceHandler();
bool IsTelephoneInterfaceLinkUp();
// Each link's role from both links' remote statuses.
void ArbitrateTelephoneInterfaceLinks();

}  // namespace orun
