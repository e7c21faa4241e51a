#pragma once
// A trunk carries one signal per port, so local clients reaching the same
// remote party line over the same trunk do not hear each other through the
// Trunk Master: the server couples them locally. Two requests are partners
// when their local indexes differ and their remote label and trunk number
// are equal.
//
// Threads: under the trunking lock.
namespace orun {

class CTrunkAllocationRequestList;
class ITelexSessions;

// mode: 1 talk changed, 2 listen changed, 3 both. local -1 with on clear
// takes back every coupling of the list. The list holds the request of
// (local, remoteLabel) as it was before the change being made.
void CheckRemotePartyLine(const CTrunkAllocationRequestList& list, int local, int remoteLabel, int mode, bool on,
                          ITelexSessions& sessions);

}  // namespace orun
