#pragma once
// The arrays of a REST label body: the selector list ("SELECTORS"), the
// selector volume gains, the three listen lists and the member lists of
// party lines and fixed groups ("MEMBERS"). Elements are read in order; an
// element without the keys the list needs ends it, an element naming
// nothing usable is skipped. Lists are bounded: a selector block holds 1,100
// entries and a member list names each of the 1,000 clients at most once, so
// longer lists stop there.
//
// Threads: the thread that applies the body, under the store's edit lock
// (see CLabelBodyReader.h).
#include <string>

#include <cpprest/json.h>

#include "common/records/CMembershipSets.h"

namespace orun {

class CConfigurationData;

// The body's keys of the selector list and of the member lists.
inline constexpr char kSelectorsKey[] = "SELECTORS";
inline constexpr char kMembersKey[] = "MEMBERS";

// The entries replace the client's selector entries from the first and the
// count becomes the number stored; the split position changes only with a
// split-screen marker. Writes the block in place and marks nothing.
void ApplySelectorList(CConfigurationData& config, int client, const web::json::value& list);
// Gains of the clients named by login name that are among the client's selectors.
void ApplySelectorVolumeGains(CConfigurationData& config, int client, const web::json::value& list);
// Adds the clients named by login name to the client's listen set; never removes one.
void AddListenMembers(CConfigurationData& config, ListenSet which, int client, const web::json::value& list);
// The party line's membership becomes the clients listed (by label id or
// client index); a member listed without a type keeps its own.
void ApplyPartyLineMembers(CConfigurationData& config, int labelId, const web::json::value& list);
// Why a member list cannot be applied: its first element (before the one
// that ends it) whose "ID" names no local client, such as "MEMBERS ID 99999
// names no client of this system"; empty when every member is known.
std::string UnknownMemberRefusal(const CConfigurationData& config, const web::json::value& list);
// The fixed group's member set becomes exactly the clients listed.
void ApplyFixedGroupMembers(CConfigurationData& config, int labelId, const web::json::value& list);

// The member of an object; nullptr when the value is no object or lacks it.
const web::json::value* JsonMember(const web::json::value& object, const char* name);

}  // namespace orun
