/*
 * Decides whether an edit to a label touches master rights, by comparing the stored record with
 * the one meant to replace it.
 */
#include "server/config/MasterRights.h"

namespace orun {
namespace {

bool LogsInDifferently(const tagLabelInfo& stored, const tagLabelInfo& after) {
  return ((stored.flagsA ^ after.flagsA) & kLabelDisabled) != 0 ||
         ((stored.flagsB ^ after.flagsB) & kUseDomainAuthentication) != 0;
}

}  // namespace

bool GivesMasterRights(std::uint8_t overseerPrivileges) {
  return (overseerPrivileges & 0x0F) == kMasterPrivileges;
}

bool ChangesMasterRights(const tagLabelInfo* stored, const tagLabelInfo& after) {
  const bool wasMaster = stored != nullptr && GivesMasterRights(stored->overseerPrivileges);
  if (wasMaster != GivesMasterRights(after.overseerPrivileges)) return true;
  // Here both records agree on master rights. A null stored record makes wasMaster false, so the
  // short circuit keeps it from being dereferenced.
  return wasMaster && LogsInDifferently(*stored, after);
}

}  // namespace orun
