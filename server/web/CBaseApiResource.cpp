/*
 * Takes a REST request through the steps all resources share: cross-origin headers, method lookup,
 * access check, the method's handler, then status, content type and message. handleRequest drives
 * CheckAccess and Dispatch, whose result codes share one numbering, so a single GetResultStatus
 * call turns either a refusal or a handler's outcome into the answer. A derived resource states
 * the access level it needs and overrides the handlers it supports.
 */
#include "server/web/CBaseApiResource.h"

#include <cpprest/json.h>

#include "common/base/StringHelpers.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/web/AdministratorCredentials.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceWebServer);
constexpr int kFirstLabel = 10000;
constexpr int kLastLabel = 29999;

// A fixed set of characters, where isspace would depend on the locale and is undefined for
// negative char values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Both "Bearer abc" and a bare "abc" give "abc"; "Bearerabc" stays whole because no blank follows
// the scheme. The result points into header and must not outlive its text.
std::string_view AccessTokenOfHeader(std::string_view header) {
  while (!header.empty() && IsBlank(header.front())) header.remove_prefix(1);
  constexpr std::string_view kBearer = "Bearer";
  // The scheme alone (a server trims the blank after it) names no token.
  if (header.substr(0, kBearer.size()) == kBearer && (header.size() == kBearer.size() || IsBlank(header[kBearer.size()])))
    header.remove_prefix(kBearer.size());
  return TrimBlanks(header);
}

// Turns path info such as "/10001" into the ID 10001, or -1 if it is no number in range or the
// configuration has no such label. Reading stops at the first character after the digits, so
// "/10001/x" gives 10001 as well.
int CBaseApiResource::ParseLabelId(std::string_view text) const {
  // One leading character of any kind, then a decimal number as scanf's %d
  // reads it: blanks, an optional sign, digits.
  if (text.empty()) return -1;
  std::size_t at = 1;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long value = 0;
  std::size_t digits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
    value = value * 10 + (text[at] - '0');
    // For "/300000" this returns at the fifth digit, when value reaches 30000.
    if (value > kLastLabel) return -1;  // also keeps a long run of digits from overflowing
  }
  // No digits at all, as in "/" or "/abc", would otherwise pass on as the number 0.
  if (digits == 0 || negative || value < kFirstLabel) return -1;
  const CConfigurationData* config = Configuration();
  if (config == nullptr || config->GetListIndex(static_cast<int>(value)) < 0) return -1;
  return static_cast<int>(value);
}

// These four stand in for the methods a resource does not override; each code becomes a 404.
int CBaseApiResource::HandleGetRequest(const ApiRequest&, ApiResponse&) { return kApiGetNotSupported; }
int CBaseApiResource::HandlePutRequest(const ApiRequest&, ApiResponse&) { return kApiPutNotSupported; }
int CBaseApiResource::HandlePostRequest(const ApiRequest&, ApiResponse&) { return kApiPostNotSupported; }
int CBaseApiResource::HandleDeleteRequest(const ApiRequest&, ApiResponse&) { return kApiDeleteNotSupported; }

int CBaseApiResource::CheckAccess(const ApiRequest& request, int method) const {
  const std::int8_t required = GetRequiredAccessLevel(method);
  // kAccessNone is negative and has to be handled before the header is read, or the login itself
  // would ask for a token.
  if (required < 0) return kApiOk;
  const std::string_view token = AccessTokenOfHeader(request.authorization);
  if (token.empty()) return kApiMissingAuthentication;
  TokenCheck check = TokenCheck::Unknown;
  if (const CConfigurationData* config = Configuration()) {
    // A token whose holder's rights changed since its login is void.
    const CStoredAdministratorRights rights(*config);
    check = Tokens().Check(token, required, &rights);
  } else {
    // With no configuration there are no current rights to compare, so digest, expiry and level
    // decide alone.
    check = Tokens().Check(token, required);
  }
  switch (check) {
    case TokenCheck::Allowed: return kApiOk;
    case TokenCheck::Insufficient: return kApiInsufficientPrivileges;
    // Shares the return below, so a value outside the enum is refused too.
    case TokenCheck::Unknown: break;
  }
  return kApiInvalidAuthentication;
}

int CBaseApiResource::Dispatch(int method, const ApiRequest& request, ApiResponse& response) {
  switch (method) {
    // handleRequest answers OPTIONS itself and does not come here for it.
    case kApiOptions: return kApiNoContent;
    case kApiGet: return HandleGetRequest(request, response);
    case kApiPut: return HandlePutRequest(request, response);
    case kApiPost: return HandlePostRequest(request, response);
    case kApiDelete: return HandleDeleteRequest(request, response);
    default: return kApiUndefined;
  }
}

void CBaseApiResource::handleRequest(const ApiRequest& request, ApiResponse& response) {
  // Added before anything can be refused, so error answers carry these headers too and a browser
  // lets the calling page read them.
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Allow-Methods", "GET, PUT, POST, DELETE, OPTIONS");
  if (!request.requestHeaders.empty())
    response.headers.emplace_back("Access-Control-Allow-Headers", std::string(request.requestHeaders));

  // An unknown name gives -1; both branches below are then skipped and the result stays
  // kApiUndefined, a 500.
  const int method = ApiMethodIndex(request.method);
  int result = kApiUndefined;
  // Browsers send their preflight OPTIONS without credentials, so an access check here would block
  // the real request that follows.
  if (method == kApiOptions) {
    result = kApiNoContent;
  } else if (method >= 0) {
    result = CheckAccess(request, method);
    if (result == kApiOk) result = Dispatch(method, request, response);
  }

  const ApiResultStatus status = GetResultStatus(result);
  response.status = status.httpStatus;
  // The handler's own text replaces the general one only where the result has a JSON message; with
  // kApiOk it is ignored.
  const std::string_view message =
      !status.plainText && *status.message != '\0' && !response.message.empty() ? std::string_view(response.message)
                                                                                  : std::string_view(status.message);
  if (status.plainText) {
    response.contentType = "text/plain";
    response.body.append(message);
  } else {
    response.contentType = "application/json;charset=utf-8";
    if (!message.empty()) {
      web::json::value object = web::json::value::object(true);
      object["MESSAGE"] = web::json::value::string(std::string(message));
      // Appended, not assigned: text a handler wrote before it failed stays in front of this
      // object, so handlers should fill the body only once they have succeeded.
      response.body += object.serialize();
    }
  }
  TraceDetail(kTrace,
              "CBaseApiResource::handleRequest() - From %s, Method %s, Path: %s,, Path Info: %s, Response: %d - %s - %s",
              PrintableText(request.clientAddress).c_str(), PrintableText(request.method).c_str(),
              PrintableText(request.path).c_str(), PrintableText(request.pathInfo).c_str(), status.httpStatus,
              status.plainText ? "TEXT" : "JSON", std::string(message).c_str());
}

}  // namespace orun
