#pragma once
// The login request a panel program sends after the handshake: the name as a
// wide field and the password either plain or, for a domain login,
// enciphered for the port this side of the link uses.
#include <cstdint>
#include <string>

#include "common/net/ClientServerMessages.h"

namespace orun {

// False (traced) when the domain cipher cannot run; request is then unusable.
[[nodiscard]] bool BuildLoginRequest(std::uint8_t clientType, const std::string& name, const std::string& password,
                                     bool domain, std::uint16_t localPort, LoginRequestPayload& request);

}  // namespace orun
