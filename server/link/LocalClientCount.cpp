/*
 * Keeps one process-wide atomic count and gives it out as it stands or limited to 16 bits.
 */
#include "server/link/LocalClientCount.h"

#include <atomic>

namespace orun {

namespace {
std::atomic<int> g_localClients{0};
}  // namespace

void AdjustProcessLocalClientCount(int delta) { g_localClients.fetch_add(delta, std::memory_order_acq_rel); }

int ProcessLocalClientCount() { return g_localClients.load(std::memory_order_acquire); }

std::uint16_t ProcessLocalClientCount16() {
  const int count = ProcessLocalClientCount();
  // Limited before the cast, which would otherwise wrap: 65,536 would become 0, and -1 would
  // become 65,535.
  return static_cast<std::uint16_t>(count < 0 ? 0 : count > 0xFFFF ? 0xFFFF : count);
}

}  // namespace orun
