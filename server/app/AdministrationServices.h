#pragma once
// What the application thread needs of the administration interface, until
// that interface is built: the session table it clears at every start. The
// administration handler family (count, shutting-down flag, creation) is
// server/link/CHandlerFamily.h and CStandInConnectionHandler.h.
//
// Threads: the table is read and written by connection threads and the
// application thread: atomics.
#include <array>
#include <atomic>
#include <cstdint>

namespace orun {

class CAdministrationSession;

constexpr int kMaxAdministrationSessions = 5;

using AdministrationSessions = std::array<std::atomic<CAdministrationSession*>, kMaxAdministrationSessions>;
AdministrationSessions& AdministrationSessionTable();

}  // namespace orun
