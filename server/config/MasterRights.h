#pragma once
// What only an administrator with master rights may do to a label, whichever
// door (the console's link or REST) the change comes through: give or take
// master rights, and change what decides whether a holder of them can log in
// at all (its suspension, and whether its logins are domain logins, which
// the password logins of either door then pass over). A lower level could
// otherwise lock every master out.
//
// Threads: pure functions; the stored record is read under the store's lock.
#include "common/records/LabelRecord.h"

namespace orun {

// Whether a label's privileges word gives master rights.
bool GivesMasterRights(std::uint8_t overseerPrivileges);

// Whether changing stored (null for a new label) into after needs master
// rights.
bool ChangesMasterRights(const tagLabelInfo* stored, const tagLabelInfo& after);

}  // namespace orun
