#pragma once
// One HTTP or HTTPS listener of the REST interface on 0.0.0.0: it binds on
// the caller's thread (so a busy port is known at once), then serves on a
// thread of its own until stopped. Every method on a resource path reaches
// the resource's handleRequest: PUT and POST through routes that read the
// body first (at most 4 MB), every other method from the pre-routing
// handler, so no file of the document root stands in for an API path. Other
// paths are files of the document root. Methods the HTTP library does not
// know, and lower-case ones, get 400 before any handler.
//
// Listening sockets take SO_REUSEADDR alone, so a second process cannot
// bind the same port. Connections are served as CGuardedHttpServer says;
// idle keep-alive connections are closed after 1 s so a stop does not wait
// long for them.
//
// Threads: the owner calls everything but the handlers, which run on the
// library's worker threads. Stop returns once every running request ended.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "server/web/ApiResources.h"
#include "server/web/HttpConnectionLimits.h"

namespace orun {

class CGuardedHttpServer;
class CTlsServerContext;

inline constexpr std::size_t kApiBodyLimitBytes = 4 * 1024 * 1024;

class CHttpListener {
 public:
  // Plain HTTP.
  explicit CHttpListener(const HttpConnectionLimits& limits = {});
  // HTTPS with PEM certificate and private key files.
  CHttpListener(const std::string& certificateFile, const std::string& privateKeyFile,
                const HttpConnectionLimits& limits = {});
  ~CHttpListener();
  CHttpListener(const CHttpListener&) = delete;
  CHttpListener& operator=(const CHttpListener&) = delete;

  // False when an HTTPS listener could not load its certificate or key.
  bool IsValid() const;
  // Routes every request to resources (which outlive the listener) or to
  // files of documentRoot (empty: none).
  void Route(const ApiResourceSet& resources, const std::string& documentRoot);
  bool Bind(std::uint16_t port);
  void Start();
  void Stop();

 private:
  std::unique_ptr<CTlsServerContext> m_tls;  // before the server, which uses it
  std::unique_ptr<CGuardedHttpServer> m_server;
  std::thread m_thread;
  std::atomic<bool> m_served{false};  // the serving loop has returned
};

}  // namespace orun
