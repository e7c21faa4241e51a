#include "server/audio/CAudioReceiveBufferingThread.h"

#include <cstdio>
#include <cstring>

#include "common/log/ActivityLog.h"
#include "common/net/AudioDatagram.h"
#include "common/net/NetworkCards.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/audio/CAudioReceiveThread.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioReceiveBuffering);
constexpr int kConnectionReset = 104;   // ECONNRESET: an ICMP port unreachable from an earlier send
constexpr int kNetworkReset = 102;      // ENETRESET

struct Dotted {
  unsigned a, b, c, d, port;
};

// Record fields are network order: the first byte in memory is the first octet.
Dotted DottedOf(const IpAddressRecord& r) {
  std::uint8_t bytes[4];
  std::memcpy(bytes, &r.address, 4);
  std::uint8_t portBytes[2];
  std::memcpy(portBytes, &r.port, 2);
  return {bytes[0], bytes[1], bytes[2], bytes[3], static_cast<unsigned>(portBytes[0] << 8 | portBytes[1])};
}

std::uint32_t HostAddressOf(const IpAddressRecord& r) {
  const Dotted d = DottedOf(r);
  return d.a << 24 | d.b << 16 | d.c << 8 | d.d;
}

}  // namespace

CAudioReceiveBufferingThread::CAudioReceiveBufferingThread(std::uint32_t addressHost, std::uint16_t port,
                                                           CClientSessionTable& sessions, std::uint32_t poolBuffers)
    : m_address(addressHost), m_port(port), m_sessions(sessions), m_poolBuffers(poolBuffers) {
  char name[80];
  std::snprintf(name, sizeof name, "Audio Receive Buffering for IP Address: %u:%u:%u:%u", addressHost >> 24,
                addressHost >> 16 & 0xFF, addressHost >> 8 & 0xFF, addressHost & 0xFF);
  SetDescription(name);
}

CAudioReceiveBufferingThread::~CAudioReceiveBufferingThread() { Stop(); }

void CAudioReceiveBufferingThread::Thread() {
  const unsigned a = m_address >> 24, b = m_address >> 16 & 0xFF, c = m_address >> 8 & 0xFF, d = m_address & 0xFF;
  if (m_socket.OpenUdp(m_address, m_port, 0, 0) != 0) {
    TraceError(kCode, "[Audio] ***ERROR*** Unable to create Audio Receive Socket ... %u.%u.%u.%u:%u", a, b, c, d, m_port);
    m_failed.store(true, std::memory_order_release);
    return;
  }
  (void)m_socket.SetReceiveBufferSize(kUdpReceiveBufferBytes);
  m_localPort.store(m_socket.GetLocalPort(), std::memory_order_release);
  LogActivity("Server ready for %s connections ... %u.%u.%u.%u:%u", "Crossbar", a, b, c, d, m_socket.GetLocalPort());
  if (!m_pool.Create(m_poolBuffers, kMaxAudioDatagramBytes)) {
    m_socket.Close();
    m_failed.store(true, std::memory_order_release);
    return;
  }
  m_buffer = m_pool.GetNextAvailable();
  m_ready.store(true, std::memory_order_release);

  while (!IsStopRequested()) {
    if (!m_buffer) {
      SleepMs(kNoBufferRetryMs);
      m_buffer = m_pool.GetNextAvailable();
      continue;
    }
    IpAddressRecord from;
    const int n = m_socket.ReceiveFrom(m_buffer->data, static_cast<int>(m_buffer->capacity), 0, &from);
    if (n < 0) {
      const int error = -n;
      if (error == kConnectionReset) {
        TraceError(kCode, "[Audio] ***ERROR*** A previous send operation resulted in an ICMP 'Port Unreachable' message ... %d (WSAECONNRESET)", error);
      } else if (error == kNetworkReset) {
        TraceError(kCode, "[Audio] ***ERROR*** Time to live has expired ... %d (WSAENETRESET)", error);
      } else if (error == kSocketErrorMessageSize) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        TraceError(kCode, "[Audio] ***ERROR*** The message is larger than the maximum supported by the underlying transport ... %d (WSAEMSGSIZE)", error);
      } else if (error != kSocketErrorWouldBlock) {
        TraceError(kCode, "[Audio] ***ERROR*** Socket error: %d", error);
        break;
      }
      SleepMs(1);
      continue;
    }
    m_buffer->length = static_cast<std::uint32_t>(n);
    if (Dispatch(from)) m_buffer = m_pool.GetNextAvailable();
  }
  ReleaseClientBuffers();
  m_buffer = nullptr;
  m_pool.Destroy();
  m_socket.Close();
  m_ready.store(false, std::memory_order_release);
  TraceInfo(kCode, "[Audio]: Audio Connection thread stopped.");
}

void CAudioReceiveBufferingThread::ReleaseClientBuffers() {
  // Logouts stop the client threads before the server stops this thread; a
  // client still running here would keep our socket and buffers after they
  // are gone, so it is stopped, and no queue may keep a pointer into the pool.
  for (auto& slot : m_sessions) {
    CClientSession* session = slot.load(std::memory_order_acquire);
    if (!session) continue;
    if (session->Audio().ThreadsRunning()) session->StopAudioThreads();
    session->Audio().ReceiveThread().Queue().Flush();
  }
}

void CAudioReceiveBufferingThread::CountInvalid(const IpAddressRecord& from, std::uint32_t length) {
  // Anyone can send datagrams here: a line each would let a flood fill the
  // disk, so they are counted and summed up once per interval.
  m_dropped.fetch_add(1, std::memory_order_relaxed);
  m_invalid.Add();
  if (const std::uint64_t count = m_invalid.TakeIfDue(); count > 0) {
    const Dotted f = DottedOf(from);
    TraceWarning(kCode, "[Audio] %llu invalid audio datagram(s) within %u s ... last from IP Address: "
                 "%u.%u.%u.%u:%u, Bytes Received: %u",
                 static_cast<unsigned long long>(count), m_invalid.IntervalMs() / 1000, f.a, f.b, f.c, f.d, f.port,
                 length);
  }
}

bool CAudioReceiveBufferingThread::Dispatch(const IpAddressRecord& from) {
  const std::uint32_t length = m_buffer->length;
  const Dotted f = DottedOf(from);
  switch (ClassifyAudioDatagram(length)) {
    case AudioDatagramKind::KeepAlive: return false;
    case AudioDatagramKind::Invalid:
    case AudioDatagramKind::TooLong:
      CountInvalid(from, length);
      return false;
    case AudioDatagramKind::StopOrPathTest:
    case AudioDatagramKind::Audio: break;
  }
  m_packets.fetch_add(1, std::memory_order_relaxed);
  const std::uint16_t index = AudioClientIndexOf(m_buffer->data);
  CClientSession* session = m_sessions.Find(index);
  if (!session) {
    CountInvalid(from, length);
    return false;
  }
  const std::uint32_t code = TraceCode(kTraceAudioReceiveBuffering, index);
  if (!session->IsActive()) {
    CountInvalid(from, length);
    return false;
  }
  CSessionAudio& audio = session->Audio();
  const std::uint16_t learntPort = audio.Port();
  if (learntPort != 0 && audio.Address() == HostAddressOf(from) && learntPort == f.port) {
    m_buffer->arrivalMs = TickCount32();
    if (audio.ReceiveThread().Queue().Push(m_buffer)) return true;
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // The path test is believed only from the address of the client's control link.
  if (length == 2 && learntPort == 0 && session->PeerAddress() != 0 && session->PeerAddress() == from.address) {
    AnswerPathTest(*session, from);
    return false;
  }
  m_dropped.fetch_add(1, std::memory_order_relaxed);
  TraceDetail(code, "[%s] Received audio packet from disconnected client ... discarding.", session->LabelText().c_str());
  return false;
}

void CAudioReceiveBufferingThread::AnswerPathTest(CClientSession& session, const IpAddressRecord& from) {
  const Dotted f = DottedOf(from);
  const std::uint32_t code = TraceCode(kTraceAudioReceiveBuffering, static_cast<std::uint32_t>(session.ClientIndex()));
  const std::string label = session.LabelText();
  TraceInfo(code, "[%s]: Received Audio Test message (IP Address: %u.%u.%u.%u:%u )", label.c_str(), f.a, f.b, f.c, f.d,
            f.port);
  session.StartAudioThreads(HostAddressOf(from), static_cast<std::uint16_t>(f.port), &m_socket);
  // The answer is the client's port as we see it, so it can tell a NAT's mapping.
  const std::uint8_t answer[2] = {static_cast<std::uint8_t>(f.port & 0xFF), static_cast<std::uint8_t>(f.port >> 8)};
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
                                       CClientSessionTable& sessions) {
  std::size_t count = interfaceAddresses.size();
  if (count > static_cast<std::size_t>(kMaxNetworkCards)) {
    TraceError(kCode, "[-]: ***ERROR*** Number of Network Interfaces exceeds supported maximum");
    count = kMaxNetworkCards;
  }
  for (std::size_t i = 0; i < count; ++i) {
    Threads().push_back(std::make_unique<CAudioReceiveBufferingThread>(interfaceAddresses[i], port, sessions));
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
