#pragma once
// What a change of the partner's state means for this server: the rules
// both failover threads apply in every pass. Nothing happens while the
// remote state is the one seen at the last evaluation. A partner lost
// (UNKNOWN) while this side stands by makes it ACTIVE, whatever the partner
// was. Two ACTIVE servers (the partner turning ACTIVE while this side is)
// resolve by client counts: the one with fewer clients (the secondary also
// on a tie) steps down to STANDBY and asks for a reset; the one left ACTIVE
// sends it the configuration when it is seen UNCONFIGURED.
//
// Threads: the failover thread only.
#include "server/failover/CFailoverState.h"

namespace orun {

// localClients: the clients logged in at this server now.
void EvaluateRemoteState(CFailoverState& state, int localClients);

}  // namespace orun
