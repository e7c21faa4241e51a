/*
 * Holds the process's one session table, created on first use.
 */
#include "server/app/AdministrationServices.h"

namespace orun {

AdministrationSessions& AdministrationSessionTable() {
  static AdministrationSessions table{};
  return table;
}

}  // namespace orun
