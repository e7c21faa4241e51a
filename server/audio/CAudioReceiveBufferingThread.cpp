#include "server/audio/CAudioReceiveBufferingThread.h"

#include "server/config/PortRefusal.h"

#include <cstdio>
#include <cstring>

#include "common/log/ActivityLog.h"
#include "common/net/AudioDatagram.h"
#include "common/net/IpAddressText.h"
#include "common/net/NetworkCards.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/FlushDenormals.h"
#include "server/channel/AudioPathCounters.h"
#include "server/channel/CAudioReceiveProcessor.h"
#include "server/audio/CPerformanceStatistics.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioReceiveBuffering);
constexpr int kConnectionReset = 104;   // ECONNRESET: an ICMP port unreachable from an earlier send
constexpr int kNetworkReset = 102;      // ENETRESET

}  // namespace

CAudioReceiveBufferingThread::CAudioReceiveBufferingThread(std::uint32_t addressHost, std::uint16_t port,
                                                           CClientSessionTable& sessions, std::uint32_t poolBuffers)
    : m_address(addressHost), m_port(port), m_sessions(sessions), m_poolBuffers(poolBuffers), m_workers(sessions) {
  char name[80];
  std::snprintf(name, sizeof name, "Audio Receive Buffering for IP Address: %u:%u:%u:%u", addressHost >> 24,
                addressHost >> 16 & 0xFF, addressHost >> 8 & 0xFF, addressHost & 0xFF);
  SetDescription(name);
}

CAudioReceiveBufferingThread::~CAudioReceiveBufferingThread() { Stop(); }

void CAudioReceiveBufferingThread::Thread() {
  const unsigned a = m_address >> 24, b = m_address >> 16 & 0xFF, c = m_address >> 8 & 0xFF, d = m_address & 0xFF;
  m_stopWake.Clear();  // a stop of an earlier run
  if (m_socket.OpenUdp(m_address, m_port, 0, 0) != 0) {
    TraceError(kCode, "[Audio] ***ERROR*** Unable to create Audio Receive Socket ... %u.%u.%u.%u:%u", a, b, c, d, m_port);
    LogCannotListen("UDP", m_address, m_port, "audio", m_socket.GetLastBindError(),
                    (std::string(m_portSetting) + " in SystemConfiguration.txt").c_str());
    m_failed.store(true, std::memory_order_release);
    return;
  }
  (void)m_socket.SetReceiveBufferSize(kSocketReceiveBytes);
  m_localPort.store(m_socket.GetLocalPort(), std::memory_order_release);
  LogActivity("Server ready for %s connections ... %u.%u.%u.%u:%u", "Orun", a, b, c, d, m_socket.GetLocalPort());
  if (!m_pool.Create(m_poolBuffers, kMaxAudioDatagramBytes)) {
    m_socket.Close();
    m_failed.store(true, std::memory_order_release);
    return;
  }
  // Before the workers start, so they inherit the class: a late drain lets
  // the clients' rings run dry as surely as a late intake loses datagrams.
  (void)SetPriority(kIntakePriority);
  // The decoders run here and in the workers, which inherit it too.
  FlushDenormalsOnCurrentThread();
  (void)FillSpares();
  m_workers.Start();
  m_ready.store(true, std::memory_order_release);

  while (!IsStopRequested()) {
    if (!FillSpares()) {
      // Every buffer waits in some client's queue: reception resumes as they are freed.
      AudioPathCounters::Add(AudioPathStatistics().poolEmpty);
      WaitForSocket(-1, SocketInterest::Input, &m_stopWake, nullptr, static_cast<int>(kNoBufferRetryMs));
      continue;
    }
    if (!ReceiveBurst()) break;
  }
  m_workers.Stop();  // no worker drains a queue while they are released
  ReleaseClientBuffers();
  m_spareCount = 0;
  m_pool.Destroy();
  m_socket.Close();
  m_ready.store(false, std::memory_order_release);
  TraceInfo(kCode, "[Audio]: Audio Connection thread stopped.");
}

bool CAudioReceiveBufferingThread::FillSpares() {
  // The buffers the last bursts used and their drains freed first: their
  // lines are still in this core's cache, where the kernel's copy and the
  // drain find them.
  m_pool.Rewind();
  while (m_spareCount < kMaxDatagramsPerReceive) {
    PoolBuffer* buffer = m_pool.GetNextAvailable();
    if (!buffer) break;
    m_spares[m_spareCount++] = buffer;
  }
  return m_spareCount > 0;
}

void CAudioReceiveBufferingThread::RecordPerformance(int datagrams, const ReceivedDatagram* slots) {
  CPerformanceStatistics& performance = ProcessPerformanceStatistics();
  if (!performance.ReceptionEnabled()) return;
  const std::uint64_t nowMs = MonotonicMs();
  if (nowMs >= m_nextPoolSampleMs) {
    m_nextPoolSampleMs = nowMs + CPerformanceStatistics::kPoolSampleMs;
    std::uint32_t inUse = 0;
    std::uint32_t allocated = 0;
    m_pool.GetUsage(inUse, allocated);
    performance.RecordPoolUsage(inUse, allocated);
  }
  std::uint64_t bytes = 0;
  for (int i = 0; i < datagrams; ++i) bytes += slots[i].length;
  if (datagrams > 0) performance.RecordReception(static_cast<std::uint32_t>(datagrams), bytes);
}

bool CAudioReceiveBufferingThread::ReceiveBurst() {
  ReceivedDatagram slots[kMaxDatagramsPerReceive];
  const int offered = m_spareCount;
  for (int i = 0; i < m_spareCount; ++i) slots[i] = {m_spares[i]->data, m_spares[i]->capacity, 0, false, {}};
  const int n = ReceiveDatagrams(m_socket.GetHandle(), slots, m_spareCount);
  RecordPerformance(n > 0 ? n : 0, slots);
  if (n <= 0) {
    // What a full burst before this one handed is drained before any wait.
    m_workers.DrainHanded();
    m_lastBurstFull = false;
  }
  if (n == -kSocketErrorWouldBlock) {
    WaitForSocket(m_socket.GetHandle(), SocketInterest::Input, &m_stopWake, nullptr, kIdleWaitMs);
    return true;
  }
  if (n < 0) {
    const int error = -n;
    if (error == kConnectionReset) {
      TraceError(kCode, "[Audio] ***ERROR*** A previous send operation resulted in an ICMP 'Port Unreachable' message ... %d (WSAECONNRESET)", error);
    } else if (error == kNetworkReset) {
      TraceError(kCode, "[Audio] ***ERROR*** Time to live has expired ... %d (WSAENETRESET)", error);
    } else {
      TraceError(kCode, "[Audio] ***ERROR*** Socket error: %d", error);
      return false;
    }
    return true;
  }
  const std::uint32_t arrivalMs = TickCount32();
  int kept = 0;
  std::uint64_t counted = 0;
  for (int i = 0; i < n && i < kFarAhead; ++i) PrefetchPath(i);
  for (int i = 0; i < n; ++i) {
    PrefetchAhead(i, n);
    PoolBuffer* buffer = m_spares[i];
    buffer->length = slots[i].truncated ? 0 : slots[i].length;
    buffer->arrivalMs = arrivalMs;
    if (!Dispatch(*buffer, slots[i], counted)) m_spares[kept++] = buffer;  // not handed on: reused
  }
  // Counted once a burst: this thread is the only writer of its own count.
  if (counted) {
    m_packets.store(m_packets.load(std::memory_order_relaxed) + counted, std::memory_order_relaxed);
    AudioPathCounters::Add(AudioPathStatistics().datagramsIn, counted);
  }
  // The slots after the burst were not touched; keep them after the reused ones.
  for (int i = n; i < m_spareCount; ++i) m_spares[kept++] = m_spares[i];
  m_spareCount = kept;
  // Two bursts in a row that filled every slot offered left more waiting:
  // the workers share the work while this thread receives. One full burst
  // is drained here with the next (received at once): woken for it, a
  // worker mostly found its clients drained already. A smaller burst is
  // cheaper to handle here than to hand on: at a few datagrams a burst
  // (200 Opus talkers) the workers' wake-ups cost more than the work they
  // saved.
  const bool full = n == offered;
  if (full && m_lastBurstFull) {
    m_workers.WakeHanded();
  } else if (!full) {
    m_workers.DrainHanded();
    if (n > 0) (void)m_stopWake.WaitUs(kGatherUs);
  }
  m_lastBurstFull = full;
  return true;
}

void CAudioReceiveBufferingThread::PrefetchPath(int i) const {
  if (CClientSession* session = m_sessions.Find(AudioClientIndexOf(m_spares[i]->data))) session->Audio().PrefetchPath();
}

void CAudioReceiveBufferingThread::PrefetchAhead(int i, int count) const {
  // The clients of the datagrams a few places ahead: their session's path
  // (the line of its address, the processor's and the socket's), then the
  // queue's write index, then the slot the push fills. Each step needs a
  // pointer or an index the step before fetched. The datagram's own bytes
  // are in cache: the kernel has just written them.
  const auto session = [&](int ahead) { return m_sessions.Find(AudioClientIndexOf(m_spares[i + ahead]->data)); };
  if (i + kFarAhead < count) PrefetchPath(i + kFarAhead);
  if (i + kMidAhead < count)
    if (CClientSession* s = session(kMidAhead)) s->Audio().Receiver().Queue().PrefetchWriteIndex();
  if (i + kNearAhead < count)
    if (CClientSession* s = session(kNearAhead)) s->Audio().Receiver().Queue().PrefetchWriteSlot();
}

void CAudioReceiveBufferingThread::ReleaseClientBuffers() {
  // Logouts stop the clients' audio before the server stops this thread; a
  // client still running here would keep our socket and buffers after they
  // are gone, so it is stopped, and no queue may keep a pointer into the pool.
  // Only clients whose path came through this socket hold our buffers: the
  // others' queues belong to another interface's thread and stay untouched.
  for (auto& slot : m_sessions) {
    CClientSession* session = slot.load(std::memory_order_acquire);
    if (!session) continue;
    if (session->Audio().ForgetPathThrough(m_socket)) session->Audio().Receiver().Queue().Flush();
  }
}

void CAudioReceiveBufferingThread::CountDrop(std::atomic<std::uint64_t>& reason) {
  m_dropped.fetch_add(1, std::memory_order_relaxed);
  AudioPathCounters::Add(reason);
}

bool CAudioReceiveBufferingThread::Dispatch(PoolBuffer& buffer, const ReceivedDatagram& datagram, std::uint64_t& counted) {
  AudioPathCounters& counters = AudioPathStatistics();
  const std::uint32_t length = datagram.truncated ? kMaxAudioDatagramBytes + 1 : datagram.length;
  switch (ClassifyAudioDatagram(length)) {
    case AudioDatagramKind::KeepAlive: return false;
    case AudioDatagramKind::Invalid:
    case AudioDatagramKind::TooLong: CountDrop(counters.badLength); return false;
    case AudioDatagramKind::StopOrPathTest:
    case AudioDatagramKind::Audio: break;
  }
  ++counted;
  const std::uint16_t index = AudioClientIndexOf(buffer.data);
  CClientSession* session = m_sessions.Find(index);
  if (!session) {
    CountDrop(counters.unknownClient);
    return false;
  }
  if (!session->IsActive()) {
    CountDrop(counters.notConnected);
    return false;
  }
  const IpAddressRecord& from = datagram.from;
  CSessionAudio& audio = session->Audio();
  const std::uint16_t learntPort = audio.Port();
  if (learntPort != 0 && audio.Address() == from.AddressHost() && learntPort == from.PortHost() &&
      audio.IsPathThrough(m_socket)) {
    if (m_workers.Hand(index, audio.Receiver(), buffer)) return true;
    CountDrop(counters.queueFull);
    return false;
  }
  // The path test is believed only from the address of the client's control link.
  if (length == 2 && learntPort == 0 && session->PeerAddress() != 0 && session->PeerAddress() == from.AddressHost()) {
    AnswerPathTest(*session, from);
    return false;
  }
  CountDrop(counters.otherSender);
  return false;
}

void CAudioReceiveBufferingThread::AnswerPathTest(CClientSession& session, const IpAddressRecord& from) {
  const std::uint16_t port = from.PortHost();
  const std::uint32_t code = TraceCode(kTraceAudioReceiveBuffering, static_cast<std::uint32_t>(session.ClientIndex()));
  if (!session.StartAudioThreads(from.AddressHost(), port, m_socket)) {
    // Its login has not made the codec yet, or its logout has reset it: the client tries again.
    CountDrop(AudioPathStatistics().notConnected);
    return;
  }
  const std::string label = session.LabelText();
  TraceInfo(code, "[%s]: Received Audio Test message (IP Address: %s:%u )", label.c_str(),
            Ipv4Text(from.AddressHost()).c_str(), port);
  // The answer is the client's port as we see it, so it can tell a NAT's mapping.
  const std::uint8_t answer[2] = {static_cast<std::uint8_t>(port & 0xFF), static_cast<std::uint8_t>(port >> 8)};
  const int sent = m_socket.SendTo(answer, 2, from);
  if (sent != 2) {
    TraceError(code, "[%s] ****ERROR*** Failed to send audio test message!!! ... Bytes Sent: %d ", label.c_str(), sent);
  }
}

// --- The running server's threads ------------------------------------------------

namespace {

std::vector<std::unique_ptr<CAudioReceiveBufferingThread>>& Threads() {
  static std::vector<std::unique_ptr<CAudioReceiveBufferingThread>> threads;
  return threads;
}

}  // namespace

void StartAudioReceiveBufferingThreads(const std::vector<std::uint32_t>& interfaceAddresses, std::uint16_t port,
                                       const char* portSetting, CClientSessionTable& sessions) {
  std::size_t count = interfaceAddresses.size();
  if (count > static_cast<std::size_t>(kMaxNetworkCards)) {
    TraceError(kCode, "[-]: ***ERROR*** Number of Network Interfaces exceeds supported maximum");
    count = kMaxNetworkCards;
  }
  for (std::size_t i = 0; i < count; ++i) {
    Threads().push_back(std::make_unique<CAudioReceiveBufferingThread>(interfaceAddresses[i], port, sessions));
    Threads().back()->SetPortSetting(portSetting);
    Threads().back()->Start();
  }
  TracePrint("[-]: Audio Receive Buffering threads started...");
}

void StopAudioReceiveBufferingThreads() {
  TracePrint("[-]: Audio Receive Buffering threads stop initiated ...");
  for (auto& thread : Threads()) thread->Stop();
  Threads().clear();
  TracePrint("[-]: Audio Receive Buffering threads stop complete.");
}

int RunningAudioReceiveBufferingThreads() {
  int running = 0;
  for (const auto& thread : Threads()) running += thread->IsRunning() ? 1 : 0;
  return running;
}

}  // namespace orun
