#pragma once
// One thread per network interface owns the interface's UDP audio socket.
// It sorts what arrives by length and client index, learns each client's
// audio address from its path test and hands the client's datagrams, in
// pooled buffers, to that client's receive processing on one of the
// interface's receive workers (CAudioReceiveWorkers):
//
//   socket -> [0-1 keep-alive | 3-7 invalid | index > 999 | not connected] -> dropped
//          -> from the learnt address -> client's receive queue; at the end
//             of the burst drained here, or, when a second burst in a row
//             filled every slot (more keeps waiting), by its worker, woken
//             once
//          -> 2 bytes from the client's TCP peer, no address learnt yet
//               -> learn it, start the client's audio, answer with its port
//                  (not while its login or logout leaves it without a codec:
//                  dropped as not connected, the client tests again)
//          -> anything else -> dropped
//
// The thread sleeps in poll on the socket and a stop descriptor, and takes
// every waiting datagram with one recvmmsg when woken. What it drops is
// counted (AudioPathCounters), never traced per datagram.
//
// It runs in the mixer's real-time class where the system permits (else at
// the best nice value), and so do its workers, which inherit it: the
// socket's buffer holds some 20 ms of 1,000 talkers, and at normal priority
// the intake waited that long for a core behind link threads and builds.
//
// A client is served only from the address its control link came from:
// a path test from any other address is dropped, and after a test audio
// from any other address is dropped until the next login.
//
// Threads: the application thread constructs, starts, stops and deletes;
// the body owns the socket, the buffer pool and the receive workers (started
// before IsReady(), stopped after every client that learnt its path here
// was stopped). LocalPort() may be read by anyone once IsReady() is true.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/net/CIpSocket.h"
#include "common/base/CThread.h"
#include "common/net/DatagramReceive.h"
#include "platform/CWakeFd.h"
#include "server/audio/CAudioReceiveWorkers.h"
#include "server/channel/CBufferPool.h"

namespace orun {

class CClientSessionTable;

class CAudioReceiveBufferingThread final : public CThread {
 public:
  static constexpr std::uint32_t kPoolBuffers = 25000;
  // The socket's kernel buffer: one socket takes the audio of up to 1,000
  // clients (200,000 datagrams a second), so the 64 KB of an ordinary UDP
  // socket would hold only a few milliseconds of it and any late wake-up
  // would lose datagrams. 4 MB holds about 20 ms at full load (the system's
  // net.core.rmem_max caps what it gets).
  static constexpr int kSocketReceiveBytes = 4 * 1024 * 1024;
  static constexpr std::uint32_t kNoBufferRetryMs = 10;
  static constexpr ThreadPriority kIntakePriority = ThreadPriority::Highest;

  // addressHost: the interface's IPv4 address; port 0 lets the system choose.
  CAudioReceiveBufferingThread(std::uint32_t addressHost, std::uint16_t port, CClientSessionTable& sessions,
                               std::uint32_t poolBuffers = kPoolBuffers);
  ~CAudioReceiveBufferingThread() override;

  // The setting that chooses the port, named when the port cannot be served.
  void SetPortSetting(const char* settingKey) { m_portSetting = settingKey; }

  bool IsReady() const { return m_ready.load(std::memory_order_acquire); }
  bool HasFailed() const { return m_failed.load(std::memory_order_acquire); }
  std::uint16_t LocalPort() const { return m_localPort.load(std::memory_order_acquire); }
  std::uint64_t PacketsCounted() const { return m_packets.load(std::memory_order_relaxed); }
  std::uint64_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

 protected:
  void Thread() override;
  void OnStopRequested() override { m_stopWake.Signal(); }

 private:
  // Idle: at most this long in one poll (a stop or a datagram ends it at once).
  static constexpr int kIdleWaitMs = 60000;
  // After a burst that emptied the socket, the next datagrams are left to
  // gather this long before the next receive. Talkers' datagrams arrive
  // spread over the mixer's period, so a loop that received as soon as it
  // could took one or two a call (125,000 calls a second at 1,000 talkers,
  // a fifth of a core in system calls and wake-ups). The wait costs a
  // listener nothing while the talker's jitter buffer holds more than a
  // cycle: the mixer takes a talker's audio only at its cycles, from that
  // buffer. A stop ends it.
  static constexpr std::uint32_t kGatherUs = 200;
  // Distances of PrefetchAhead's three steps, in datagrams.
  static constexpr int kFarAhead = 10;
  static constexpr int kMidAhead = 6;
  static constexpr int kNearAhead = 3;

  // Takes free pool buffers until every receive slot has one; false when none is held.
  bool FillSpares();
  // False when the loop must end (a socket error other than the known ones).
  bool ReceiveBurst();
  // The performance report's figures of one burst (when asked for).
  void RecordPerformance(int datagrams, const ReceivedDatagram* slots);
  // Handles one received datagram in `buffer`; true when the buffer was queued
  // (it is the client's now: a new one is needed). counted: one more when
  // the datagram counts as received (not a keep-alive, a bad length).
  bool Dispatch(PoolBuffer& buffer, const ReceivedDatagram& datagram, std::uint64_t& counted);
  // Issued while dispatching the i-th of the burst's count datagrams
  // (PrefetchPath: the first step for the i-th datagram's client).
  void PrefetchAhead(int i, int count) const;
  void PrefetchPath(int i) const;
  void AnswerPathTest(class CClientSession& session, const IpAddressRecord& from);
  void CountDrop(std::atomic<std::uint64_t>& reason);
  void ReleaseClientBuffers();

  const std::uint32_t m_address;
  const std::uint16_t m_port;
  const char* m_portSetting = "IP_PORT_FOR_PRIMARY_SERVER_AUDIO";
  CClientSessionTable& m_sessions;
  const std::uint32_t m_poolBuffers;
  CIpSocket m_socket;
  CBufferPool m_pool;
  CAudioReceiveWorkers m_workers;
  PoolBuffer* m_spares[kMaxDatagramsPerReceive] = {};  // buffers the next recvmmsg fills
  int m_spareCount = 0;
  bool m_lastBurstFull = false;  // the last burst filled every slot offered
  CWakeFd m_stopWake;
  std::atomic<bool> m_ready{false};
  std::atomic<bool> m_failed{false};
  std::atomic<std::uint16_t> m_localPort{0};
  std::atomic<std::uint64_t> m_packets{0};
  std::uint64_t m_nextPoolSampleMs = 0;  // the next pool sample for the performance report
  std::atomic<std::uint64_t> m_dropped{0};
};

// The interfaces' threads of the running server (at most 10, one per card).
// port: the audio port of this server's role, chosen by portSetting.
void StartAudioReceiveBufferingThreads(const std::vector<std::uint32_t>& interfaceAddresses, std::uint16_t port,
                                       const char* portSetting, CClientSessionTable& sessions);
void StopAudioReceiveBufferingThreads();
int RunningAudioReceiveBufferingThreads();

}  // namespace orun
