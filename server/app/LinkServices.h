#pragma once
// The external links the client sessions reach, which the application hands
// into the process's session environment while it lives. (The tally
// handler family is server/link/CHandlerFamily.h.)
//
// Threads: the application installs and removes the links; the trap link
// may be sent through from any thread (SetClientTrapLink).
#include <cstdint>

namespace orun {

class ISnmpTrapLink;
class ITelexTrunkLink;
class IDelecLink;
class IPresenceLinks;
struct SessionEnvironment;

// The links the client sessions reach. The Telex trunk link reaches the
// Telex trunking (server/links/TelexTrunkingParts.h); the Delec link reaches the Delec channels (server/links/CDelecLink.h);
// presence feeds the geo-mapping positions (server/links/CGeoMappingPositions.h)
// and sends the traps of devices that went away through the installed trap link.
ITelexTrunkLink& TelexTrunkLink();
IDelecLink& DelecLink();
IPresenceLinks& PresenceLinks();
// Hands these links to the sessions of the environment, or gives them back
// the stand-ins (server/session/StandInSessionLinks.h).
void InstallProcessLinks(SessionEnvironment& environment);
void RemoveProcessLinks(SessionEnvironment& environment);
// The application installs its SNMP trap link while it lives (nullptr: no
// trap); any thread may send through it meanwhile.
void SetClientTrapLink(ISnmpTrapLink* link);

}  // namespace orun
