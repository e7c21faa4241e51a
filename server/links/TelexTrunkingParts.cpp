/*
 * Gathers the trunking link's status figures and owns the process's single set of trunking parts,
 * built on the first call.
 */
#include "server/links/TelexTrunkingParts.h"

#include <mutex>

#include "platform/Clock.h"
#include "server/session/CSessionTables.h"

namespace orun {

namespace {

// Clamps before narrowing: a plain cast would turn 256 trunks into 0.
std::uint8_t AtMost255(int count) { return static_cast<std::uint8_t>(count < 0 ? 0 : count > 255 ? 255 : count); }

}  // namespace

TrunkingFigures TelexTrunkingFigures(const TelexTrunkingParts& parts) {
  TrunkingFigures figures;
  if (!parts.mainAddressSet.load(std::memory_order_acquire)) return figures;
  figures.state = parts.state.load(std::memory_order_acquire) == 2 ? TrunkingState::OnLine : TrunkingState::OffLine;
  // One lock covers both counts, so they belong to the same moment; the state was read before it.
  std::lock_guard lock(parts.trunking.Mutex());
  const CTelexTrunkTable& trunks = parts.trunking.Trunks();
  figures.inUse = AtMost255(trunks.TrunksInUse());
  figures.defined = AtMost255(trunks.TrunksDefined());
  return figures;
}

TelexTrunkingParts& ProcessTelexTrunking() {
  static TelexTrunkingParts parts(SessionTables().RemoteSystems(), SessionTables().RemoteSystemsChanged(),
                                  ProcessClock());
  return parts;
}

}  // namespace orun
