/*
 * Connects the socket, then runs the handler on its own thread.
 */
#include "tools/station/CStationRawLink.h"

namespace orun {

int CStationRawLink::Open(const std::string& host, std::uint16_t port) {
  const int result = m_socket.Connect(nullptr, 0, host.c_str(), port);
  if (result != 0) return result;
  m_thread = std::make_unique<CConnectionThread>(m_socket, client);
  return m_thread->Start() ? 0 : -1;
}

void CStationRawLink::Close() {
  // Nothing to stop before a thread exists or after an earlier Close.
  if (!m_thread) return;
  (void)client.Disconnect();
  m_thread->Stop();
  m_thread.reset();
}

}  // namespace orun
