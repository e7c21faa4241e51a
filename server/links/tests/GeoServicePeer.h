#pragma once
// A geo-mapping service for tests on 127.0.0.1: it accepts any number of
// connections and hands the test each request line (up to its first CR LF)
// in the order they come, answering each with the test's reply and closing
// its connection. Connections that send nothing (the link's connection
// check) are kept until their peer closes them. Single-threaded: the test
// drives it through Next.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orun::test {

class CGeoServicePeer {
 public:
  // port 0: the kernel picks one; another reuses a port a peer left.
  explicit CGeoServicePeer(std::uint16_t port = 0);
  ~CGeoServicePeer();
  CGeoServicePeer(const CGeoServicePeer&) = delete;
  CGeoServicePeer& operator=(const CGeoServicePeer&) = delete;

  std::uint16_t Port() const { return m_port; }
  // The next request line, "" when none came within timeoutMs.
  std::string Next(const std::string& reply = "OK\r\n", int timeoutMs = 20000);
  // The same, but the service stops listening before it answers: the
  // sender's next command finds it gone, however fast it comes.
  std::string LastBeforeGoing();

 private:
  int m_listen = -1;
  std::uint16_t m_port = 0;
  bool m_closeBeforeReply = false;
  std::map<int, std::string> m_open;  // connection -> bytes so far
};

// A TCP socket listening on 127.0.0.1 (port 0: one the kernel picks); the
// port taken in bound, 0 when it could not listen.
inline int ListenOnLoopback(std::uint16_t port, std::uint16_t& bound) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  socklen_t length = sizeof addr;
  bound = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 16) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
    bound = ntohs(addr.sin_port);
  return fd;
}

inline CGeoServicePeer::CGeoServicePeer(std::uint16_t port) { m_listen = ListenOnLoopback(port, m_port); }

inline CGeoServicePeer::~CGeoServicePeer() {
  for (const auto& [fd, bytes] : m_open) close(fd);
  if (m_listen >= 0) close(m_listen);
}

inline std::string CGeoServicePeer::Next(const std::string& reply, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<pollfd> set{{m_listen, POLLIN, 0}};
    for (const auto& [fd, bytes] : m_open) set.push_back({fd, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(set.data(), set.size(), static_cast<int>(left.count())) <= 0) return {};
    if (set[0].revents & POLLIN) {
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) m_open[fd];
    }
    for (std::size_t i = 1; i < set.size(); ++i) {
      if (set[i].revents == 0) continue;
      const int fd = set[i].fd;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        close(fd);
        m_open.erase(fd);
        continue;
      }
      std::string& bytes = m_open[fd];
      bytes.append(buffer, static_cast<std::size_t>(n));
      const std::size_t lineEnd = bytes.find("\r\n");
      if (lineEnd == std::string::npos) continue;
      const std::string line = bytes.substr(0, lineEnd + 2);
      if (m_closeBeforeReply && m_listen >= 0) {
        close(m_listen);
        m_listen = -1;
      }
      if (!reply.empty()) send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(fd);
      m_open.erase(fd);
      return line;
    }
  }
}

inline std::string CGeoServicePeer::LastBeforeGoing() {
  m_closeBeforeReply = true;
  return Next();
}

}  // namespace orun::test
