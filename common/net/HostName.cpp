/*
 * Turns a host name into dotted IPv4 text through the blocking system resolver. Text that does not
 * begin with an ASCII letter skips the lookup, so an empty name succeeds with an empty result.
 */
#include "common/net/HostName.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "common/net/IpAddressText.h"
#include "common/log/Trace.h"

namespace orun {
namespace {
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

int ResolveHostName(const std::string& name, std::string* result) {
  if (result == nullptr) return EAI_FAIL;
  // result must not be the same string as name, because it is emptied before name is read.
  result->clear();
  if (name.empty() || !IsAsciiLetter(name[0])) {
    *result = name;
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  // The service only satisfies the call; its port is never used.
  const int error = getaddrinfo(name.c_str(), "27015", &hints, &found);
  if (error != 0) {
    TracePrint("ERROR: Unable to resolve host name '%s': %s", name.c_str(), gai_strerror(error));
    return error;
  }
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    *result = Ipv4ToText(in->sin_addr.s_addr);
    break;
  }
  // The address lies inside this list, so the list is freed only after the text has been made.
  freeaddrinfo(found);
  // A lookup can succeed without yielding a usable IPv4 entry.
  if (result->empty()) return EAI_NONAME;
  return 0;
}

}  // namespace orun
