#pragma once
// Base of every handler that serves one TCP control link, in every program.
// A link (common/link/CLink.h) owns the socket, reads frames, and drives its
// handler through five operations, always on one thread: the link's own
// (CLinkThread, the clients) or the link loop that serves it (CLinkLoop,
// Crossbar). That thread is "the connection thread" below.
//
//   OnConnected -> { OnMessage* ; ProcessState ; OnIdle ; drain queue }* -> OnDisconnected
//
// The handler answers by pushing messages into its active outgoing queue,
// which the connection thread frames and sends. The active queue is the
// handler's own 50-entry queue unless a session installed its own.
// A handler outlives its links: a client session reuses one for every
// connection.
//
// Threads: the connection thread alone calls the virtual operations,
// SetOutgoingQueue and the address setters, and alone reads the active queue
// pointer. Any thread may push into the active queue (the queue locks), read
// IsConnected / IsCloseRequested, and call RequestClose or Disconnect (both
// signal the wake descriptor the connection thread polls); Disconnect waits,
// so never from a link loop's thread. The destructor runs when no
// connection thread uses the handler any more.
#include <atomic>
#include <cstdint>
#include <string>

#include "common/net/CMessageFifo.h"
#include "platform/CWakeFd.h"

namespace orun {

// The default pace of a handler's idle work: the longest its connection
// thread sleeps before the next OnIdle when nothing wakes it.
inline constexpr int kLinkPassWaitMs = 250;

class CConnectionHandler {
 public:
  CConnectionHandler();
  virtual ~CConnectionHandler();
  CConnectionHandler(const CConnectionHandler&) = delete;
  CConnectionHandler& operator=(const CConnectionHandler&) = delete;

  // Connection thread, when the link starts: writes the peer text, enables
  // the active queue, clears a close request and marks the handler connected.
  virtual void OnConnected();
  // Connection thread, for every received frame except keep-alives.
  // length is the payload's byte count as received: check it before use.
  virtual void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) = 0;
  // Connection thread, once per pass, in this order.
  virtual void ProcessState() {}
  virtual void OnIdle() {}
  // Connection thread, before it sleeps: milliseconds until the handler has
  // timed work to do (a periodic message), so the pass comes in time;
  // negative: none.
  virtual int TimedWorkDueWithinMs() const { return -1; }
  // Connection thread, before it sleeps: the longest it may sleep before
  // the next OnIdle when nothing wakes it. Negative: no pace; OnIdle then
  // runs only when the link is woken (WakeLink, bytes, a push) or a timer
  // is due, so whoever gives the handler idle work must call WakeLink.
  virtual int IdlePaceMs() const { return kLinkPassWaitMs; }
  // Connection thread, after a pass that sent: true when the handler holds
  // messages back until its queue has room (a paced front), so the next
  // pass comes at once to feed them. The default assumes it may.
  virtual bool HoldsOutput() const { return true; }
  // Connection thread, when the link has ended: clears the close request,
  // flushes the active queue, makes the own queue active again, marks the
  // handler disconnected and wakes a waiting Disconnect.
  virtual void OnDisconnected();

  bool IsConnected() const { return m_connected.load(std::memory_order_acquire); }
  bool IsCloseRequested() const { return m_closeRequested.load(std::memory_order_acquire); }
  // Any thread: protocol state -1 and the close request; the connection
  // thread ends the link in its current pass.
  void RequestClose();
  // Any thread but the connection thread: requests the close and waits until
  // the connection thread has called OnDisconnected. Returns the connected
  // flag (false); a handler that is not connected returns at once.
  bool Disconnect();

  CMessageFifo* GetOutgoingQueue() const { return m_activeQueue; }
  // Connection thread only (from OnMessage or ProcessState), so the thread
  // never drains a queue being swapped: flushes the queue active now, makes
  // queue active and enables it. Null makes the own queue active again.
  void SetOutgoingQueue(CMessageFifo* queue);
  CMessageFifo& GetOwnQueue() { return m_ownQueue; }

  // Receive time-out the handler asks its connection thread for; 0 = keep
  // the thread's own.
  std::uint32_t GetRequestedTimeout() const { return m_requestedTimeoutMs.load(std::memory_order_acquire); }
  void SetRequestedTimeout(std::uint32_t ms) { m_requestedTimeoutMs.store(ms, std::memory_order_release); }

  // Addresses and ports in host order.
  void SetPeerAddress(std::uint32_t addressHost, std::uint16_t port);
  void SetLocalAddress(std::uint32_t addressHost, std::uint16_t port);
  void SetPeerApplicationId(std::uint32_t id) { m_peerApplicationId = id; }
  void SetPeerVersion(std::uint32_t packed) { m_peerVersion = packed; }
  std::uint32_t GetPeerAddress() const { return m_peerAddress; }
  std::uint16_t GetPeerPort() const { return m_peerPort; }
  std::uint32_t GetLocalAddress() const { return m_localAddress; }
  std::uint16_t GetLocalPort() const { return m_localPort; }
  std::uint32_t GetPeerApplicationId() const { return m_peerApplicationId; }
  std::uint32_t GetPeerVersion() const { return m_peerVersion; }
  // "a.b.c.d:port", at most 20 characters; prefixes the link's trace lines.
  const std::string& GetPeerText() const { return m_peerText; }

  // -1 idle or closing; 0 and up are a derived handler's protocol steps.
  int GetProtocolState() const { return m_protocolState.load(std::memory_order_acquire); }
  void SetProtocolState(int state) { m_protocolState.store(state, std::memory_order_release); }

  // The descriptor RequestClose and WakeLink signal; the connection thread polls it.
  const CWakeFd& GetWakeFd() const { return m_wake; }
  CWakeFd& LinkWake() { return m_wake; }
  // Any thread: a pass of the link soon, OnIdle included.
  void WakeLink() { m_wake.Signal(); }
  // Connection thread, after its wait: forgets the wake-ups seen, unless a
  // close is pending (its signal stays until the link ends). The pass that
  // follows looks at the close flag, so a close requested meanwhile is seen.
  void ConsumeWake();

 private:
  std::string m_peerText;
  CMessageFifo* m_activeQueue;  // connection thread only
  std::uint32_t m_peerAddress = 0;
  std::uint16_t m_peerPort = 0;
  std::uint32_t m_localAddress = 0;
  std::uint16_t m_localPort = 0;
  std::uint32_t m_peerApplicationId = 0;
  std::uint32_t m_peerVersion = 0;
  std::atomic<int> m_protocolState{-1};
  CMessageFifo m_ownQueue{kHandlerQueueCapacity};
  std::atomic<bool> m_connected{false};       // written by the connection thread
  std::atomic<bool> m_closeRequested{false};  // written by RequestClose and the connection thread
  std::atomic<std::uint32_t> m_requestedTimeoutMs{0};
  CWakeFd m_wake;
};

// "%d.%d.%d.%d:%d" of an address in network order and a port, cut to 20 characters.
std::string FormatPeerText(std::uint32_t addressHost, std::uint16_t port);

}  // namespace orun
