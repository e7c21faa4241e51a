#pragma once
// A test client's link to Crossbar: the socket, its connection thread and the
// client that keeps what it receives. The thread is stopped on every way out.
#include <cstdint>
#include <memory>
#include <string>

#include "client/CConnectionThread.h"
#include "common/net/CIpSocket.h"
#include "tools/station/CStationClient.h"

namespace orun {

class CStationLink {
 public:
  CStationLink(std::uint32_t applicationId, std::uint32_t packedVersion) : client(applicationId, packedVersion) {}
  ~CStationLink() { Close(); }
  CStationLink(const CStationLink&) = delete;
  CStationLink& operator=(const CStationLink&) = delete;

  // 0 or the socket's error code.
  int Open(const std::string& host, std::uint16_t port);
  std::uint32_t LocalAddress() const { return m_socket.GetLocalAddress(); }
  void Close();

  CStationClient client;

 private:
  CIpSocket m_socket;
  std::unique_ptr<CConnectionThread> m_thread;
};

}  // namespace orun
