/*
 * Holds the shared state of the SIP client threads and the geo mapping table.
 */
#include "server/core/LinkServices.h"

#include <cstring>

#include "common/Trace.h"
#include "platform/Clock.h"

namespace orun {

std::atomic<int>& SipClientThreadCount() {
  static std::atomic<int> count{0};
  return count;
}

std::atomic<bool>& SipClientStopFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

GeoMappingTable& GeoMappingClientTable() {
  static GeoMappingTable table{};
  return table;
}

void ResetGeoMappingPositions() {
  GeoMappingTable& table = GeoMappingClientTable();
  // Positions are cleared before the release store, so a thread that acquires this false also sees
  // the cleared entries.
  std::memset(table.clients.data(), 0, sizeof table.clients);
  table.updated.store(false, std::memory_order_release);
}

void CleanUpRepro() {}

}  // namespace orun
