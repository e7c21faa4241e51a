/*
 * Takes each accepted socket from admission to close. An admitted connection gets its socket
 * options and TLS state, then Serve runs the handshake and a loop of requests on one
 * CDeadlineStream. It ends in one Finish, called directly or as the finish step handed to
 * m_heldAnswers, and this gives its place in m_admission back. A connection that was not admitted
 * holds no place and is closed by Refuse instead.
 */
#include "server/web/CGuardedHttpServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "server/web/CDeadlineStream.h"
#include "server/web/CHttpWorkerPool.h"
#include "server/web/HeldAnswer.h"

namespace orun {
namespace {

// A request after which a kept-alive connection is closed all the same.
constexpr int kRequestsPerConnection = 10000;
constexpr int kListenQueue = 256;

std::string PeerAddress(socket_t sock) {
  std::string ip;
  int port = 0;
  // A temporary stream serves just to read the address; it does not own the socket, so its end
  // leaves the connection open. The result is empty when the address cannot be read.
  CDeadlineStream(sock, nullptr, {}).get_remote_ip_and_port(ip, port);
  return ip;
}

// A request read from text; the answer is dropped.
class CTextStream final : public httplib::Stream {
 public:
  explicit CTextStream(std::string_view text) : m_text(text) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  // Returns 0 once the text is used up, which the library takes as the end of the connection, so a
  // request prepared from text cannot wait for more.
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t count = std::min(size, m_text.size());
    m_text.copy(ptr, count);
    m_text.remove_prefix(count);
    return static_cast<ssize_t>(count);
  }
  ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override { get_remote_ip_and_port(ip, port); }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  std::string_view m_text;
};

}  // namespace

CGuardedHttpServer::CGuardedHttpServer(const HttpConnectionLimits& limits, const CTlsServerContext* tls)
    : m_limits(limits), m_tls(tls), m_admission(limits.perAddress, limits.inAll, limits.reserve) {
  // With inAll at 100 there are 108 workers, so eight remain to refuse further connections while
  // all 100 places are taken.
  const std::size_t workers = limits.inAll + 8;
  new_task_queue = [workers] { return new CHttpWorkerPool(workers); };
}

bool CGuardedHttpServer::is_valid() const { return m_tls == nullptr || m_tls->Context() != nullptr; }

void CGuardedHttpServer::DeepenListenQueue() {
  const socket_t sock = svr_sock_;
  // A second listen on a listening socket just changes its queue length, which the system may cap
  // at a lower value.
  if (sock != INVALID_SOCKET) ::listen(sock, kListenQueue);
}

void CGuardedHttpServer::PrepareRequestHandling() {
  for (const std::string_view request : {"GET /.prepare HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                                         "POST /.prepare HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"}) {
    CTextStream stream(request);
    bool closed = false;
    (void)process_request(stream, true, closed, nullptr);
  }
}

bool CGuardedHttpServer::process_and_close_socket(socket_t sock) {
  const std::string address = PeerAddress(sock);
  if (!m_admission.Admit(address)) {
    Refuse(sock);
    return true;
  }
  const int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  // The deadlines depend on this: a blocking recv or send would stay in the call and never reach
  // the poll that measures the time.
  fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
  SSL* ssl = nullptr;
  if (m_tls != nullptr) {
    ssl = SSL_new(m_tls->Context());
    if (ssl != nullptr) SSL_set_fd(ssl, sock);
  }
  // Without TLS state Serve is skipped and the connection just closed. When Serve returns false
  // the held answer owns sock and ssl, so Finish must not run here as well.
  if ((m_tls != nullptr && ssl == nullptr) || Serve(sock, ssl, address)) Finish(sock, ssl, address);
  return true;
}

// The socket closes last: SSL_shutdown still writes through it, and once closed its number can be
// given to a new connection.
void CGuardedHttpServer::Finish(socket_t sock, SSL* ssl, const std::string& address) {
  if (ssl != nullptr) {
    SSL_shutdown(ssl);  // a close notice when it can leave at once; never waits
    SSL_free(ssl);
  }
  m_admission.Release(address);
  shutdown(sock, SHUT_RDWR);
  close(sock);
}

void CGuardedHttpServer::Refuse(socket_t sock) const {
  // Told rather than cut: a client that opened more connections than its
  // address may hold reads a refusal, not a reset. What it already sent is
  // read first, so the close does not reset the connection under the answer.
  if (m_tls == nullptr) {
    char discard[4096];
    // The socket is still blocking at this point, so MSG_DONTWAIT keeps a silent peer from holding
    // the worker.
    while (recv(sock, discard, sizeof discard, MSG_DONTWAIT) > 0) {
    }
    static constexpr std::string_view kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    (void)send(sock, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  shutdown(sock, SHUT_RDWR);
  close(sock);
}

bool CGuardedHttpServer::Serve(socket_t sock, SSL* ssl, const std::string& address) {
  CDeadlineStream stream(sock, ssl, m_limits.writeTimeout);
  // The handshake gets a full deadline of its own; the first request does not inherit what is left
  // of it.
  stream.SetDeadline(CDeadlineStream::Clock::now() + m_limits.requestDeadline);
  if (ssl != nullptr && !stream.Handshake()) return true;
  for (int left = kRequestsPerConnection; left > 0 && !Stopping(); --left) {
    if (!stream.WaitForRequest(m_limits.idleMs)) return true;
    // Set only after the first bytes have come, so idle time between requests does not shorten the
    // time for reading the next one.
    stream.SetDeadline(CDeadlineStream::Clock::now() + m_limits.requestDeadline);
    bool closed = false;
    // The second argument makes the library close after this answer, for the last permitted
    // request or while stopping.
    const bool processed = process_request(stream, left == 1 || Stopping(), closed, nullptr);
    if (const std::uint32_t heldMs = TakeHeldAnswerDelayMs(); heldMs > 0) {
      // From here the sending thread may close the socket and free ssl at any moment, so neither
      // may be used after this call. The address is captured by value because it has to outlive
      // this worker's call.
      m_heldAnswers.Hand(sock, ssl, stream.TakeHeldAnswer(),
                         CDeadlineStream::Clock::now() + std::chrono::milliseconds(heldMs),
                         [this, sock, ssl, address] { Finish(sock, ssl, address); });
      return false;
    }
    if (!processed || closed || stream.MissedDeadline()) return true;
  }
  return true;
}

}  // namespace orun
