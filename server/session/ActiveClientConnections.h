#pragma once
// The active client connections the status reports count: sessions that
// are active now (logged in and not yet out) of panels, Portlink devices,
// SIP clients and video sources. Administration consoles and tally links
// have no session and are not counted.
//
// Threads: any thread; reads the sessions' atomics only.
namespace orun {

class CClientSessionTable;

int CountActiveClientConnections(const CClientSessionTable& sessions);

}  // namespace orun
