/*
 * Answers a login: reads name and password from the JSON body, checks them against the
 * configuration, slows down repeated misses and hands out an access token. HandlePostRequest reads
 * everything it needs from the configuration under one read lock and releases it before it turns
 * to the throttle, the token table and the answer. The level found there goes into the token,
 * where CheckAccess later compares it, and into the flags sent to the client.
 */
#include "server/web/CAuthenticationApiResource.h"

#include <cpprest/json.h>

#include <cstring>

#include "common/base/StringHelpers.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/LabelRecord.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/LabelBodyForms.h"
#include "server/link/CLoginThrottle.h"
#include "server/web/AdministratorCredentials.h"
#include "server/web/HeldAnswer.h"

namespace orun {
namespace {

// The throttle's key of a peer: its IPv4 address; every other form shares 0.
std::uint32_t AddressKey(std::string_view text) {
  std::uint32_t address = 0;
  return ParseDottedAddress(text, address) ? address : 0;
}

// Overwrites a secret before its memory is given back.
void Wipe(std::string& text) {
  if (!text.empty()) std::memset(text.data(), 0, text.size());
  text.clear();
}

}  // namespace

bool ParseLoginBody(std::string_view body, std::string& loginName, std::string& password) {
  loginName.clear();
  password.clear();
  // With an error code passed in, the parser reports broken JSON through it instead of throwing.
  std::error_code error;
  const web::json::value value = web::json::value::parse(std::string(body), error);
  if (error || !value.is_object()) return false;
  const web::json::object& object = value.as_object();
  const auto name = object.find("LOGIN_NAME");
  if (name == object.end() || !name->second.is_string()) return false;
  loginName = std::string(CutUtf8Characters(name->second.as_string(), kLoginTextChars));
  const auto secret = object.find("LOGIN_PASSWORD");
  // A missing password is no failure here; the text stays empty and the credentials check decides.
  if (secret != object.end() && secret->second.is_string())
    password = std::string(CutUtf8Characters(secret->second.as_string(), kLoginTextChars));
  return true;
}

// Ignores the method, so GET, PUT and DELETE pass the access check too and end in the base class's
// not-supported codes.
std::int8_t CAuthenticationApiResource::GetRequiredAccessLevel(int) const { return kAccessNone; }

int CAuthenticationApiResource::HandlePostRequest(const ApiRequest& request, ApiResponse& response) {
  // The login has no sub-paths: /api/v1/authentication/x answers 500 through kApiUndefined.
  if (!request.pathInfo.empty()) return kApiUndefined;
  std::string loginName;
  std::string password;
  // The result can be dropped: on failure both texts are empty, so the next test catches a broken
  // body and an empty LOGIN_NAME alike.
  ParseLoginBody(request.body, loginName, password);
  if (loginName.empty()) {
    Wipe(password);
    return kApiMalformedJson;
  }
  const CConfigurationData* config = Configuration();
  // Without a configuration there is nothing to check against; the client sees an ordinary
  // rejection, but the throttle is not told of a miss.
  if (config == nullptr) {
    Wipe(password);
    return kApiLoginRejected;
  }
  // From here to the level stand the values for the master credentials, which are reported as
  // client -1. Only an accepted client replaces them below.
  int client = -1;
  AdministratorCheck check = AdministratorCheck::NoMatch;
  std::string displayName = "Administrator";
  std::int8_t level = kAccessMaster;
  AccessRights rights{};
  {
    // The token keeps what this check read, so both see one state of the store.
    const CConfigurationReadLock store(*config);
    check = CheckAdministratorCredentials(*config, loginName, password, client);
    if (check == AdministratorCheck::Accepted) {
      rights = AdministratorRights(*config, client);
      if (client >= 0) {
        const std::int16_t label = config->ResolveLabelId(client);
        std::uint8_t privileges = kNoPrivileges;
        config->GetOverseerPrivileges(label, privileges);
        // Shifts the privilege scale so that kMasterPrivileges becomes 0, which is kAccessMaster,
        // and a value one higher becomes kAccessStandard. The privilege constants must keep
        // running in the order of AccessLevel.
        level = static_cast<std::int8_t>(privileges - kMasterPrivileges);
        displayName = config->GetLabelText(label, 0, true);
      }
    }
  }
  // Placed ahead of the branches so that accepted and rejected logins both pass it.
  Wipe(password);
  CLoginThrottle& throttle = CLoginThrottle::ForRestLogins();
  const std::uint32_t address = AddressKey(request.clientAddress);
  if (check != AdministratorCheck::Accepted) {
    // Each miss from an address is answered later than the last, held back
    // without holding the worker; a right password (suspended or without
    // rights) is never held back.
    if (check == AdministratorCheck::NoMatch) HoldThisAnswer(throttle.NoteRefusal(address));
    return kApiLoginRejected;
  }
  throttle.NoteSuccess(address);

  std::string token;
  const int id = Tokens().CreateAccessToken(level, displayName, token, client, rights);
  // The credentials were right, yet the client gets a 500: the table had no free record or no
  // token text could be made. A later try can succeed once CheckTokens has freed expired records.
  if (id < 0) {
    TraceError(TraceCode(kTraceWebServer), "***ERROR**** Maximum number of authentication instances exceeded!");
    return kApiUndefined;
  }
  // The log gets the printable form, while the JSON answer below carries the name unchanged.
  const std::string printable = PrintableText(displayName);
  LogActivity("[%s]: Administrator login ...  IP Address: %s", printable.c_str(),
              PrintableText(request.clientAddress).c_str());

  const bool master = level == kAccessMaster;
  // The argument true keeps the fields in the order they are added.
  web::json::value answer = web::json::value::object(true);
  answer["DISPLAY_NAME"] = web::json::value::string(displayName);
  answer["ACCESS_LEVEL"] = web::json::value::number(static_cast<int>(level));
  answer["ACCESS_TOKEN"] = web::json::value::string(token);
  answer["AUTHORIZATION"] = web::json::value::string(token);
  // The ALLOW flags only tell the client what it may offer. What a request may do is decided from
  // the level stored with the token, so changing a flag here grants nothing.
  answer["ALLOW_RESTART_SYSTEM"] = web::json::value::boolean(master);
  answer["ALLOW_FORCE_FAILOVER"] = web::json::value::boolean(master);
  // No resource ever answers a password, so none may be offered for display.
  answer["ALLOW_PASSWORD_DISPLAY"] = web::json::value::boolean(false);
  answer["ALLOW_SYSTEM_SETTINGS_CHANGES"] = web::json::value::boolean(master);
  answer["ALLOW_CLIENT_DELETION"] = web::json::value::boolean(master);
  for (const char* feature : {"SUPPORTS_FAILOVER", "SUPPORTS_TELEX_TRUNKING", "SUPPORTS_DELEC_TRUNKING", "SUPPORTS_SNMP",
                              "SUPPORTS_GEO_MAPPING", "SUPPORTS_USER_INFERFACE_SETTINGS",
                              "SUPPORTS_TELEX_TELEPHONE_INTERFACE", "SUPPORTS_SIP_SERVER"})
    answer[feature] = web::json::value::boolean(true);
  answer["SUPPORTS_PARTY_LINE_ONLY"] = web::json::value::boolean(false);
  answer["SUPPORTS_AUDIO_ENCRYPTION"] = web::json::value::boolean(true);
  // kApiOk has no general message, so handleRequest adds nothing behind this object.
  response.body += answer.serialize();
  return kApiOk;
}

}  // namespace orun
