#pragma once
// The server addresses a client's link reads and writes: where to connect
// (primary, then secondary), the local address to bind, and what a changed
// system-options record rewrites. Deskset's CProfileSettings and Portlink's
// profile key (CDeviceRegistry of device -1) implement it.
//
// Addresses in the "Value" forms are in network byte order; 0 is none and is
// written as an empty text.
//
// Threads: as the implementation's (each link uses its own object).
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ServerConnectStep.h"

namespace orun {

// What the connect step reads (IServerAddressSettings), and what a link's
// messages rewrite.
class ILinkSettings : public IServerAddressSettings {
 public:
  virtual std::uint32_t GetServerIPAddressValue() = 0;
  virtual bool SetServerIPAddressValue(std::uint32_t address) = 0;
  virtual bool SetDataIpPort(std::uint32_t port) = 0;
  virtual bool SetSecondaryServerIpAddressValue(std::uint32_t address) = 0;
  virtual bool SetSecondaryServerIpPort(std::uint32_t port) = 0;
};

}  // namespace orun
