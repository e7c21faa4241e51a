// The reliable-UDP link on loopback: messages per second to a peer that
// acknowledges at once, and the CPU that 32 idle links cost the task.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "common/rudp/RudpLink.h"
#include "common/rudp/RudpTask.h"
#include "platform/Clock.h"

namespace {

using namespace orun;

// Both fields are kept in network byte order, so callers pass the port in host order, as
// CPromptAcker::port and Task_Port() are used here.
netaddr Loopback(std::uint16_t port) {
  netaddr a;
  a.ip_addr = htonl(INADDR_LOOPBACK);
  a.port = htons(port);
  return a;
}

// Answers START with START/ACK and every DATA with an immediate ACK: the
// prompt far end the throughput figure is measured against.
class CPromptAcker {
 public:
  // Binding with port 0 lets the kernel pick a free port, which getsockname then reads back. The
  // thread starts last because Run uses m_fd, and port must be set before a link is aimed at it.
  CPromptAcker() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  // The join comes before the close so that Run never polls or reads a closed descriptor. It can
  // wait for the poll in progress, up to 20 ms.
  ~CPromptAcker() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
  }
  std::uint16_t port = 0;

 private:
  // The sequence number sits high byte first in bytes 3 and 4, so 0x01 0x02 reads as 258. The
  // reply carries this end's fixed number there and the last number accepted from the peer in
  // bytes 5 and 6.
  void Run() {
    std::uint8_t m[2048];
    std::uint16_t mine = 100, theirs = 0;
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t n = ::recvfrom(m_fd, m, sizeof m, 0, reinterpret_cast<sockaddr*>(&from), &size);
      // This also catches the -1 of a failed receive, before any header byte is read.
      if (n < 8) continue;
      const std::uint16_t seq = static_cast<std::uint16_t>(m[3] << 8 | m[4]);
      std::uint8_t reply[8] = {m[1], 0, 0, static_cast<std::uint8_t>(mine >> 8), static_cast<std::uint8_t>(mine), 0, 0, 3};
      if (m[2] == FLAG_START) {
        theirs = seq;
        reply[2] = FLAG_START | FLAG_ACK;
      } else if (m[2] & (FLAG_DATA | FLAG_NOP)) {
        // Only the next number in order moves the acknowledgement on; a duplicate or a gap is
        // answered with the old one. The cast makes the number wrap: after 65535 the next expected
        // is 0, not 65536.
        if (seq == static_cast<std::uint16_t>(theirs + 1)) theirs = seq;
        reply[2] = FLAG_ACK;
      } else {
        // A bare ACK gets no answer, as there is nothing in it to acknowledge.
        continue;
      }
      reply[5] = static_cast<std::uint8_t>(theirs >> 8);
      reply[6] = static_cast<std::uint8_t>(theirs);
      ::sendto(m_fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  }
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// There is no time limit, so the condition must be one that another thread will make true.
void WaitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BM_MessagesToPromptPeer(benchmark::State& state) {
  CPromptAcker peer;
  Start_Task(0);
  RUDP<3> link;
  link.Create_Link(Loopback(peer.port), 1, 1);
  WaitUntil([&] { return link.Is_Link_Up(); });
  const char payload[100] = {};
  for (auto _ : state) {
    // The inner loop spins until the link hands out a buffer, so the measured rate includes any
    // wait for one.
    RUDP_Buffer* b = nullptr;
    while ((b = link.Get_Transmit_Buffer()) == nullptr) std::this_thread::yield();
    Put_Payload(b->m_message, b->m_length, b->Append_Payload(sizeof payload), payload, sizeof payload);
    link.Transmit(b);
  }
  state.counters["messages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  link.Destroy_Link();
  Stop_Task();
}
// The link's work also runs on other threads, so wall time is the base for the rate, not this
// thread's CPU time.
BENCHMARK(BM_MessagesToPromptPeer)->UseRealTime()->Unit(benchmark::kMicrosecond);

// RUSAGE_SELF sums user and system time over all threads of the process, so work done outside the
// calling thread is counted too.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// 32 up links (16 pairs over the task's own socket), idle: the task wakes for
// their timers only. The figure is the share of one core while idle.
void BM_IdleLinksCpu(benchmark::State& state) {
  Start_Task(0);
  // The links below dial the task's own port, so it must be known first.
  WaitUntil([] { return Task_Port() != 0; });
  std::vector<std::unique_ptr<RUDP<3>>> links;
  for (std::uint32_t pair = 0; pair < 16; ++pair) {
    links.push_back(std::make_unique<RUDP<3>>());
    links.push_back(std::make_unique<RUDP<3>>());
    // The two ends of a pair carry the same two numbers swapped: pair 0 uses 10 and 11, pair 15
    // uses 40 and 41.
    links[2 * pair]->Create_Link(Loopback(Task_Port()), 10 + 2 * pair, 11 + 2 * pair);
    links[2 * pair + 1]->Create_Link(Loopback(0), 11 + 2 * pair, 10 + 2 * pair);
  }
  WaitUntil([&] {
    for (auto& l : links)
      if (!l->Is_Link_Up()) return false;
    return true;
  });
  // ORUN_RUDP_IDLE_MS=11000 spans two keep-alive rounds; CI's short run waits less.
  const char* env = std::getenv("ORUN_RUDP_IDLE_MS");
  const std::uint64_t period_ms = env ? std::strtoull(env, nullptr, 10) : 300;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    const std::uint64_t t0 = MonotonicMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
    const double wall = static_cast<double>(MonotonicMs() - t0) / 1000.0;
    // For example, 3 ms of CPU over a 300 ms sleep gives 1 percent.
    state.counters["cpu_percent_of_core"] = 100.0 * (ProcessCpuSeconds() - cpu0) / wall;
  }
  links.clear();
  Stop_Task();
}
// One iteration already sleeps for the whole period, so repeats would only lengthen the run.
BENCHMARK(BM_IdleLinksCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
