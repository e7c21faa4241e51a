#pragma once
// The messages data processing sends on behalf of the whole system: the
// connection states to each panel, changed label records, the system list
// and the debug filter to every online client that needs them. Each builds
// its payload once (on the stack) and queues a copy per client.
//
// Threads: data-processing thread. Sets and records are read while others
// may write them; each byte is read whole.
#include <cstdint>

namespace orun {

class CClientSession;
struct SessionEnvironment;

// Step of each pass, for one active session: when it is a panel (10-49),
// CLIENT_CONNECTION_STATE_CHANGE with the online set (125 bytes from major
// version 4 on, its first 25 bytes before) when online changed, and
// SYSTEM_CONNECTION_STATE_CHANGE with the remote-system set when the remote
// systems changed.
void SendConnectionStates(CClientSession& session, bool onlineChanged, bool systemsChanged);

// CONFIGURATION_DATA_LABEL_LIST_UPDATE (parameter = label id, the 300-byte
// record) to every online panel that has received the label's record. A
// label that no longer exists sends nothing.
void SendChangedLabelRecord(const SessionEnvironment& environment, int labelId);

// CONFIGURATION_DATA_SYSTEM_LIST (parameter = count, count x 100 bytes) to
// every online panel.
void BroadcastSystemList(const SessionEnvironment& environment);

// CLIENT_DEBUG_FILTER (parameter = word count, 4 bytes a word) to every
// online client on Windows x86 that understands it: panels from 3.0.0-79,
// other clients from 3.0.0-45.
void BroadcastDebugFilter(const SessionEnvironment& environment);

}  // namespace orun
