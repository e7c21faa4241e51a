#pragma once
// The clients' test of the server's compatibility answer: a link is kept only
// with a server program at or above the version the client needs.
#include <cstdint>

#include "common/base/CSoftwareVersion.h"

namespace orun {

// Deskset and Portlink: one of the four server ids and at least 3.3.1-7.
bool IsServerVersionAccepted(std::uint32_t applicationId, std::uint32_t packedVersion);

// The same test with another lowest version (Overseer needs 4.3.0-32).
bool IsServerVersionAtLeast(std::uint32_t applicationId, std::uint32_t packedVersion,
                            const CSoftwareVersion& lowest);

}  // namespace orun
