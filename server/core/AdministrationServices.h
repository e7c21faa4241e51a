#pragma once
// What the application thread needs of the administration interface, until
// that interface is built: the session table and shutting-down flag it
// clears at every start, the handler factory entry (which accepts no
// administration session yet) and the shutdown of the handler family.
//
// Threads: the flag and the count are read and written by connection
// threads and the application thread: atomics.
#include <array>
#include <atomic>
#include <cstdint>

namespace orun {

class COverseerConnectionHandler;
class CAdministrationSession;

constexpr int kMaxAdministrationSessions = 5;

using AdministrationSessions = std::array<std::atomic<CAdministrationSession*>, kMaxAdministrationSessions>;
AdministrationSessions& AdministrationSessionTable();
std::atomic<bool>& AdministrationShutdownFlag();
// Live administration handlers; decremented by each handler as it goes.
std::atomic<int>& OverseerConnectionCount();

// For the connection thread's factory: a new handler, or nullptr while the
// family is shutting down (the connection is then closed). None exists yet.
COverseerConnectionHandler* CreateOverseerConnectionHandler();
// Raises the shutting-down flag and waits, without a limit, until no handler is left.
void ShutdownOverseerConnectionHandlers();

}  // namespace orun
