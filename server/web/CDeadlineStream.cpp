/*
 * Gives a non-blocking socket, plain or TLS, reads and writes that block for a bounded time. Each
 * operation tries its call first and, when that would block, polls in WaitReady for the direction
 * the socket or TLS asked for and tries again. Reads and the handshake share the deadline last
 * set, while each write takes its own time-out from its start. Received bytes pass through
 * m_buffer, so a test for readable data looks there and in OpenSSL before it waits on the socket.
 */
#include "server/web/CDeadlineStream.h"

#include "server/web/HeldAnswer.h"

#include <netdb.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace orun {
namespace {

using std::chrono::milliseconds;

// On failure ip and port keep the values the caller gave them.
void AddressText(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

}  // namespace

CDeadlineStream::CDeadlineStream(int socket, SSL* ssl, milliseconds writeTimeout)
    : m_socket(socket), m_ssl(ssl), m_writeTimeout(writeTimeout) {}

bool CDeadlineStream::WaitReady(short events, Clock::time_point when) const {
  for (;;) {
    // Rounded up: 0.4 ms left polls for 1 ms, where rounding down would spin on a zero time-out
    // until the deadline.
    const auto left = std::chrono::ceil<milliseconds>(when - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{m_socket, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready > 0) return true;  // ready, or an error the next call reports
    // A signal only interrupts the wait. The loop works out the time left anew, so interruptions
    // do not lengthen it.
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool CDeadlineStream::HasBuffered() const {
  // Bytes OpenSSL has already decrypted no longer make the socket readable, so polling alone could
  // wait for data that has already arrived.
  return m_bufferBegin < m_bufferEnd || (m_ssl != nullptr && SSL_pending(m_ssl) > 0);
}

ssize_t CDeadlineStream::ReadSome(char* ptr, size_t size, bool& wouldBlock, short& waitFor) {
  wouldBlock = false;
  waitFor = POLLIN;
  if (m_ssl == nullptr) {
    const ssize_t n = recv(m_socket, ptr, size, 0);
    // An interrupted call counts as one that would block: the caller waits and retries instead of
    // giving up the connection.
    wouldBlock = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    return n;
  }
  // SSL_get_error also looks at the thread's error queue, where an entry left by an earlier call
  // would turn a mere "try again" into a failure.
  ERR_clear_error();
  const int n = SSL_read(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  if (n > 0) return n;
  switch (SSL_get_error(m_ssl, n)) {
    case SSL_ERROR_WANT_READ: wouldBlock = true; return -1;
    // TLS may have to send protocol data before it can read on; waiting for input here could last
    // until the deadline.
    case SSL_ERROR_WANT_WRITE: wouldBlock = true; waitFor = POLLOUT; return -1;
    case SSL_ERROR_ZERO_RETURN: return 0;
    default: return -1;
  }
}

bool CDeadlineStream::WaitForRequest(int idleMs) {
  return HasBuffered() || WaitReady(POLLIN, Clock::now() + milliseconds(idleMs));
}

bool CDeadlineStream::Handshake() {
  for (;;) {
    ERR_clear_error();
    const int result = SSL_accept(m_ssl);
    if (result == 1) return true;
    short waitFor = POLLIN;
    switch (SSL_get_error(m_ssl, result)) {
      case SSL_ERROR_WANT_READ: break;
      case SSL_ERROR_WANT_WRITE: waitFor = POLLOUT; break;
      default: return false;
    }
    if (!WaitReady(waitFor, m_deadline)) return false;
  }
}

bool CDeadlineStream::is_readable() const { return HasBuffered() || WaitReady(POLLIN, m_deadline); }

bool CDeadlineStream::is_writable() const { return WaitReady(POLLOUT, Clock::now() + m_writeTimeout); }

ssize_t CDeadlineStream::read(char* ptr, size_t size) {
  // The library reads a request's lines a byte at a time: serve them from a buffer.
  while (m_bufferBegin == m_bufferEnd) {
    bool wouldBlock = false;
    short waitFor = POLLIN;
    const ssize_t n = ReadSome(m_buffer, kBufferBytes, wouldBlock, waitFor);
    if (n > 0) {
      m_bufferBegin = 0;
      m_bufferEnd = static_cast<std::size_t>(n);
    } else if (!wouldBlock) {
      return n == 0 ? 0 : -1;
    } else if (!WaitReady(waitFor, m_deadline)) {
      // Also set when poll itself fails; either way Serve ends the connection after this request.
      m_missedDeadline = true;
      return -1;
    }
  }
  // May return less than asked: with 10 bytes buffered and a size of 4096 it returns 10, and the
  // next call refills the buffer.
  const std::size_t count = std::min(size, m_bufferEnd - m_bufferBegin);
  std::memcpy(ptr, m_buffer + m_bufferBegin, count);
  m_bufferBegin += count;
  return static_cast<ssize_t>(count);
}

ssize_t CDeadlineStream::write(const char* ptr, size_t size) {
  // The bytes are reported as written, so the library completes the request as usual while nothing
  // reaches the peer yet.
  if (HeldAnswerDelayMs() > 0) {
    m_heldAnswer.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  // Set once per call, so repeated waits together stay within the time-out. A partial write
  // returns its count, and the caller sends the rest with a new time-out.
  const Clock::time_point deadline = Clock::now() + m_writeTimeout;
  for (;;) {
    short waitFor = POLLOUT;
    if (m_ssl == nullptr) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
      // could end the process.
      const ssize_t n = send(m_socket, ptr, size, MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    } else {
      ERR_clear_error();
      // Each retry passes the same pointer and length, as OpenSSL by default requires after a
      // write that would block.
      const int n = SSL_write(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      if (n > 0) return n;
      switch (SSL_get_error(m_ssl, n)) {
        case SSL_ERROR_WANT_WRITE: break;
        case SSL_ERROR_WANT_READ: waitFor = POLLIN; break;
        default: return -1;
      }
    }
    if (!WaitReady(waitFor, deadline)) return -1;
  }
}

void CDeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressText(address, length, ip, port);
}

void CDeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressText(address, length, ip, port);
}

}  // namespace orun
