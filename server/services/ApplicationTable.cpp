/*
 * Answers questions about a peer, mostly from one constant table searched by application id. The
 * compatibility and enciphered-audio queries find the entry and compare the peer's packed version
 * with a floor held in it; the keep-alive query follows the entry's rule, which may bring its own
 * floor. An id without an entry is refused by the first two queries but still gets keep-alives,
 * unless it is 0. The data is constant, so calls need no order and no lock.
 */
#include "server/services/ApplicationTable.h"

#include "common/net/ApplicationIds.h"
#include "common/base/CSoftwareVersion.h"

namespace orun {

namespace {

// A version part set to kAny is left out of the comparison, so the 3.1 floor accepts 3.1 with
// whatever third and fourth parts follow.
constexpr std::uint16_t kAny = CSoftwareVersion::kAny;
constexpr VersionFloor kFrom2{2, 0, kAny, kAny};
constexpr VersionFloor kFrom2_3{2, 3, kAny, kAny};
constexpr VersionFloor kFrom3{3, 0, kAny, kAny};
constexpr VersionFloor kFrom3_1{3, 1, kAny, kAny};
constexpr VersionFloor kFrom4{4, 0, kAny, kAny};
constexpr VersionFloor kFrom4001{4, 0, 0, 1};
constexpr VersionFloor kFrom4331{4, 3, 3, 1};
// Four zeros alone would admit every version; the flag makes Reaches answer false before they are
// compared.
constexpr VersionFloor kNever{0, 0, 0, 0, true};

// Ids must be unique, because the search stops at the first match and a repeated id would hide the
// later row. The two floors have the same type, so swapping them still compiles: the accepted
// version comes first, enciphered audio second.
constexpr ApplicationEntry kTable[] = {
    {kApplicationIdDeskset, "Deskset", HandlerKind::Client, kClientLinkBufferBytes, kFrom2_3, kFrom4, KeepAliveRule::Always},
    {0xF1A9ACDCu, "Deskset, partner edition", HandlerKind::Client, kClientLinkBufferBytes, kFrom2_3, kFrom4,
     KeepAliveRule::Always},
    {kApplicationIdPortlink, "Portlink", HandlerKind::Client, kClientLinkBufferBytes, kFrom2, kFrom4, KeepAliveRule::Always},
    {0x8071C6EDu, "Portlink, partner edition", HandlerKind::Client, kClientLinkBufferBytes, kFrom2, kFrom4,
     KeepAliveRule::Always},
    {0x7F6B5873u, "panel client for Java", HandlerKind::Client, kClientLinkBufferBytes, kFrom3_1, kFrom4001,
     KeepAliveRule::Always},
    {0x473E983Bu, "panel client for Java, partner edition", HandlerKind::Client, kClientLinkBufferBytes, kFrom3_1,
     kFrom4001, KeepAliveRule::Always},
    {0x1277B497u, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom3, kFrom4001, KeepAliveRule::From4068},
    {0x658AAD6Du, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom3, kFrom4001, KeepAliveRule::From4068},
    {0x3C4DCC74u, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom3, kNever, KeepAliveRule::Always},
    {0x504C52DCu, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom3, kNever, KeepAliveRule::Always},
    {0xA3AA4968u, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom3_1, kNever, KeepAliveRule::Always},
    {0xE969B21Au, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom3_1, kNever, KeepAliveRule::Always},
    {0x849FBF98u, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom2_3, kNever, KeepAliveRule::Always},
    {0x90B6A53Au, "panel client", HandlerKind::Client, kClientLinkBufferBytes, kFrom2_3, kNever, KeepAliveRule::Always},
    {kApplicationIdOverseer, "Overseer", HandlerKind::Administration, kAdministrationLinkBufferBytes, kFrom4331, kNever,
     KeepAliveRule::Always},
    {0x241036FBu, "Overseer, partner edition", HandlerKind::Administration, kAdministrationLinkBufferBytes, kFrom4331,
     kNever, KeepAliveRule::Always},
    {0x28CFA05Au, "administration client", HandlerKind::Administration, kAdministrationLinkBufferBytes, kFrom4331,
     kNever, KeepAliveRule::Always},
    {0xDB0233B7u, "administration client", HandlerKind::Administration, kAdministrationLinkBufferBytes, kFrom4331,
     kNever, KeepAliveRule::Always},
    {kApplicationIdCrossbar, "Crossbar", HandlerKind::Failover, kAdministrationLinkBufferBytes, kFrom4331, kNever,
     KeepAliveRule::Always},
    {0x0B23A16Du, "Crossbar", HandlerKind::Failover, kAdministrationLinkBufferBytes, kFrom4331, kNever,
     KeepAliveRule::Always},
    {0x364D4602u, "Crossbar", HandlerKind::Failover, kAdministrationLinkBufferBytes, kFrom4331, kNever,
     KeepAliveRule::Always},
    {0x58EB009Cu, "Crossbar", HandlerKind::Failover, kAdministrationLinkBufferBytes, kFrom4331, kNever,
     KeepAliveRule::Always},
    {0x23F93A2Fu, "tally client", HandlerKind::Tally, kTallyLinkBufferBytes, kFrom4001, kNever, KeepAliveRule::Never},
};

// Unpacks the version and compares it part by part. Against the floor 4.3.3-1, version 4.3.3-0
// falls short while 4.4.0-0 reaches it.
bool Reaches(std::uint32_t packedVersion, const VersionFloor& floor) {
  if (floor.never) return false;
  CSoftwareVersion version;
  version.SetPacked(packedVersion);
  return version.IsAtLeast(floor.major, floor.minor, floor.third, floor.fourth);
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and nobody frees
// it.
const ApplicationEntry* FindApplicationEntry(std::uint32_t applicationId) {
  for (const ApplicationEntry& entry : kTable)
    if (entry.applicationId == applicationId) return &entry;
  return nullptr;
}

bool IsApplicationVersionCompatible(std::uint32_t applicationId, std::uint32_t packedVersion) {
  const ApplicationEntry* entry = FindApplicationEntry(applicationId);
  return entry != nullptr && Reaches(packedVersion, entry->compatibleFrom);
}

bool IsEncryptedAudioSupported(std::uint32_t applicationId, std::uint32_t packedVersion) {
  const ApplicationEntry* entry = FindApplicationEntry(applicationId);
  return entry != nullptr && Reaches(packedVersion, entry->encipheredAudioFrom);
}

bool SendsKeepAlives(std::uint32_t applicationId, std::uint32_t packedVersion) {
  // Tested before the lookup: id 0 has no entry either and would otherwise get the answer for
  // unknown ids, which is true.
  if (applicationId == 0) return false;
  const ApplicationEntry* entry = FindApplicationEntry(applicationId);
  if (entry == nullptr) return true;
  switch (entry->keepAlives) {
    case KeepAliveRule::Always: return true;
    case KeepAliveRule::Never: return false;
    // A peer at 4.0.6-7 gets no keep-alives, one at 4.0.6-8 does.
    case KeepAliveRule::From4068: return Reaches(packedVersion, VersionFloor{4, 0, 6, 8});
  }
  // Reached when the rule holds a value outside the enumeration; such a peer is treated like an
  // unknown one.
  return true;
}

// Third and fourth parts are not compared: against 2.3, a 2.2 peer is older and a 2.3 peer of
// whatever build is not.
bool IsVersionOlderThan(std::uint32_t packedVersion, std::uint16_t major, std::uint16_t minor) {
  CSoftwareVersion version;
  version.SetPacked(packedVersion);
  return version.IsOlderThan(major, minor, CSoftwareVersion::kAny, CSoftwareVersion::kAny);
}

}  // namespace orun
