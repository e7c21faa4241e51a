/*
 * Refreshes the network card query first, then copies the addresses by index, since the count and
 * entries come from that query.
 */
#include "common/net/NetworkCards.h"
#include "server/app/INetworkCards.h"

namespace orun {

std::vector<std::string> CHostNetworkCards::LocalIpv4Addresses() {
  QueryNetworkCardIpAddresses();
  std::vector<std::string> addresses;
  const int count = GetNetworkCardIpAddressCount();
  for (int n = 0; n < count; ++n) addresses.push_back(GetNetworkCardIpAddress(n));
  return addresses;
}

}  // namespace orun
