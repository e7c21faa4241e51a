/*
 * Reads the rank and lineage of the process's configuration and judges by lineage whether a
 * partner's may replace it. Both readers give zeros without a configuration, and an own lineage of
 * 0 lets any partner's in.
 */
#include "server/failover/ConfigurationRank.h"

#include "common/records/ConfigurationLimits.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLineage.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

ConfigurationRank LocalConfigurationRank() {
  const CConfigurationData* config = ProcessSessionEnvironment().configuration;
  if (config == nullptr) return {};
  const CConfigurationReadLock store(*config);
  const int clients = config->LocalKindCount(kKindClient);
  // Clamped before narrowing: 70,000 clients count as 65,535, where a bare cast would give 4,464.
  return {config->LastChangeMs(), static_cast<std::uint16_t>(clients < 0 ? 0 : clients > 0xFFFF ? 0xFFFF : clients)};
}

bool DescendsFrom(const PartnerLineage& partner, std::uint64_t own) {
  return !partner.known || own == 0 || partner.lineage == own ||
         (IsOldFileLineage(partner.lineage) && IsOldFileLineage(own));
}

std::uint64_t LocalConfigurationLineage() {
  const CConfigurationData* config = ProcessSessionEnvironment().configuration;
  return config != nullptr ? config->Lineage() : 0;
}

}  // namespace orun
