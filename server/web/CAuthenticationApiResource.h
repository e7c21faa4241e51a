#pragma once
// The login resource (/api/v1/authentication, POST, no login needed): checks
// a LOGIN_NAME and LOGIN_PASSWORD against the administrator credentials and
// answers a new access token with the rights it carries. Every rejection
// answers 6; the activity log tells which it was. No answer ever carries a
// password.
//
// Threads: as CBaseApiResource.
#include "server/web/CBaseApiResource.h"

namespace orun {

// Login texts longer than this are cut before they are checked.
inline constexpr std::size_t kLoginTextChars = 50;

class CAuthenticationApiResource final : public CBaseApiResource {
 public:
  using CBaseApiResource::CBaseApiResource;

  std::int8_t GetRequiredAccessLevel(int method) const override;
  int HandlePostRequest(const ApiRequest& request, ApiResponse& response) override;
};

// The login name and password of a login body; false (both empty) when the
// body is no JSON object with a string LOGIN_NAME. A missing or non-string
// LOGIN_PASSWORD is an empty password. Both are cut at 50 characters.
bool ParseLoginBody(std::string_view body, std::string& loginName, std::string& password);

}  // namespace orun
