/*
 * Packs two 32-bit values into an 8-byte datagram and sends it to the socket path the object
 * holds. The constructor makes one unconnected socket that every Send reuses, and the address goes
 * along with each datagram, so the receiver may bind its path later, or again, without a new
 * sender. Failures are logged, and Send then returns false.
 */
#include "platform/CIpcMessageSender.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/PlatformLog.h"

namespace orun {
namespace {

// Shifts work on the value, not on its memory, so 0x01020304 is stored as 04 03 02 01 whatever the
// host's byte order.
void PutLittleEndian(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::string IpcMessageSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder =
      runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(static_cast<unsigned>(getuid()));
  return folder + "/orun/ORUN_Deskset_IPC_Message";
}

CIpcMessageSender::CIpcMessageSender(std::string socketPath) : m_path(std::move(socketPath)) {
  m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) PlatformLog("IPC messages: no socket: %s", std::strerror(errno));
}

CIpcMessageSender::~CIpcMessageSender() {
  if (m_fd >= 0) close(m_fd);
}

bool CIpcMessageSender::Send(std::uint32_t first, std::uint32_t second) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path has to hold the path and its terminating zero, so a path of exactly sizeof sun_path
  // bytes is refused too; this bounds the memcpy below.
  if (m_fd < 0 || m_path.size() >= sizeof address.sun_path) {
    PlatformLog("IPC message %u,%u skipped: no usable socket %s", first, second, m_path.c_str());
    return false;
  }
  std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
  std::uint8_t message[kMessageBytes];
  PutLittleEndian(message, first);
  PutLittleEndian(message + 4, second);
  ssize_t sent;
  do sent = sendto(m_fd, message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&address), sizeof address);
  while (sent < 0 && errno == EINTR);
  if (sent == static_cast<ssize_t>(sizeof message)) return true;
  PlatformLog("IPC message %u,%u skipped: %s: %s", first, second, m_path.c_str(),
              sent < 0 ? std::strerror(errno) : "short send");
  return false;
}

}  // namespace orun
