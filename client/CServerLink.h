#pragma once
// The real link of a client program: one server connection handler of type
// THandler (a CServerConnectionHandler over the program's login part) and
// the TCP socket its connection thread runs on, behind the program's link
// interface TLink, started for its kind of session TSession. The handler
// outlives every link; each Start runs a new self-deleting thread.
//
// Threads: as IServerLink; Handler() is for the owner's own waits.
#include <cstdint>
#include <string>
#include <utility>

#include "common/net/CIpSocket.h"

namespace orun {

class IUpdateDownload;

template <class THandler, class TLink, class TSession>
class CServerLink final : public TLink {
 public:
  template <class... Arguments>
  explicit CServerLink(Arguments&&... handler) : m_handler(std::forward<Arguments>(handler)...) {}
  ~CServerLink() override { CServerLink::Disconnect(); }
  CServerLink(const CServerLink&) = delete;
  CServerLink& operator=(const CServerLink&) = delete;

  int Connect(std::uint32_t localHost, std::uint32_t serverHost, std::uint16_t port, int timeoutMs) override {
    Disconnect();
    m_socket.SetConnectTimeoutMs(timeoutMs);
    return m_socket.ConnectTcp(localHost, 0, serverHost, port);
  }
  bool Start(const std::string& name, const std::string& password, TSession& session) override {
    m_handler.SetCredentials(name, password);
    m_handler.SetSession(&session);
    m_started = m_handler.Start(m_socket);
    if (!m_started) (void)m_socket.Close();
    return m_started;
  }
  bool IsConnected() const override { return m_handler.IsConnected(); }
  void Disconnect() override {
    if (m_started) {
      (void)m_handler.Disconnect();
      m_started = false;
    }
    if (m_socket.IsOpen()) (void)m_socket.Close();
  }

  bool IsCheckDone() const override { return m_handler.IsCheckDone(); }
  bool IsCompatible() const override { return m_handler.IsCompatible(); }
  bool IsUpdateAvailable() const override { return m_handler.IsUpdateAvailable(); }
  IUpdateDownload& UpdateDownload() override { return m_handler; }
  bool WaitForLoginResult(bool& succeeded) const override { return m_handler.WaitForLoginResult(succeeded); }
  void EnableStatisticsReports() override { m_handler.EnableStatisticsReports(); }
  std::uint32_t GetServerVersion() const override { return m_handler.GetPeerVersion(); }

  THandler& Handler() { return m_handler; }

 private:
  THandler m_handler;
  CIpSocket m_socket;
  bool m_started = false;
};

}  // namespace orun
