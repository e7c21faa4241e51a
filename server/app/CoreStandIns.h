#pragma once
// Stand-ins for the server services the application thread drives whose
// work is still to be built: the program's version record. (The SNMP trap
// link is CSnmpTrapLink.h.) Each traces what it is asked
// and keeps the least state the application thread relies on; each moves to
// its own files when built. (The client handler family is
// server/link/CHandlerFamily.h.)
//
// Threads: everything is called by the application thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace orun {

// The client sessions and their table: server/session/CClientSessionTable.h.


// "%d.%d.%d-%d (%s)" of this program's own version.
std::string CrossbarVersionText();

}  // namespace orun
