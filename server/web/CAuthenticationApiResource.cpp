#include "server/web/CAuthenticationApiResource.h"

#include <cpprest/json.h>

#include <cstring>

#include "common/base/StringHelpers.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/LabelRecord.h"
#include "server/config/CConfigurationData.h"
#include "server/web/AdministratorCredentials.h"

namespace orun {
namespace {

// Overwrites a secret before its memory is given back.
void Wipe(std::string& text) {
  if (!text.empty()) std::memset(text.data(), 0, text.size());
  text.clear();
}

}  // namespace

bool ParseLoginBody(std::string_view body, std::string& loginName, std::string& password) {
  loginName.clear();
  password.clear();
  std::error_code error;
  const web::json::value value = web::json::value::parse(std::string(body), error);
  if (error || !value.is_object()) return false;
  const web::json::object& object = value.as_object();
  const auto name = object.find("LOGIN_NAME");
  if (name == object.end() || !name->second.is_string()) return false;
  loginName = std::string(CutUtf8Characters(name->second.as_string(), kLoginTextChars));
  const auto secret = object.find("LOGIN_PASSWORD");
  if (secret != object.end() && secret->second.is_string())
    password = std::string(CutUtf8Characters(secret->second.as_string(), kLoginTextChars));
  return true;
}

std::int8_t CAuthenticationApiResource::GetRequiredAccessLevel(int) const { return kAccessNone; }

int CAuthenticationApiResource::HandlePostRequest(const ApiRequest& request, ApiResponse& response) {
  if (!request.pathInfo.empty()) return kApiUndefined;
  std::string loginName;
  std::string password;
  ParseLoginBody(request.body, loginName, password);
  if (loginName.empty()) {
    Wipe(password);
    return kApiMalformedJson;
  }
  const CConfigurationData* config = Configuration();
  int client = -1;
  const AdministratorCheck check = config ? CheckAdministratorCredentials(*config, loginName, password, client)
                                          : AdministratorCheck::NoMatch;
  Wipe(password);
  if (check != AdministratorCheck::Accepted) return kApiLoginRejected;

  std::string displayName = "Administrator";
  std::int8_t level = kAccessMaster;
  if (client >= 0) {
    const std::int16_t label = config->ResolveLabelId(client);
    std::uint8_t privileges = kNoPrivileges;
    config->GetOverseerPrivileges(label, privileges);
    level = static_cast<std::int8_t>(privileges - kMasterPrivileges);
    displayName = config->GetLabelText(label, 0, true);
  }
  std::string token;
  const int id = Tokens().CreateAccessToken(level, displayName, token);
  if (id < 0) {
    TraceError(TraceCode(kTraceWebServer), "***ERROR**** Maximum number of authentication instances exceeded!");
    return kApiUndefined;
  }
  const std::string printable = PrintableText(displayName);
  LogActivity("[%s]: Administrator login ...  IP Address: %s", printable.c_str(),
              PrintableText(request.clientAddress).c_str());

  const bool master = level == kAccessMaster;
  web::json::value answer = web::json::value::object(true);
  answer["DISPLAY_NAME"] = web::json::value::string(displayName);
  answer["ACCESS_LEVEL"] = web::json::value::number(static_cast<int>(level));
  answer["ACCESS_TOKEN"] = web::json::value::string(token);
  answer["AUTHORIZATION"] = web::json::value::string(token);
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
  response.body += answer.serialize();
  return kApiOk;
}

}  // namespace orun
