/*
 * Copies the selector block of entry 0 out of the tables and builds the message payload from that
 * copy.
 */
#include "deskset/SelectorAssignmentsPayload.h"

#include <memory>

#include "client/CClientConfigurationData.h"

namespace orun {

BuiltPayload SelectorAssignmentsPayload(const CClientConfigurationData& tables) {
  auto block = std::make_unique<tagSelectorAssignments>();  // 11 KB: not on the stack
  (void)tables.GetSelectorAssignmentsRecord(0, *block);
  return BuildSelectorAssignments(*block);
}

}  // namespace orun
