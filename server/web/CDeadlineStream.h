#pragma once
// One HTTP connection's byte stream for the HTTP library's request handling,
// over a non-blocking socket, plain or TLS. Reading a request has a
// deadline for the whole of it (request line, headers and body, from its
// first byte), so a peer that sends a little at a time cannot hold a worker
// longer than that; each write waits at most the write time-out. An answer
// held back (HeldAnswer.h) is kept instead of written.
//
// Threads: the one worker serving the connection.
#include <openssl/ssl.h>

#include <chrono>
#include <string>

#include <httplib.h>

namespace orun {

class CDeadlineStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  // socket: connected and non-blocking, owned by the caller; ssl: the
  // connection's TLS state over it (null: plain), owned by the caller.
  CDeadlineStream(int socket, SSL* ssl, std::chrono::milliseconds writeTimeout);

  // Waits until a next request begins (bytes to read) within idleMs; false
  // when none came or the peer closed.
  bool WaitForRequest(int idleMs);
  // Starts a request's deadline.
  void SetDeadline(Clock::time_point deadline) { m_deadline = deadline; }
  // The TLS handshake within the deadline; false on failure or time-out.
  bool Handshake();
  // A read has met the deadline: the connection is done with.
  bool MissedDeadline() const { return m_missedDeadline; }
  // The bytes written while the request's answer is held back
  // (HeldAnswer.h): kept here instead of sent.
  std::string TakeHeldAnswer() { return std::move(m_heldAnswer); }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_socket; }

 private:
  static constexpr std::size_t kBufferBytes = 4096;

  // Waits for the socket to become ready (POLLIN or POLLOUT) until when.
  bool WaitReady(short events, Clock::time_point when) const;
  bool HasBuffered() const;
  // One read from the socket or TLS into ptr; 0: closed; <0: would block or error (wouldBlock says which).
  ssize_t ReadSome(char* ptr, size_t size, bool& wouldBlock, short& waitFor);

  const int m_socket;
  SSL* const m_ssl;
  const std::chrono::milliseconds m_writeTimeout;
  Clock::time_point m_deadline = Clock::now();
  char m_buffer[kBufferBytes];
  std::size_t m_bufferBegin = 0;
  std::size_t m_bufferEnd = 0;
  bool m_missedDeadline = false;
  std::string m_heldAnswer;
};

}  // namespace orun
