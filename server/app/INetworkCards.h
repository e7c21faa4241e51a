#pragma once
// This computer's IPv4 addresses as the application thread needs them:
// to wait for a network card and to choose the server's own address.
#include <string>
#include <vector>

namespace orun {

class INetworkCards {
 public:
  virtual ~INetworkCards() = default;
  // Rebuilds the list; dotted texts, loopback last.
  virtual std::vector<std::string> LocalIpv4Addresses() = 0;
};

// The process-wide network-card list.
class CHostNetworkCards final : public INetworkCards {
 public:
  std::vector<std::string> LocalIpv4Addresses() override;
};

}  // namespace orun
