/*
 * Keeps the process's one administration session table, created with empty slots.
 */
#include "server/services/AdministrationServices.h"

namespace orun {

AdministrationSessions& AdministrationSessionTable() {
  static AdministrationSessions table{};
  return table;
}

}  // namespace orun
