#pragma once
// The members of a REST label body that the label resources read
// themselves, before the label body reader applies the rest: the label's
// category and client type, the login credentials, and what a new label
// needs. Everything is checked before anything is created or applied, so a
// refused body changes nothing.
//
// A text longer than its field is cut where the store keeps it, except a
// login name or password over 20 characters: a cut credential is not the
// one sent, so such a body is refused.
//
// Threads: pure functions over one request's body.
#include <cstdint>
#include <optional>
#include <string>

#include <cpprest/json.h>

#include "common/records/LabelRecord.h"

namespace orun {

inline constexpr std::size_t kCredentialChars = 20;

// LOGIN_NAME and LOGIN_PASSWORD of a body, each when it is a string.
struct LabelCredentialFields {
  std::optional<std::string> loginName;
  std::optional<std::string> loginPassword;
};
// False when a credential given as a string is longer than 20 characters.
bool ReadCredentialFields(const web::json::value& body, LabelCredentialFields& fields);

// What a POST needs to create a label: a local kind (0-4, of which only
// clients, party lines and fixed groups can be created), the client type
// and credentials of a client, a selector name, and the optional texts.
struct LabelPostFields {
  std::uint8_t kind = 0;
  std::uint8_t clientType = 0;
  std::string selectorName;
  std::optional<std::string> description;
  std::optional<std::string> listenOnlyName;
  LabelCredentialFields credentials;
};
// kApiOk, or kApiMalformedLabelJson when a required member is missing, not
// a string or empty, or when SYSTEM_TYPE or SYSTEM_INDEX, if given, or the
// category word names anything but this system (a new label is local).
int ReadLabelPostFields(const web::json::value& body, LabelPostFields& fields);

// The kind code of a LABEL_CATEGORY word within its own system; 255 for an
// unknown word.
std::uint8_t LabelKindOfWord(const std::string& word);
// The OVERSEER_PRIVILEGES code a body names; -1 when it names none.
int BodyOverseerPrivileges(const web::json::value& body);
// record with what the body gives of the members that decide an
// administrator's access: OVERSEER_PRIVILEGES, LABEL_DISABLED and
// USE_DOMAIN_AUTHENTICATION, each when it is a string.
void ApplyBodyAccessMembers(const web::json::value& body, tagLabelInfo& record);

}  // namespace orun
