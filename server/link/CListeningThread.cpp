/*
 * Runs the accept loop of one port: each pass reports floods, accepts a connection or waits for
 * one, checks the limits, and hands a new CServerLink to a link loop, which serves it from then
 * on. The socket may be opened early by the owner through ListenNow; otherwise the thread body
 * opens it. The bound port and the finished flag are atomics, through which an owner waiting in
 * WaitUntilListening learns whether the start succeeded. A place taken in the data port's
 * admission count has to be given back if no link comes of it.
 */
#include "server/link/CListeningThread.h"

#include <new>

#include "common/log/ActivityLog.h"
#include "common/net/CIpSocket.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/FileLimits.h"
#include "common/net/IpAddressText.h"
#include "server/config/PortRefusal.h"
#include "server/config/ServerRegistry.h"
#include "server/link/CLoginThrottle.h"
#include "server/link/CLoginValidator.h"
#include "common/link/CLinkLoop.h"
#include "server/link/CServerLink.h"

namespace orun {

namespace {
constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
}  // namespace

CListeningThread::CListeningThread(std::uint32_t addressHost, std::uint16_t port, const CHandlerFactory& factory,
                                   int capacity)
    : CThread(factory.Port() == ListenerPort::Failover ? "Failover Listening" : "Client and Overseer Listening"),
      m_addressHost(addressHost),
      m_port(port),
      m_factory(factory),
      m_capacity(capacity) {}

CListeningThread::~CListeningThread() = default;

bool CListeningThread::ListenNow() {
  // The body calls this again after an owner that already did, and must then keep the open socket
  // with its waiting connections.
  if (m_socket != nullptr) return true;
  auto socket = std::make_unique<CIpSocket>();
  // The socket stays local until it listens, so a failure leaves m_socket null and a later call
  // starts afresh.
  if (socket->Listen(m_addressHost, m_port) != 0) {
    m_lastBindError = socket->GetLastBindError();
    return false;
  }
  // Asks the socket instead of publishing m_port, which is 0 when the system is to choose the
  // port.
  m_listeningPort.store(socket->GetLocalPort(), std::memory_order_release);
  m_socket = std::move(socket);
  return true;
}

CListeningThread* CListeningThread::CreateDataListener(std::uint16_t dataPort, const char* portSetting,
                                                      HandlerMaker make) {
  // Address 0 listens on every local address. A failed allocation gives the caller null, not an
  // exception.
  auto* listener = new (std::nothrow) CListeningThread(0, dataPort, CHandlerFactory::ForDataPort(make));
  if (listener != nullptr) listener->m_portSetting = std::string(portSetting) + " in SystemConfiguration.txt";
  return listener;
}

CListeningThread* CListeningThread::CreateFailoverListener(std::uint32_t serverAddressHost,
                                                           std::uint32_t partnerAddressHost, HandlerMaker make) {
  const std::uint16_t port = GetIpPortForFailover();
  LogActivity("[Failover]: Secondary Server ready for connection with Primary Server ...  IP Address: %s:%d",
              Ipv4Text(serverAddressHost).c_str(), port);
  auto* listener = new (std::nothrow)
      CListeningThread(serverAddressHost, port, CHandlerFactory::ForFailoverPort(partnerAddressHost, make));
  if (listener != nullptr) listener->m_portSetting = "the registry value IpPortForFailover";
  return listener;
}

bool CListeningThread::WaitUntilListening(int timeoutMs) const {
  const std::uint64_t end = MonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  while (GetListeningPort() == 0) {
    // A body that could not listen sets m_finished, so the owner need not sit out the whole
    // timeout.
    if (m_finished.load(std::memory_order_acquire) || MonotonicMs() >= end) return false;
    SleepMs(1);
  }
  return true;
}

void CListeningThread::Thread() {
  m_finished.store(false, std::memory_order_release);
  // Each link holds its socket and two wake-up descriptors: a full server
  // needs more descriptors than a process gets by default.
  static const bool raised = [] {
    // The initializer of a static runs once per process, so a second listener or a restart neither
    // raises the limit nor logs it again.
    const OpenFileLimit limit = RaiseOpenFileLimit();
    TraceInfo(kTrace, "[-] Open file limit: %llu (hard limit %llu)", static_cast<unsigned long long>(limit.current),
              static_cast<unsigned long long>(limit.maximum));
    // With 1100 links this asks for 1100 * 3 + 100 = 3400 descriptors, the last 100 being for
    // everything else the process opens; a limit of 1024 would draw the warning.
    if (limit.current < static_cast<std::uint64_t>(kMaxConnectionThreads) * 3 + 100)
      TraceWarning(kTrace, "WARNING: Open file limit %llu is too low for %d connections",
                   static_cast<unsigned long long>(limit.current), kMaxConnectionThreads);
    return true;
  }();
  (void)raised;
  if (!ListenNow()) {
    TraceError(kTrace, "***ERROR*** Unable to listen on %s:%d", Ipv4Text(m_addressHost).c_str(), m_port);
    if (!m_portSetting.empty()) {
      const bool failover = m_factory.Port() == ListenerPort::Failover;
      LogCannotListen("TCP", m_addressHost, m_port, failover ? "the failover partner" : "client connections",
                      m_lastBindError, m_portSetting.c_str());
    }
  } else {
    Serve(*m_socket);
    m_socket->Close();
    // Without the reset, ListenNow would take the closed socket for a listening one at the next
    // start.
    m_socket.reset();
  }
  // Cleared before m_finished is set, so whoever sees the body finished also sees port 0.
  m_listeningPort.store(0, std::memory_order_release);
  m_finished.store(true, std::memory_order_release);
}

// Called on every pass of the accept loop, so an idle listener still reports within about one
// accept wait of a count falling due. A count of 0 logs nothing.
void CListeningThread::ReportFloods() {
  if (const std::uint64_t closed = CLink::StalledLinks().TakeIfDue(); closed > 0) {
    LogActivity("[Connections]: %llu connection(s) closed within %u s for sending no identifying or no complete "
                "message in time",
                static_cast<unsigned long long>(closed), CLink::StalledLinks().IntervalMs() / 1000);
  }
  if (const std::uint64_t refused = CLoginValidator::RefusedLogins().TakeIfDue(); refused > 0) {
    LogActivity("[Logins]: %llu client login(s) refused within %u s for an invalid login name and password or "
                "incompatible software",
                static_cast<unsigned long long>(refused), CLoginValidator::RefusedLogins().IntervalMs() / 1000);
  }
  CIntervalTally& administration = CLoginThrottle::ForAdministrationLogins().Refusals();
  if (const std::uint64_t refused = administration.TakeIfDue(); refused > 0) {
    LogActivity("[Logins]: %llu administrator login(s) refused within %u s for an invalid login name and password",
                static_cast<unsigned long long>(refused), administration.IntervalMs() / 1000);
  }
}

void CListeningThread::Serve(CIpSocket& listener) {
  bool lastWaitSawAConnection = false;
  while (!IsStopRequested()) {
    ReportFloods();
    // Accept is tried before any wait, so a burst of connections is drained without polling
    // between them.
    if (listener.Accept() == kInvalidSocket) {
      // A connection was waiting yet could not be accepted (descriptors
      // exhausted): it stays pending, so wait on the stop signal alone
      // instead of spinning on a listening socket that stays readable.
      const int socketFd = lastWaitSawAConnection ? -1 : listener.GetHandle();
      // A wait without the socket cannot end in SocketReady, so the flag drops to false and the
      // socket is polled again after the next failed accept. While descriptors stay exhausted,
      // every second wait thus pauses for up to 100 ms.
      lastWaitSawAConnection =
          WaitForSocket(socketFd, SocketInterest::Input, &m_wake, nullptr, kAcceptWaitMs) == SocketWait::SocketReady;
      continue;
    }
    lastWaitSawAConnection = false;
    const std::string peer = FormatPeerText(listener.GetRemoteAddress(), listener.GetRemotePort());
    if (CLink::LiveCount() >= m_capacity) {
      TraceWarning(kTrace, "[%s] Connection refused ... %d connections already served", peer.c_str(), m_capacity);
      CIpSocket refused;
      // The accepted connection has to be taken over from the listener before it can be closed,
      // hence the short-lived socket object.
      if (refused.AttachAccepted(listener)) refused.Close();
      continue;
    }
    std::unique_ptr<CIpSocket> socket(new (std::nothrow) CIpSocket);
    if (!socket) {
      TraceError(kTrace, "***ERROR*** Failed to allocate IP Socket class!!!");
      CIpSocket dropped;
      if (dropped.AttachAccepted(listener)) dropped.Close();
      continue;
    }
    if (!socket->AttachAccepted(listener)) continue;
    // Stays empty on the failover port, which counts nothing per address; the error path below
    // then has nothing to release.
    std::string admitted;
    if (m_factory.Port() == ListenerPort::Data) {
      // The key leaves out the remote port, so all connections from one address share a count.
      admitted = Ipv4Text(listener.GetRemoteAddress());
      // From here a place is held. The link is given the address that holds it, or the place is
      // released below when the link cannot be allocated.
      if (!CServerLink::DataPortAdmission().Admit(admitted)) {
        TraceWarning(kTrace,
                     "[%s] Connection refused ... too many connections from its address (at most %d, fewer once "
                     "the server is nearly full)",
                     peer.c_str(), kMaxDataLinksPerAddress);
        socket->Close();
        continue;
      }
    }
    // The nothrow allocation comes before the constructor's arguments are evaluated, so when it
    // yields null the move has not taken place and socket still owns the connection.
    std::unique_ptr<CLink> link(new (std::nothrow) CServerLink(std::move(socket), m_factory, admitted));
    if (!link) {
      // The allocation failed before the socket was handed over: it is still ours.
      TraceError(kTrace, "ERROR: Failed to create Connection Thread!");
      if (!admitted.empty()) CServerLink::DataPortAdmission().Release(admitted);
      if (socket) socket->Close();
      continue;
    }
    if (!ServeOnLinkLoop(std::move(link))) TraceError(kTrace, "ERROR: Failed to create Connection Thread!");
  }
}

}  // namespace orun
