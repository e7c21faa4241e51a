/*
 * Finds the board's Unix socket and carries one command over it: connect, send the line, then read
 * until the other side closes. The reply string also carries the reason when the socket cannot be
 * reached.
 */
#include "tools/boardsim/BoardSimControl.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orun::boardsim {

std::string ControlSocketPath() {
  if (const char* path = std::getenv("ORUN_BOARDSIM_SOCKET"); path && *path) return path;
  return "/tmp/orun-boardsim-" + std::to_string(getuid()) + ".sock";
}

bool SendControlCommand(const std::string& path, const std::string& command, std::string& reply) {
  reply.clear();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An equal length is refused too, because the copy below includes the terminating null.
  if (path.size() >= sizeof address.sun_path) {
    reply = "socket path too long";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    reply = std::string("cannot reach ") + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  const std::string line = command + "\n";
  // MSG_NOSIGNAL makes a closed peer a failed send instead of a SIGPIPE.
  bool ok = send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  char buffer[4096];
  ssize_t n;
  while (ok && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return ok;
}

}  // namespace orun::boardsim
