#pragma once
// How far a connected TCP socket's sending has got: the bytes its peer has
// acknowledged and the bytes still waiting in the kernel (sent and not
// acknowledged, or not sent). A peer that stopped reading acknowledges
// nothing while bytes wait.
#include <cstdint>

namespace orun {

struct SocketSendProgress {
  std::uint64_t bytesAcknowledged = 0;
  std::uint32_t bytesWaiting = 0;
};

// False when fd is no connected TCP socket.
bool ReadSocketSendProgress(int fd, SocketSendProgress& progress);

}  // namespace orun
