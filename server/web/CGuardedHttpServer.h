#pragma once
// The HTTP library's server with this system's connection handling: which
// connections are served (CConnectionAdmission), each on a non-blocking
// socket with TCP_NODELAY (a small answer leaves at once rather than
// waiting for the peer's acknowledgement), plain or TLS, with a deadline
// for each whole request (CDeadlineStream), kept alive for further requests
// while the peer sends them within the idle time. A connection beyond the
// bounds is answered 503 (plain HTTP) and closed before it is served; an
// answer held back (a refused login) waits in CHeldAnswers, not on a worker. The library parses the
// requests and routes them as configured on this object.
//
// Threads: configured and started by the owner; connections are served on
// the workers of the task queue it makes (CHttpWorkerPool), one worker per
// connection, so there are more workers than admitted connections and a
// refusal always finds one.
#include <httplib.h>

#include "server/link/CConnectionAdmission.h"
#include "server/web/CHeldAnswers.h"
#include "server/web/CTlsServerContext.h"
#include "server/web/HttpConnectionLimits.h"

namespace orun {

class CGuardedHttpServer final : public httplib::Server {
 public:
  // tls: null for plain HTTP; else it outlives the server.
  CGuardedHttpServer(const HttpConnectionLimits& limits, const CTlsServerContext* tls);

  bool is_valid() const override;
  // After binding: a listen queue that holds a burst of connections.
  void DeepenListenQueue();
  // Before serving, on the owner's thread: one GET and one POST outside the
  // interface's paths through the library's request handling, so its
  // lazily built tables exist before the workers share them (ThreadSanitizer
  // cannot see the library's own guard of them, as it is not instrumented).
  void PrepareRequestHandling();

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Serves the connection's requests; false when it was handed on with a
  // held answer (CHeldAnswers), which then finishes it.
  bool Serve(socket_t sock, SSL* ssl, const std::string& address);
  // Closes an admitted connection and gives its place back.
  void Finish(socket_t sock, SSL* ssl, const std::string& address);
  // A connection beyond the bounds: a plain one is told so (503) and closed.
  void Refuse(socket_t sock) const;
  bool Stopping() const { return svr_sock_ == INVALID_SOCKET; }

  const HttpConnectionLimits m_limits;
  const CTlsServerContext* const m_tls;
  CConnectionAdmission m_admission;
  CHeldAnswers m_heldAnswers;  // after the admission its finish steps use
};

}  // namespace orun
