#pragma once
// Resolution of the server's host name in the clients.
#include <string>

namespace orun {

// A name whose first character is not a letter is taken as a dotted address
// and copied unchanged, without a lookup. Otherwise the name is resolved to
// its first IPv4 address, written as "%d.%d.%d.%d". Returns 0 on success or
// the resolver's error code (EAI_*), with result left empty.
int ResolveHostName(const std::string& name, std::string* result);

}  // namespace orun
