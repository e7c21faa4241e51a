#pragma once
// What the application thread needs of the administration interface: the
// session table it clears at every start. The administration handler family
// (count, shutting-down flag) is server/link/CHandlerFamily.h; the sessions
// are server/admin/COverseerConnectionHandler.h.
//
// Threads: the table is read and written by connection threads and the
// application thread: atomics.
#include <array>
#include <atomic>
#include <cstdint>

namespace orun {

class COverseerConnectionHandler;

constexpr int kMaxAdministrationSessions = 5;

using AdministrationSessions = std::array<std::atomic<COverseerConnectionHandler*>, kMaxAdministrationSessions>;
AdministrationSessions& AdministrationSessionTable();

}  // namespace orun
