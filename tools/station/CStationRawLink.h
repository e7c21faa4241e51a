#pragma once
// A test client's link to Crossbar without the update part (orun-admin): the
// socket, its connection thread and the handler that keeps what it receives.
// The thread is stopped on every way out.
#include <cstdint>
#include <memory>
#include <string>

#include "client/CConnectionThread.h"
#include "common/net/CIpSocket.h"
#include "tools/station/CStationRawHandler.h"

namespace orun {

class CStationRawLink {
 public:
  CStationRawLink(std::uint32_t applicationId, std::uint32_t packedVersion) : client(applicationId, packedVersion) {}
  ~CStationRawLink() { Close(); }
  CStationRawLink(const CStationRawLink&) = delete;
  CStationRawLink& operator=(const CStationRawLink&) = delete;

  // 0 or the socket's error code.
  int Open(const std::string& host, std::uint16_t port);
  std::uint32_t LocalAddress() const { return m_socket.GetLocalAddress(); }
  void Close();

  CStationRawHandler client;

 private:
  CIpSocket m_socket;
  std::unique_ptr<CConnectionThread> m_thread;
};

}  // namespace orun
