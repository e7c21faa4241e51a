#pragma once
// What the registrar and the proxy share on the SIP loop.
#include <cstdint>
#include <string>
#include <vector>

struct sip;

namespace orun {

class CRegistrationDatabase;
class CSipAuthentication;
class CSipLogFile;
class CSipUserStore;

struct SipContext {
  sip* stack = nullptr;
  CSipUserStore* users = nullptr;
  CRegistrationDatabase* bindings = nullptr;
  CSipAuthentication* authentication = nullptr;
  CSipLogFile* log = nullptr;
  bool authenticate = true;
  bool allowBadRegistration = false;
  std::string recordRoute;  // "<sip:host:port;lr>"
  unsigned short port = 5060;
  // The IPv4 addresses we serve on (host order): our own clients register from them.
  std::vector<std::uint32_t> localAddresses;
};

// Whether host[:port] names this registrar: one of its domains, on its port
// or with no port.
bool IsOurUri(const SipContext& context, const std::string& host, unsigned port);

}  // namespace orun
