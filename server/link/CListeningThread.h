#pragma once
// Accepts TCP connections on one port and gives each its own self-deleting
// CServerConnectionThread with this port's handler factory. Crossbar runs
// one on the data port (clients, administrators, tally) while its server
// threads run, and a secondary runs one on the failover port for its primary.
// Beyond the capacity of live links, or on the data port beyond what one
// address may hold (CServerLink::DataPortAdmission), a connection is closed
// at once, unanswered, with a trace. Links that hold a slot without naming
// themselves are closed by their loop (CLink) and counted; the listener
// logs that count once per interval.
//
// The accept wait polls the listening socket and a wake-up descriptor that
// Stop signals, so a stop takes effect at once.
//
// Threads: the owner (application or failover thread) constructs, starts and
// stops the object; the listening socket is the owner's until it starts the
// thread (ListenNow), the body's from then on. The bound port is published
// for the owner once listening.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/CThread.h"
#include "platform/CWakeFd.h"
#include "server/link/CHandlerFactory.h"

namespace orun {

class CIpSocket;

// Live links the server serves at most: 1,000 clients, 5
// administrators, the failover partner and the tally client, with room for
// links still in their handshake.
inline constexpr int kMaxConnectionThreads = 1100;
// Data-port links one peer address holds at most. A Portlink machine runs up
// to 100 devices, one link each, and a device that reconnects may hold its
// old link until that link times out: twice that, and no more, so a few
// addresses cannot take every place.
inline constexpr int kMaxDataLinksPerAddress = 200;
// Data-port places only addresses holding no link may take.
inline constexpr int kReservedDataLinks = 50;
// Longest wait for a connection before the loop looks at its stop flag again.
inline constexpr int kAcceptWaitMs = 100;

class CListeningThread final : public CThread {
 public:
  // addressHost 0: every local address; port 0: one the system chooses.
  CListeningThread(std::uint32_t addressHost, std::uint16_t port, const CHandlerFactory& factory,
                   int capacity = kMaxConnectionThreads);
  ~CListeningThread() override;

  // The data-port listener of this server; portSetting names the key of
  // SystemConfiguration.txt that chose the port; make gives its handlers.
  static CListeningThread* CreateDataListener(std::uint16_t dataPort, const char* portSetting, HandlerMaker make);

  // A secondary's failover listener on its server address and the
  // "IpPortForFailover" registry value, admitting only partnerAddressHost.
  static CListeningThread* CreateFailoverListener(std::uint32_t serverAddressHost, std::uint32_t partnerAddressHost,
                                                  HandlerMaker make);

  // Opens the listening socket at once, on the caller's thread: connections
  // wait in the system's backlog until the thread, once started, accepts
  // them. False when it cannot listen (the started thread tries again).
  bool ListenNow();

  // The port listened on; 0 until listening (and after a failed start).
  std::uint16_t GetListeningPort() const { return m_listeningPort.load(std::memory_order_acquire); }
  // Waits up to timeoutMs for the socket to listen; false if it did not.
  bool WaitUntilListening(int timeoutMs) const;

 protected:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

 private:
  void Serve(class CIpSocket& listener);
  // Logs the counts of floods (links closed as stalled, refused logins)
  // once per interval; any listener may report them.
  static void ReportFloods();

  std::uint32_t m_addressHost;
  std::uint16_t m_port;
  // Where the operator chooses another port, for the line that says the
  // port cannot be served.
  std::string m_portSetting;
  CHandlerFactory m_factory;
  int m_capacity;
  std::unique_ptr<CIpSocket> m_socket;  // opened by ListenNow or the body; the body's once started
  int m_lastBindError = 0;              // of the last failed ListenNow, for the operator's line
  std::atomic<std::uint16_t> m_listeningPort{0};
  std::atomic<bool> m_finished{false};
  CWakeFd m_wake;
};

}  // namespace orun
