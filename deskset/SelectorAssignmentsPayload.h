#pragma once
// The client's selector block as the payload of 2001: an owned copy, since
// the connection thread may rewrite the tables' block before the session's
// queue is drained.
//
// Threads: any; the tables are read under their lock.
#include "common/net/MessageSend.h"

namespace orun {

class CClientConfigurationData;

BuiltPayload SelectorAssignmentsPayload(const CClientConfigurationData& tables);

}  // namespace orun
