#pragma once
// What the UDP audio path dropped, and why, counted for the whole process.
// A bad datagram costs an increment here, never a trace: a flood of junk
// must not turn into a flood of log lines. CAudioActivityReport writes the
// totals in one line per interval while they change.
//
// Threads: any audio thread increments (relaxed: these are statistics);
// any thread reads. Each stage's counters start a cache line of their own:
// the intake, the receive drains and the send workers run on different
// cores, and an increment on a line another core wrote last waits for it.
// The hot ones are added once per burst or batch, not per datagram.
#include <atomic>
#include <cstdint>

namespace orun {

struct AudioPathCounters {
  // Receive-buffering threads.
  alignas(64) std::atomic<std::uint64_t> datagramsIn{0};
  std::atomic<std::uint64_t> badLength{0};      // 3-7 bytes or longer than any audio datagram
  std::atomic<std::uint64_t> unknownClient{0};  // index above 999 or no session
  std::atomic<std::uint64_t> notConnected{0};   // the client is not logged in
  std::atomic<std::uint64_t> otherSender{0};    // not from the client's learnt address
  std::atomic<std::uint64_t> queueFull{0};      // the client's receive queue refused it
  std::atomic<std::uint64_t> poolEmpty{0};      // receptions delayed: every buffer was in use
  // Receive processing.
  alignas(64) std::atomic<std::uint64_t> crcErrors{0};
  std::atomic<std::uint64_t> beforeFirstPacket{0};  // a stream's datagrams before an id of 4 or less began it
  // Send workers.
  alignas(64) std::atomic<std::uint64_t> datagramsOut{0};
  std::atomic<std::uint64_t> sendWouldBlock{0};  // dropped: the socket had no room
  std::atomic<std::uint64_t> sendFailed{0};
  std::atomic<std::uint64_t> sendBacklogFrames{0};  // dropped, oldest first: a pass found them too late to send
  std::atomic<std::uint64_t> encodedFrames{0};  // frames a listener's own encoder coded
  std::atomic<std::uint64_t> sharedFrames{0};   // frames a listener took from its mix group's encoder instead

  static void Add(std::atomic<std::uint64_t>& counter, std::uint64_t n = 1) {
    counter.fetch_add(n, std::memory_order_relaxed);
  }
};

// The process's counters.
AudioPathCounters& AudioPathStatistics();

}  // namespace orun
