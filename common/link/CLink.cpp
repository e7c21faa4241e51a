#include "common/link/CLink.h"

#include <cstring>
#include <new>

#include "common/net/ControlFrameReader.h"
#include "common/log/Trace.h"
#include "common/link/CLinkLoop.h"
#include "platform/Clock.h"

namespace orun {

namespace {
constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
}  // namespace

std::atomic<int>& CLink::Count() {
  static std::atomic<int> count{0};
  return count;
}

std::atomic<bool>& CLink::ForceShutdown() {
  static std::atomic<bool> flag{false};
  return flag;
}

CIntervalTally& CLink::StalledLinks() {
  static CIntervalTally tally;
  return tally;
}

int CLink::LiveCount() { return Count().load(std::memory_order_acquire); }

void CLink::ShutdownLinks() {
  const int count = LiveCount();
  if (count == 0) return;
  TracePrint("Forcing shutdown of %d Connection threads ...", count);
  ForceShutdown().store(true, std::memory_order_release);
  WakeLinkLoops();
  while (LiveCount() > 0) SleepMs(1);
  ForceShutdown().store(false, std::memory_order_release);
}

CLink::CLink(std::unique_ptr<CIpSocket> socket, CConnectionHandler* handler, bool ownsHandler,
                         int bufferBytes)
    : CLink(*socket, handler, ownsHandler, bufferBytes) {
  m_ownedSocket = std::move(socket);
}

CLink::CLink(CIpSocket& socket, CConnectionHandler* handler, bool ownsHandler, int bufferBytes)
    : m_socket(&socket),
      m_handler(handler),
      m_ownsHandler(ownsHandler),
      m_peerAddress(socket.GetRemoteAddress()),
      m_peerPort(socket.GetRemotePort()),
      m_localAddress(socket.GetLocalAddress()),
      m_localPort(socket.GetLocalPort()),
      m_peerText(FormatPeerText(m_peerAddress, m_peerPort)),
      m_bufferBytes(bufferBytes) {
  Count().fetch_add(1, std::memory_order_acq_rel);
}

CLink::~CLink() { Count().fetch_sub(1, std::memory_order_acq_rel); }

void CLink::AttachHandler(CConnectionHandler* handler, bool ownsHandler, int bufferBytes) {
  m_handler = handler;
  m_ownsHandler = ownsHandler;
  if (handler == nullptr) return;
  m_handlerEverAttached = true;
  handler->SetPeerAddress(m_peerAddress, m_peerPort);
  handler->SetLocalAddress(m_localAddress, m_localPort);
  handler->OnConnected();
  if (bufferBytes != m_bufferBytes) {
    m_resizePending = true;
    m_resizeBytes = bufferBytes;
  }
}

void CLink::DetachHandler() {
  if (m_handler == nullptr) {
    TraceInfo(kTrace, "[%s] Connection Thread terminated prior to Connection Handler creation", m_peerText.c_str());
    return;
  }
  m_handler->OnDisconnected();
  if (m_ownsHandler) delete m_handler;
  m_handler = nullptr;
}

bool CLink::AllocateBuffers(int bytes) {
  m_receiveBuffer.reset();
  m_sendBuffer.reset();
  if (bytes <= 0) return false;
  m_receiveBuffer.reset(new (std::nothrow) std::uint8_t[bytes]);
  m_sendBuffer.reset(new (std::nothrow) std::uint8_t[bytes]);
  if (!m_receiveBuffer || !m_sendBuffer) {
    TraceError(kTrace, "[%s] ***ERROR*** Unable to allocate %d byte link buffers", m_peerText.c_str(), bytes);
    m_receiveBuffer.reset();
    m_sendBuffer.reset();
    return false;
  }
  m_bufferBytes = bytes;
  m_receivedBytes = 0;
  return true;
}

FirstBytes CLink::ClassifyFirstBytes(const std::uint8_t*, std::size_t) { return FirstBytes::Framed; }

void CLink::Deliver(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) {
  if (m_handler != nullptr) m_handler->OnMessage(id, parameter, payload, length);
}

bool CLink::Open() {
  // The timers start before the handler learns it is connected, so whoever
  // waits for that sees a link whose periods are already running.
  m_receiveTimeout.Start(kLinkReceiveTimeoutMs);
  m_identifyTimeout.Start(kLinkIdentifyTimeoutMs);
  m_readAtMs = MonotonicMs();
  if (m_handler != nullptr) {
    StartKeepAlives();
    AttachHandler(m_handler, m_ownsHandler, m_bufferBytes);
  }
  if (!AllocateBuffers(m_bufferBytes)) return false;
  TraceInfo(kTrace, "[%s] Connection thread started", m_peerText.c_str());
  return true;
}

bool CLink::RunPass(bool receive) { return GatherPass(receive) && FinishPass(); }

bool CLink::GatherPass(bool receive) {
  if (m_closeLink) return false;
  // Pushes made during the pass (the handler's answers, above all) need no
  // wake-up: PrepareWait looks at the queue after watching it again.
  WatchQueue(nullptr);
  // A pass due by time reads as well once a time-out has run out: bytes may
  // be waiting that the driver has not reported yet, and they keep the link.
  if (m_receiveTimeout.IsExpired() || (!m_handlerEverAttached && m_identifyTimeout.IsExpired())) receive = true;
  if (receive) {
    m_readAtMs = MonotonicMs();
    if (!ReceiveAndParse()) return false;
  }
  RunHandler();
  m_framedThisPass = Drain();
  return true;
}

bool CLink::FinishPass() {
  const bool framed = m_framedThisPass;
  m_framedThisPass = false;
  if (framed) SendPending();
  m_sentThisPass = framed && !HasPendingOutput();
  if (!framed && !m_closeLink && (m_keepAliveNow || (m_keepAlive.IsActive() && m_keepAlive.IsExpired())))
    SendKeepAlive();
  if (m_closeLink) return false;
  if (IsStalled()) {
    m_closeLink = true;
    return false;
  }
  // As of the read: a time-out that ran out since (the thread stalled after
  // it) makes the next pass due at once, and that pass reads first.
  if (m_receiveTimeout.IsExpiredAt(m_readAtMs)) {
    TraceInfo(kTrace, "[%s] Closing connection due to communication timeout!", m_peerText.c_str());
    m_closeLink = true;
    return false;
  }
  if (m_handler != nullptr && m_handler->IsCloseRequested()) {
    TraceInfo(kTrace, "[%s] Closing connection by request of Client Handler !", m_peerText.c_str());
    return false;
  }
  if (m_resizePending && m_receivedBytes == 0 && !HasPendingOutput()) {
    m_resizePending = false;
    if (!AllocateBuffers(m_resizeBytes)) return false;
  }
  return true;
}

void CLink::Close() {
  WatchQueue(nullptr);  // before the handler (and perhaps its queue) goes
  m_socket->Close();
  DetachHandler();
  m_receiveBuffer.reset();
  m_sendBuffer.reset();
  m_pendingOffset = m_pendingBytes = 0;
  TraceInfo(kTrace, "[%s] Connection thread terminated", m_peerText.c_str());
}

bool CLink::ReceiveAndParse() {
  const int room = m_bufferBytes - m_receivedBytes;
  if (room <= 0) {
    // Cannot happen while every accepted frame fits the buffer; never spin on it.
    DiscardAll(FrameReadStatus::BadLength, 0, 0);
    return true;
  }
  const int received = m_socket->Receive(m_receiveBuffer.get() + m_receivedBytes, room);
  if (received == 0) return false;  // the peer closed the link
  if (received < 0) {
    if (received == -kSocketErrorWouldBlock) return true;
    TraceError(kTrace, "[%s] ***ERROR*** Socket receive error: %d", m_peerText.c_str(), -received);
    return false;
  }
  m_receivedBytes += received;
  if (!m_formKnown) {
    if (m_receivedBytes < 4) return true;
    switch (ClassifyFirstBytes(m_receiveBuffer.get(), static_cast<std::size_t>(m_receivedBytes))) {
      case FirstBytes::NeedMore: return true;
      case FirstBytes::Framed: m_form = FrameForm::Framed; break;
      case FirstBytes::Legacy: m_form = FrameForm::Legacy; break;
      case FirstBytes::Refuse:
        TraceError(kTrace, "[%s] ***ERROR*** First message in no known form (%d bytes) ... Closing connection",
                   m_peerText.c_str(), m_receivedBytes);
        m_closeLink = true;
        return false;
    }
    m_formKnown = true;
  }
  ParseFrames();
  return true;
}

void CLink::DiscardAll(FrameReadStatus status, std::uint32_t length, std::uint16_t id) {
  if (status == FrameReadStatus::BadLength) {
    TraceError(kTrace, "[%s] ***ERROR*** Message size invalid ... Message ID: %d, Message Size: %d, Bytes to Process: %d",
               m_peerText.c_str(), id, static_cast<int>(length), m_receivedBytes);
  } else {
    TraceError(kTrace, "[%s] ***ERROR*** %s ... Discarding %d bytes", m_peerText.c_str(), FrameReadStatusText(status),
               m_receivedBytes);
  }
  m_receivedBytes = 0;
}

void CLink::ParseFrames() {
  std::uint8_t* const buffer = m_receiveBuffer.get();
  int offset = 0;
  while (!m_closeLink) {
    const ReceivedFrame frame = ReadFrame(m_form, buffer + offset, static_cast<std::size_t>(m_receivedBytes - offset),
                                          static_cast<std::size_t>(m_bufferBytes));
    if (frame.status == FrameReadStatus::NeedHead) break;
    if (IsFrameError(frame.status)) {
      // The stream cannot be resynchronised: drop everything held.
      m_receivedBytes -= offset;
      DiscardAll(frame.status, frame.frameBytes, frame.id);
      return;
    }
    // Only a complete frame counts as activity: a peer dripping the bytes
    // of one frame must not hold the link open.
    if (frame.status == FrameReadStatus::Incomplete) break;
    m_receiveTimeout.Restart();
    if (frame.id == kKeepAliveMessageId) {
      TraceDetail(kTrace, "[%s] Received Keep Alive ... Auto Disconnect Check Time: %d", m_peerText.c_str(),
                  frame.parameter);
      const std::uint32_t announced = ClampPeerTimeoutMs(frame.parameter);
      if (AdoptsPeerTimeout() && announced != m_receiveTimeout.GetPeriod()) m_receiveTimeout.Start(announced);
    } else {
      Deliver(frame.id, frame.parameter, frame.payload, static_cast<int>(frame.payloadBytes));
    }
    offset += static_cast<int>(frame.frameBytes);
  }
  if (m_closeLink) {
    m_receivedBytes = 0;
    return;
  }
  // Keep the bytes of an incomplete frame (or head) for the next pass.
  if (offset > 0) {
    std::memmove(buffer, buffer + offset, static_cast<std::size_t>(m_receivedBytes - offset));
    m_receivedBytes -= offset;
  }
}

void CLink::RunHandler() {
  if (m_handler == nullptr) return;
  m_handler->ProcessState();
  m_handler->OnIdle();
  std::uint32_t requested = m_handler->GetRequestedTimeout();
  if (requested == 0) return;
  if (requested > kMaxPeerTimeoutMs) requested = kMaxPeerTimeoutMs;  // it travels in a 16-bit field
  if (requested != m_receiveTimeout.GetPeriod()) {
    m_receiveTimeout.Start(requested);
    m_keepAliveNow = true;
  }
}

bool CLink::Drain() {
  // A frame still on its way goes first: no keep-alive in between.
  if (HasPendingOutput()) return true;
  CMessageFifo* queue = m_handler != nullptr ? m_handler->GetOutgoingQueue() : nullptr;
  if (queue == nullptr || !queue->HasMessages()) return false;
  const int used = queue->DrainFrames(m_form, m_sendBuffer.get(), m_bufferBytes, 0);
  if (used <= 0) return false;
  m_pendingOffset = 0;
  m_pendingBytes = used;
  return true;
}

void CLink::SendPending() {
  while (HasPendingOutput() && !m_closeLink) {
    const int left = m_pendingBytes - m_pendingOffset;
    const int result = m_socket->Send(m_sendBuffer.get() + m_pendingOffset, left);
    if (result == -kSocketErrorWouldBlock) return;  // the driver waits for room
    if (result < 0) {
      TraceError(kTrace, "[%s] ***ERROR*** Socket send failure: %d", m_peerText.c_str(), -result);
      m_closeLink = true;
      break;
    }
    if (result == 0) {
      TraceError(kTrace, "[%s] ***ERROR*** Socket send sent zero bytes", m_peerText.c_str());
      return;
    }
    if (result < left) m_receiveTimeout.Restart();  // a large send making progress is activity
    m_pendingOffset += result;
    m_keepAlive.Restart();
  }
  m_pendingOffset = m_pendingBytes = 0;
}

void CLink::SendKeepAlive() {
  std::uint8_t frame[kFrameOverheadBytes];
  // Always the framed form, whatever the link's form: every peer reads it.
  WriteKeepAliveFrame(static_cast<std::uint16_t>(m_receiveTimeout.GetPeriod()), frame, sizeof frame);
  const int result = m_socket->Send(frame, sizeof frame);
  if (result == -kSocketErrorWouldBlock) return;  // the link is busy; try again next pass
  if (result == 0) {
    TraceError(kTrace, "[%s] ***ERROR*** Socket send sent zero bytes", m_peerText.c_str());
    return;
  }
  if (result < 0) {
    TraceError(kTrace, "[%s] ***ERROR*** Socket send failure: %d", m_peerText.c_str(), -result);
    m_closeLink = true;
    return;
  }
  // A part of the frame went out: the rest must follow before anything else,
  // or the stream is broken.
  if (result < static_cast<int>(sizeof frame)) {
    m_pendingOffset = 0;
    m_pendingBytes = static_cast<int>(sizeof frame) - result;
    std::memcpy(m_sendBuffer.get(), frame + result, static_cast<std::size_t>(m_pendingBytes));
  }
  m_keepAliveNow = false;
  TraceInfo(kTrace, "[%s] Keep Alive message sent to prevent connection timeout!", m_peerText.c_str());
  m_keepAlive.Restart();
}

void CLink::WatchQueue(CMessageFifo* queue) {
  if (queue == m_watchedQueue) return;
  if (m_watchedQueue != nullptr) m_watchedQueue->SetWake(nullptr);
  if (queue != nullptr) queue->SetWake(&m_wake);
  m_watchedQueue = queue;
}

int CLink::NextPassWithinMs() const {
  // Without a pace the keep-alive and receive timers still bound the wait;
  // the cap only guards a link whose timers are all stopped.
  constexpr std::uint64_t kLongestWaitMs = 60000;
  const int pace = m_handler != nullptr ? m_handler->IdlePaceMs() : kLinkPassWaitMs;
  std::uint64_t waitMs = pace >= 0 ? static_cast<std::uint64_t>(pace) : kLongestWaitMs;
  for (const CTimeout* timer : {&m_keepAlive, &m_receiveTimeout, &m_identifyTimeout}) {
    if (!timer->IsActive()) continue;
    if (timer == &m_identifyTimeout && m_handlerEverAttached) continue;
    const std::uint64_t elapsed = timer->GetElapsed();
    const std::uint64_t left = elapsed >= timer->GetPeriod() ? 0 : timer->GetPeriod() - elapsed;
    if (left < waitMs) waitMs = left;
  }
  if (m_handler != nullptr) {
    const int handlerMs = m_handler->TimedWorkDueWithinMs();
    if (handlerMs >= 0 && static_cast<std::uint64_t>(handlerMs) < waitMs) waitMs = static_cast<std::uint64_t>(handlerMs);
  }
  return static_cast<int>(waitMs);
}

bool CLink::IsStalled() {
  const char* reason = nullptr;
  if (!m_handlerEverAttached &&
      (m_identifyTimeout.IsExpiredAt(m_readAtMs) || m_receiveTimeout.IsExpiredAt(m_readAtMs)))
    reason = "no identifying message";
  else if (m_receivedBytes > 0 && m_receiveTimeout.IsExpiredAt(m_readAtMs))
    reason = "an incomplete message";
  if (reason == nullptr) return false;
  // One trace per link at detail level only: a flood of such links is
  // reported as a count by the listener.
  TraceDetail(kTrace, "[%s] Closing connection: %s within the time allowed", m_peerText.c_str(), reason);
  StalledLinks().Add();
  return true;
}

int CLink::PrepareWait() {
  // Watch first, then look: a push after the look signals m_wake.
  CMessageFifo* queue = m_handler != nullptr ? m_handler->GetOutgoingQueue() : nullptr;
  WatchQueue(queue);
  if (HasPendingOutput()) return NextPassWithinMs();  // the socket's room wakes the driver
  // A pass that sent goes again at once when the handler holds more to feed
  // into the queue now that it has room.
  const bool feed = m_sentThisPass && m_handler != nullptr && m_handler->HoldsOutput();
  return feed || (queue != nullptr && queue->HasMessages()) ? 0 : NextPassWithinMs();
}

void CLink::ConsumeWakes() {
  m_wake.Clear();  // a stop is seen through its flag; pushes through the queue
  if (m_handler != nullptr) m_handler->ConsumeWake();  // the pass that follows is what it asked for
}

}  // namespace orun
