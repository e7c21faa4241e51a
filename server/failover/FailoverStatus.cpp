/*
 * Fills the two fixed-size messages that describe this server to its partner, reading the current
 * values on each call.
 */
#include "server/failover/FailoverStatus.h"

#include "server/failover/ConfigurationRank.h"
#include "server/link/LocalClientCount.h"

namespace orun {

FailoverStatusPayload MakeFailoverStatus(FailoverState local, bool transferFollows) {
  // Value-initialised, so the bytes not set below go out as 0.
  FailoverStatusPayload status{};
  status.localState = static_cast<std::uint8_t>(local);
  status.localClientCount = ProcessLocalClientCount16();
  const ConfigurationRank rank = LocalConfigurationRank();
  status.configurationChangeMs = rank.changeMs;
  status.configurationClients = rank.clients;
  // With a transfer following, flags is 0x01 | 0x02 = 0x03; otherwise 0x01.
  status.flags = static_cast<std::uint8_t>(kStatusCarriesConfiguration | (transferFollows ? kStatusTransferFollows : 0));
  return status;
}

FailoverLineagePayload MakeFailoverLineage(bool keptOwn) {
  FailoverLineagePayload message{};
  message.lineage = LocalConfigurationLineage();
  message.flags = keptOwn ? kLineageKeptOwn : 0;
  return message;
}

}  // namespace orun
