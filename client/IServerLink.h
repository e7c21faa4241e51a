#pragma once
// What a client's session needs of its link to Crossbar, whatever the
// program: the TCP socket, the server connection handler (update part and
// login part) and the connection thread that runs them. Each program's link
// adds how it starts with its own kind of session (IPanelLink for panels).
//
// Threads: the user-interface thread calls everything; the getters read what
// the connection thread writes (atomics of the handler).
#include <cstdint>

namespace orun {

class IUpdateDownload;

class IServerLink {
 public:
  virtual ~IServerLink() = default;

  // Connects the TCP socket from localHost (any port) to the server (host
  // order) within timeoutMs; 0, or the socket's error.
  virtual int Connect(std::uint32_t localHost, std::uint32_t serverHost, std::uint16_t port, int timeoutMs) = 0;
  virtual bool IsConnected() const = 0;
  // Ends the link, waits until the connection thread has let go of the
  // handler (one pass of the link) and closes the socket; nothing when no
  // link runs.
  virtual void Disconnect() = 0;

  // The handshake: answered, accepted, an update offered.
  virtual bool IsCheckDone() const = 0;
  virtual bool IsCompatible() const = 0;
  virtual bool IsUpdateAvailable() const = 0;
  // The offered update, for the update dialog.
  virtual IUpdateDownload& UpdateDownload() = 0;
  // The login: true once ended (finished, or the link gone), with its outcome.
  virtual bool WaitForLoginResult(bool& succeeded) const = 0;
  virtual void EnableStatisticsReports() = 0;
  // The server's packed version, known from the login's acceptance.
  virtual std::uint32_t GetServerVersion() const = 0;
};

}  // namespace orun
