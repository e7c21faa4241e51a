#pragma once
// The Telex trunking of one server: its sessions view, its sender to the
// Trunk Master, the bookkeeping under one mutex, the on-line flag the
// trunking thread keeps, and the sessions' link to it. The process has one
// (ProcessTelexTrunking); tests build their own.
//
// Threads: see each part; the on-line flag is written by the trunking thread alone.
#include <atomic>

#include "server/services/TrunkingStatus.h"
#include "server/links/CTelexRequestSender.h"
#include "server/links/CTelexSessions.h"
#include "server/links/CTelexTrunkLink.h"
#include "server/links/CTelexTrunking.h"

namespace orun {

class CBitSet;
class IClock;

struct TelexTrunkingParts {
  TelexTrunkingParts(CBitSet& systems, std::atomic<std::uint8_t>& systemsChanged, const IClock& clock)
      : trunking(sessions, sender, systems, systemsChanged, clock), link(trunking, sessions, sender, online) {}

  CTelexSessions sessions;
  CTelexRequestSender sender;
  CTelexTrunking trunking;
  std::atomic<bool> online{false};
  std::atomic<int> state{0};                    // 0 not connected, 1 connecting or lost, 2 on-line
  std::atomic<bool> mainAddressSet{false};      // as last read by the trunking thread
  CTelexTrunkLink link;
};

// The status view: 1 without a main Trunk Master address, else 3 on-line,
// else 2; trunk ports in use and defined, at most 255 each. Any thread.
TrunkingFigures TelexTrunkingFigures(const TelexTrunkingParts& parts);

// The process's, on the process's session tables and clock.
TelexTrunkingParts& ProcessTelexTrunking();

}  // namespace orun
