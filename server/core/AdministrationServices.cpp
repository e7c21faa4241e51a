/*
 * Holds the one process-wide administration session table, whose slots start empty.
 */
#include "server/core/AdministrationServices.h"

namespace orun {

AdministrationSessions& AdministrationSessionTable() {
  static AdministrationSessions table{};
  return table;
}

}  // namespace orun
