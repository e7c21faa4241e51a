#include "client/LoginRequest.h"

#include <cstring>

#include "common/records/DomainLoginKey.h"
#include "platform/Text.h"

namespace orun {

bool BuildLoginRequest(std::uint8_t clientType, const std::string& name, const std::string& password, bool domain,
                       std::uint16_t localPort, LoginRequestPayload& request) {
  request = LoginRequestPayload{};
  request.clientType = clientType;
  // One more character than the field holds, so a full field needs no terminator.
  char16_t wide[21];
  Utf8ToField(name, wide, 21);
  std::memcpy(request.loginName, wide, sizeof request.loginName);
  if (domain) {
    // A domain login sends the name, enciphered, where the password goes.
    std::uint8_t field[sizeof request.password];
    std::memcpy(field, wide, sizeof field);
    if (!TransformDomainPassword(field, sizeof field, localPort, field)) return false;
    std::memcpy(request.password, field, sizeof field);
    return true;
  }
  Utf8ToField(password, wide, 21);
  std::memcpy(request.password, wide, sizeof request.password);
  return true;
}

}  // namespace orun
