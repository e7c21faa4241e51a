/*
 * Connects the resources to the HTTP library and runs its server on a thread of its own. A request
 * for an API path reaches Answer in one of two ways: from the pre-routing handler when no body has
 * to be read, or from the PUT and POST routes after the library has read it. Route comes first,
 * then Bind, then Start, since the socket options must be known when the socket is made and the
 * handlers before requests arrive.
 */
#include "server/web/CHttpListener.h"

#include <cpprest/json.h>
#include <httplib.h>
#include <sys/socket.h>

#include "platform/Clock.h"
#include "server/web/CGuardedHttpServer.h"
#include "server/web/CTlsServerContext.h"

namespace orun {
namespace {

constexpr int kPayloadTooLarge = 413;
constexpr char kPayloadTooLargeMessage[] = "The request body is larger than this API accepts.";

// Lets the server bind its port again after a restart while old connections still linger in the
// system.
void ReuseAddressOnly(socket_t sock) {
  const int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The view points into the request's own headers and is valid only as long as the request. A
// missing header and an empty one look the same.
std::string_view HeaderOf(const httplib::Request& request, const char* name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string_view{} : std::string_view(found->second);
}

// A request has a body only when it gives its length or sends it in chunks
// (as curl -X POST without data sends neither).
bool HasBody(const httplib::Request& request) {
  return request.has_header("Content-Length") || request.has_header("Transfer-Encoding");
}

void Answer(const ApiResourceSet& resources, const httplib::Request& request, httplib::Response& response) {
  ApiRequest api;
  // Besides the index this fills pathInfo for the resource. The index is used directly as a
  // position in resources, so the set must keep the order MatchApiPath counts in.
  const int index = MatchApiPath(request.path, api.pathInfo);
  if (index < 0) {
    response.status = 404;
    return;
  }
  api.method = request.method;
  api.path = request.path;
  api.body = request.body;
  api.clientAddress = request.remote_addr;
  api.authorization = HeaderOf(request, "Authorization");
  api.requestHeaders = HeaderOf(request, "Access-Control-Request-Headers");
  ApiResponse answer;
  resources[static_cast<std::size_t>(index)]->handleRequest(api, answer);
  response.status = answer.status;
  for (auto& [name, value] : answer.headers) response.set_header(name.c_str(), value);
  response.set_content(std::move(answer.body), answer.contentType.c_str());
}

}  // namespace

CHttpListener::CHttpListener(const HttpConnectionLimits& limits)
    : m_server(std::make_unique<CGuardedHttpServer>(limits, nullptr)) {}

// The server receives the pointer from m_tls, so m_tls has to be initialised first and outlive it.
CHttpListener::CHttpListener(const std::string& certificateFile, const std::string& privateKeyFile,
                             const HttpConnectionLimits& limits)
    : m_tls(std::make_unique<CTlsServerContext>(certificateFile, privateKeyFile)),
      m_server(std::make_unique<CGuardedHttpServer>(limits, m_tls.get())) {}

// The thread must be joined before the members go: destroying a running std::thread would
// terminate the process.
CHttpListener::~CHttpListener() { Stop(); }

bool CHttpListener::IsValid() const { return m_server->is_valid(); }

// The handlers keep a pointer to resources, not a copy, so the set must outlive the serving.
void CHttpListener::Route(const ApiResourceSet& resources, const std::string& documentRoot) {
  m_server->set_socket_options(ReuseAddressOnly);
  m_server->set_payload_max_length(kApiBodyLimitBytes);
  if (!documentRoot.empty()) m_server->set_mount_point("/", documentRoot);
  const ApiResourceSet* set = &resources;
  // A POST without a length or chunks is answered here with an empty body and never enters the
  // library's body reading. One with "Content-Length: 5" is left unhandled and comes back through
  // the routes below with its five bytes read.
  m_server->set_pre_routing_handler([set](const httplib::Request& request, httplib::Response& response) {
    if (!IsApiPath(request.path) || (HasBody(request) && (request.method == "PUT" || request.method == "POST")))
      return httplib::Server::HandlerResponse::Unhandled;
    Answer(*set, request, response);
    return httplib::Server::HandlerResponse::Handled;
  });
  const auto withBody = [set](const httplib::Request& request, httplib::Response& response) {
    Answer(*set, request, response);
  };
  // A body the server does not read is refused before any resource sees it:
  // the answer still carries the MESSAGE every other refusal has.
  m_server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& request,
                                                                      httplib::Response& response) {
    // An answer that already has a body is left as it is, as are errors outside the API paths.
    if (response.status != kPayloadTooLarge || !IsApiPath(request.path) || !response.body.empty())
      return httplib::Server::HandlerResponse::Unhandled;
    web::json::value object = web::json::value::object(true);
    object["MESSAGE"] = web::json::value::string(kPayloadTooLargeMessage);
    response.set_content(object.serialize(), "application/json;charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  // In this regular expression syntax a dot does not match a line break; [\s\S] does, so a path
  // with a decoded line break still reaches Answer.
  const std::string apiPaths = std::string(kApiPrefix) + R"([\s\S]*)";
  m_server->Put(apiPaths, withBody);
  m_server->Post(apiPaths, withBody);
}

bool CHttpListener::Bind(std::uint16_t port) {
  if (!m_server->bind_to_port("0.0.0.0", port)) return false;
  m_server->DeepenListenQueue();
  return true;
}

void CHttpListener::Start() {
  // Must come before the thread exists, while nothing else uses the server.
  m_server->PrepareRequestHandling();
  m_served.store(false, std::memory_order_release);
  m_thread = std::thread([this] {
    m_server->listen_after_bind();
    // Marks that the loop has ended, even if it never got going; without it the wait below would
    // not finish after a failed start.
    m_served.store(true, std::memory_order_release);
  });
  // A stop before the loop runs would be lost: it only closes a running loop's socket.
  while (!m_server->is_running() && !m_served.load(std::memory_order_acquire)) SleepMs(1);
}

void CHttpListener::Stop() {
  // Makes a repeated stop, or one without a start, do nothing; the destructor relies on this after
  // an explicit Stop.
  if (!m_thread.joinable()) return;
  m_server->stop();
  m_thread.join();
}

}  // namespace orun
