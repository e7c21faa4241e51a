#pragma once
// The partner a server of a pair links with, kept in the registry value
// kFailoverPartnerValue ("address:port", the failover port the primary
// connects to) whenever its configuration names the partner, and recalled
// while its configuration is an empty one never edited (lineage 0): a side
// reset by removing its SystemConfiguration.txt still links to its partner
// and takes the partner's configuration whole. A configuration that was
// edited to name no partner is left so.
//
// Threads: the application thread (each preparation pass, before the
// failover thread starts).
#include <cstdint>

#include "server/failover/CFailoverState.h"
#include "server/services/IServerRegistry.h"

namespace orun {

inline constexpr char kFailoverPartnerValue[] = "FailoverPartner";

// primary: settings.secondaryAddress and failoverPort are the partner;
// otherwise settings.primaryAddress. lineage: the configuration's.
void KeepOrRecallFailoverPartner(bool primary, std::uint64_t lineage, IServerRegistry& registry,
                                 FailoverSettings& settings);

}  // namespace orun
