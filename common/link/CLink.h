#pragma once
// One TCP control link: it owns the connected socket, reads and checks frames
// (common/net/ControlFrameReader.h), hands each message on, lets the handler
// advance its protocol, drains the handler's outgoing queue, keeps the link
// alive and closes it on silence. It never blocks: a driver runs its passes
// on one thread, the client's own link thread (CLinkThread) or one of
// Crossbar's event loops (CLinkLoop), and waits for what PrepareWait and
// HasPendingOutput say. One pass:
//
//   receive -> parse frames -> Deliver() each -> ProcessState, OnIdle
//     -> frame the active queue into the send buffer unless bytes wait there
//     -> send them (or a keep-alive) -> check receive time-out and close request
//
// A link is judged silent only from what it read: the time-outs are checked
// as they stood when the pass began its read, and a pass whose time-out has
// run out reads first. So a stall of the driving thread (a long round of the
// loop, a core taken by other work) that lets a time-out run out between the
// read and the check closes nothing: the next pass, due at once, reads what
// the peer sent meanwhile before it judges.
//
// The client's link and Crossbar's (CServerLink) differ only in the hooks:
// how the first bytes choose a frame form, what a received message goes
// through before the handler, and whether a peer's announced time-out is
// adopted.
//
// Between passes the driver waits on the socket (for input, or for room
// while a frame waits to go), the handler's wake descriptor and the link's
// own, so a close request, a stop, arriving bytes or a message pushed onto
// the active queue (the queue signals the link's descriptor between passes)
// are served at once. Otherwise the link sleeps until its keep-alive, its
// receive time-out or the handler's timed work is due, at most the handler's
// idle pace (kLinkPassWaitMs unless the handler is woken for its idle work
// instead): an idle link costs a few passes a second, not a hundred.
//
// A frame the socket cannot take whole stays in the send buffer; nothing
// more is drained from the queue (and no keep-alive goes) until it is out,
// so a slow reader holds back its own queue only.
//
// Threads: one driving thread at a time owns every m_ member and the socket;
// the handler's virtual operations are called only from it. The live-link
// count and the force-shutdown flag are process-wide atomics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/CIntervalTally.h"
#include "common/base/CTimeout.h"
#include "common/link/CConnectionHandler.h"
#include "common/net/CIpSocket.h"
#include "common/net/ControlFrame.h"
#include "common/net/ControlFrameReader.h"
#include "platform/CWakeFd.h"

namespace orun {

// Silence after which a link is closed, and after which a keep-alive goes out.
inline constexpr std::uint32_t kLinkReceiveTimeoutMs = 3500;
inline constexpr std::uint32_t kKeepAliveIntervalMs = 1250;
// A time-out announced by a peer is kept within these bounds: below two
// keep-alive intervals one late keep-alive would close a live link (and 0
// would close it at once); the wire field holds at most 65,535.
inline constexpr std::uint32_t kMinPeerTimeoutMs = 2 * kKeepAliveIntervalMs;
inline constexpr std::uint32_t kMaxPeerTimeoutMs = 0xFFFF;
// A link that no handler serves yet (a server link before its first
// identifying message) is closed after this long: every real peer names
// itself in its first frame, so only a peer holding a slot waits longer.
inline constexpr std::uint32_t kLinkIdentifyTimeoutMs = 4000;
// Receive and send buffers of a client link and of an accepted server link.
inline constexpr int kLinkBufferBytes = 100000;

constexpr std::uint32_t ClampPeerTimeoutMs(std::uint32_t ms) {
  return ms < kMinPeerTimeoutMs ? kMinPeerTimeoutMs : ms > kMaxPeerTimeoutMs ? kMaxPeerTimeoutMs : ms;
}

// What the first bytes of a link say about its frame form.
enum class FirstBytes : std::uint8_t { NeedMore, Framed, Legacy, Refuse };

class CLink {
 public:
  // An accepted or connected socket the link owns and closes.
  CLink(std::unique_ptr<CIpSocket> socket, CConnectionHandler* handler, bool ownsHandler, int bufferBytes);
  // A socket its owner keeps (the client session); the link closes it at the end.
  CLink(CIpSocket& socket, CConnectionHandler* handler, bool ownsHandler, int bufferBytes);
  virtual ~CLink();
  CLink(const CLink&) = delete;
  CLink& operator=(const CLink&) = delete;

  // Driver, on the thread that runs the passes: starts the timers, attaches
  // a handler given at construction and makes the buffers. False: the link
  // cannot run (Close is still due).
  bool Open();
  // Driver: one pass. receive false skips the socket read when the driver
  // knows nothing arrived (the pass still reads before a time-out closes the
  // link). False when the link must end. The same as GatherPass, then
  // FinishPass.
  bool RunPass(bool receive);
  // A pass in two halves, so a driver serving many links can send each
  // link's answers of one round together at its end: GatherPass receives,
  // runs the handler and frames what the queue holds; FinishPass sends it
  // (or a keep-alive when due), then checks the time-outs and a close
  // request. False (from either): the link must end; the driver calls
  // FinishPass only after a GatherPass that returned true.
  bool GatherPass(bool receive);
  bool FinishPass();
  // Driver, after a pass: lets pushes onto the active queue wake the link
  // again and gives the milliseconds until the next pass is due (0: at once).
  int PrepareWait();
  // True while bytes of a frame wait for room: the driver waits for output.
  bool HasPendingOutput() const { return m_pendingOffset < m_pendingBytes; }
  // Driver, after its wait saw a wake descriptor: forgets the wake-ups seen
  // (a pending close keeps the handler's).
  void ConsumeWakes();
  // Driver, last: closes the socket, detaches the handler (deleting it when
  // owned) and frees the buffers.
  void Close();

  int SocketHandle() const { return m_socket->GetHandle(); }
  // Signalled by pushes onto the active queue between passes and by Stop.
  CWakeFd& LinkWake() { return m_wake; }
  // The handler's wake descriptor; null while no handler serves the link.
  const CWakeFd* HandlerWake() const { return m_handler != nullptr ? &m_handler->GetWakeFd() : nullptr; }

  std::uint32_t GetPeerAddress() const { return m_peerAddress; }
  std::uint16_t GetPeerPort() const { return m_peerPort; }
  std::uint32_t GetLocalAddress() const { return m_localAddress; }
  std::uint16_t GetLocalPort() const { return m_localPort; }
  const std::string& PeerText() const { return m_peerText; }

  // Live links of the process (constructor +1, destructor -1).
  static int LiveCount();
  // Raises the force-shutdown flag, wakes every link loop, waits until no
  // link is left and lowers the flag again.
  static void ShutdownLinks();
  static bool IsForcedShutdown() { return ForceShutdown().load(std::memory_order_acquire); }
  // Links closed because they never identified themselves or left a frame
  // incomplete until the receive time-out: counted here, reported by the
  // listener once per interval instead of a line per link.
  static CIntervalTally& StalledLinks();

 protected:
  // Hooks. The first bytes received (at least 4) choose the frame form.
  virtual FirstBytes ClassifyFirstBytes(const std::uint8_t* data, std::size_t bytes);
  // Every received message other than a keep-alive; the base hands it to the handler.
  virtual void Deliver(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length);
  // True: a keep-alive's parameter becomes this side's receive time-out.
  virtual bool AdoptsPeerTimeout() const { return true; }

  // Sets the handler's addresses, calls its OnConnected, and schedules a
  // buffer resize when bufferBytes differs.
  void AttachHandler(CConnectionHandler* handler, bool ownsHandler, int bufferBytes);
  CConnectionHandler* Handler() const { return m_handler; }
  FrameForm Form() const { return m_form; }
  // Ends the link at the end of the current pass.
  void RequestLinkClose() { m_closeLink = true; }
  bool IsLinkClosing() const { return m_closeLink; }
  // Starts (or restarts) the keep-alive interval.
  void StartKeepAlives() { m_keepAlive.Start(kKeepAliveIntervalMs); }

 private:
  static std::atomic<int>& Count();
  static std::atomic<bool>& ForceShutdown();

  void DetachHandler();
  bool AllocateBuffers(int bytes);
  // Each returns false when the link must end.
  bool ReceiveAndParse();
  void ParseFrames();
  void DiscardAll(FrameReadStatus status, std::uint32_t length, std::uint16_t id);
  void RunHandler();
  // Frames the active queue into the send buffer unless a frame still waits
  // there. True when the send buffer holds bytes to send.
  bool Drain();
  // Sends what waits in the send buffer as far as the socket takes it.
  void SendPending();
  void SendKeepAlive();
  // Moves the queue-push wake-up to queue (nullptr: none).
  void WatchQueue(CMessageFifo* queue);
  int NextPassWithinMs() const;
  bool IsStalled();

  CIpSocket* m_socket;
  std::unique_ptr<CIpSocket> m_ownedSocket;
  CConnectionHandler* m_handler = nullptr;
  bool m_ownsHandler = false;
  bool m_handlerEverAttached = false;
  std::uint32_t m_peerAddress = 0;
  std::uint16_t m_peerPort = 0;
  std::uint32_t m_localAddress = 0;
  std::uint16_t m_localPort = 0;
  std::string m_peerText;
  FrameForm m_form = FrameForm::Framed;
  bool m_formKnown = false;
  bool m_closeLink = false;
  bool m_keepAliveNow = false;
  CTimeout m_receiveTimeout;  // restarted by complete frames only
  CTimeout m_identifyTimeout;  // runs while no handler is attached
  CTimeout m_keepAlive;
  std::uint64_t m_readAtMs = 0;  // when the last read began: the time-outs are judged as of then
  int m_bufferBytes;
  std::unique_ptr<std::uint8_t[]> m_receiveBuffer;
  std::unique_ptr<std::uint8_t[]> m_sendBuffer;
  int m_receivedBytes = 0;  // bytes held in m_receiveBuffer (an incomplete frame)
  int m_pendingOffset = 0;  // m_sendBuffer[m_pendingOffset, m_pendingBytes) waits for room
  int m_pendingBytes = 0;
  bool m_resizePending = false;
  int m_resizeBytes = 0;
  CWakeFd m_wake;  // signalled by a driver's stop and by pushes onto the watched queue
  CMessageFifo* m_watchedQueue = nullptr;  // the active queue that signals m_wake
  bool m_framedThisPass = false;  // GatherPass left bytes for FinishPass
  bool m_sentThisPass = false;
};

}  // namespace orun
