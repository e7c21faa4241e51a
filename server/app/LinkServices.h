#pragma once
// What the application thread needs of the external links, until they are
// built: the SIP client threads' count and stop flag, the geo-mapping
// position table and the SIP library's clean-up. (The tally handler family is
// server/link/CHandlerFamily.h.)
//
// Threads: flags and counts are shared with connection and SIP threads: atomics.
#include <array>
#include <atomic>
#include <cstdint>

#include "server/session/ISessionLinks.h"

namespace orun {

class ISnmpTrapLink;

std::atomic<int>& SipClientThreadCount();
std::atomic<bool>& SipClientStopFlag();

// One client's place on the geo map (40 bytes: first u32 non-zero while on
// the map, byte 8 its changed flag).
struct GeoMappingRecord {
  std::uint32_t present;
  std::uint32_t reserved;
  std::uint8_t changed;
  std::uint8_t position[31];
};
static_assert(sizeof(GeoMappingRecord) == 40);

struct GeoMappingTable {
  std::array<GeoMappingRecord, 1000> clients;
  std::atomic<bool> enabled{false};
  std::atomic<bool> updated{false};
};
GeoMappingTable& GeoMappingClientTable();
// Clears the 1,000 position records and the update flag.
void ResetGeoMappingPositions();

// The links the client sessions reach. Until the trunk links are built the
// Telex and Delec stand-ins trace what they are asked and hold no trunk
// requests; presence keeps the geo-mapping records above and sends the
// traps of devices that went away through the installed trap link.
ITelexTrunkLink& TelexTrunkLink();
IDelecLink& DelecLink();
IPresenceLinks& PresenceLinks();
// The application installs its SNMP trap link while it lives (nullptr: no
// trap); any thread may send through it meanwhile.
void SetClientTrapLink(ISnmpTrapLink* link);

// The registrar's clean-up entry (server/sip), called once at the final shutdown.
void CleanUpRepro();

}  // namespace orun
