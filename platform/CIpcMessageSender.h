#pragma once
// Messages from a hidden Deskset panel to the program that started it: each
// message is one datagram of two little-endian 32-bit values sent to a Unix
// datagram socket that the starting program binds. Nothing waits: with no
// socket bound, or its queue full, the message is reported through
// PlatformLog and dropped.
//
// Threads: any one thread at a time.
#include <cstdint>
#include <string>

namespace orun {

// $XDG_RUNTIME_DIR/orun/ORUN_Deskset_IPC_Message (/run/user/<uid>/... without it).
std::string IpcMessageSocketPath();

class CIpcMessageSender {
 public:
  static constexpr std::size_t kMessageBytes = 8;

  explicit CIpcMessageSender(std::string socketPath);
  ~CIpcMessageSender();
  CIpcMessageSender(const CIpcMessageSender&) = delete;
  CIpcMessageSender& operator=(const CIpcMessageSender&) = delete;

  // True when the datagram was handed to the receiver's queue.
  bool Send(std::uint32_t first, std::uint32_t second);
  const std::string& SocketPath() const { return m_path; }

 private:
  std::string m_path;
  int m_fd = -1;
};

}  // namespace orun
