#pragma once
// The base of every REST resource: the common handling of a request
// (cross-origin headers, the method's dispatch, the access check against the
// tokens the login resource issued, result codes turned into status and
// message), the label-reference reader and the base handlers that answer
// "method not supported". A resource overrides GetRequiredAccessLevel and
// the handlers of the methods it serves, and nothing else.
//
// A request names its token as "Authorization: Bearer <token>" or as the
// bare token. OPTIONS needs none; a method whose required level is -1 needs
// none; otherwise a missing token answers 9, an unknown or expired one 10
// and one of a level above the required one 11.
//
// Threads: handleRequest runs on the HTTP server's request threads,
// concurrently; a resource keeps no state of its own between requests. The
// configuration is read in place as by every connection thread; the token
// table guards itself.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/web/ApiExchange.h"
#include "server/web/ApiResultStatus.h"
#include "server/web/CAccessTokenTable.h"

namespace orun {

class CConfigurationData;
class IApplicationControl;
class IServerStatus;
struct SessionEnvironment;

// The running server the resources act on and report: the application's
// restart, the live session state and the server-wide figures. A resource
// that finds what it needs missing answers "undefined".
struct ApiServer {
  IApplicationControl* control = nullptr;
  const SessionEnvironment* sessions = nullptr;
  const IServerStatus* status = nullptr;
};

// What every resource reaches: the configuration store, the token table,
// the running server and the one mutex of a web server's start that
// serialises the requests changing the configuration (none: not serialised).
struct ApiContext {
  CConfigurationData* configuration = nullptr;
  CAccessTokenTable* tokens = nullptr;
  ApiServer server;
  std::shared_ptr<std::mutex> changes;
};

class CBaseApiResource {
 public:
  explicit CBaseApiResource(const ApiContext& context) : m_context(context) {}
  virtual ~CBaseApiResource() = default;
  CBaseApiResource(const CBaseApiResource&) = delete;
  CBaseApiResource& operator=(const CBaseApiResource&) = delete;

  // Answers one request completely: status, headers, content type and body.
  void handleRequest(const ApiRequest& request, ApiResponse& response);

  // The label id (10000-29999) of an existing label named by one character
  // (the path info's slash, a list's comma) and a decimal number; else -1.
  virtual int ParseLabelId(std::string_view text) const;
  // The access level a method index needs (kAccessNone: no login).
  virtual std::int8_t GetRequiredAccessLevel(int method) const = 0;

  virtual int HandleGetRequest(const ApiRequest& request, ApiResponse& response);
  virtual int HandlePutRequest(const ApiRequest& request, ApiResponse& response);
  virtual int HandlePostRequest(const ApiRequest& request, ApiResponse& response);
  virtual int HandleDeleteRequest(const ApiRequest& request, ApiResponse& response);

 protected:
  CConfigurationData* Configuration() const { return m_context.configuration; }
  CAccessTokenTable& Tokens() const { return *m_context.tokens; }
  const ApiServer& Server() const { return m_context.server; }
  // Held across a request that changes the configuration, so two such
  // requests never interleave their steps.
  std::unique_lock<std::mutex> LockChanges() const {
    return m_context.changes ? std::unique_lock<std::mutex>(*m_context.changes) : std::unique_lock<std::mutex>();
  }
  // fn(label id, or -1 when unreadable) for each id of a path info
  // "/id,id,...": each is read from the slash or comma before it.
  template <typename Fn>
  void ForEachListedId(std::string_view pathInfo, Fn fn) const {
    for (std::size_t at = 0; at < pathInfo.size();) {
      fn(ParseLabelId(pathInfo.substr(at)));
      at = pathInfo.find(',', at + 1);
    }
  }

 private:
  int CheckAccess(const ApiRequest& request, int method) const;
  int Dispatch(int method, const ApiRequest& request, ApiResponse& response);

  ApiContext m_context;
};

// The token of an "Authorization" header: what follows the scheme "Bearer"
// and a blank, or the whole value; surrounding blanks removed.
std::string_view AccessTokenOfHeader(std::string_view header);

}  // namespace orun
