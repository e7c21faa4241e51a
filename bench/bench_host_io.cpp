// What this host's kernel charges per audio datagram and per control
// message, over loopback, beside the goals that depend on it: two thirds of
// Crossbar's time under load is the kernel's UDP and TCP paths, so its
// figures hold on a host only as far as that host's cost per system call
// allows.
//
// Datagrams: PCM datagrams (two 5 ms frames at 32 kHz) sent in batches with
// sendmmsg (as the send workers do) and received with recvmmsg (as the
// intake does), both on this thread; the processor time of a datagram's
// whole way (its send, which on loopback delivers it too, and its
// receive). With 1,000 PCM stations on the same host Crossbar receives
// 100 k datagrams a second and sends 100 k, paying half the way of each:
// kernel_cores_1000_pcm is what that costs here, beside the goal of 1,000
// PCM stations in 1.5 cores.
//
// Messages: a status report (a framed 24-byte payload) over a TCP
// connection on loopback and its 16-byte answer back, both ends on this
// thread; the processor time of a message's whole way. For each report
// Crossbar pays half the way of it and of its answer, one message's:
// kernel_cores_200k_reports is what 200 k reports a second cost here,
// beside the two cores the goal's run has.
//
// A host where the kernel's part alone is beyond the goal cannot show the
// goal at all: the run says so beside the figure (it does not fail: the
// host's speed is no fault of the code). Both are warmed up
// first (the first batch pays for the sockets' first pages), and only a
// run of some iterations is judged.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/net/CDatagramSendBatch.h"
#include "common/net/CIpSocket.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/ControlFrame.h"
#include "common/net/DatagramReceive.h"
#include "common/net/MessageCatalogue.h"
#include "bench/ThreadCpuTime.h"

namespace {

constexpr std::uint32_t kLoopbackHost = INADDR_LOOPBACK;  // 127.0.0.1, host order
constexpr std::uint32_t kPcmDatagramBytes = 8 + 2 * (4 + 320);  // two 5 ms frames at 32 kHz
constexpr int kDatagramsPerBatch = 100;  // fits the receive socket's buffer whole
constexpr double kPcmDatagramsPerSecond = 100000;  // whole ways of 1,000 PCM stations' datagrams, in and out
constexpr double kPcmGoalCores = 1.5;
constexpr double kReportMessagesPerSecond = 200000;  // whole ways of 200 k reports and their answers
constexpr benchmark::IterationCount kJudgedIterations = 10;
constexpr double kReportRunCores = 2;

// What a workload asks of the kernel, and the cores it may take.
struct KernelBudget {
  const char* costCounter;   // processor time of one item's whole way, ns
  const char* coresCounter;  // what the workload's items cost a second, in cores
  const char* goalCounter;
  double itemsPerSecond;
  double goalCores;
  const char* goal;
};

// Runs way (items whole ways; false when something went missing) once to
// warm up, then once per iteration, timed by the thread's processor time;
// reports the cost beside the budget and says when a judged run is beyond it.
template <typename Way>
void TimeWays(benchmark::State& state, int items, Way&& way, const KernelBudget& budget, const char* broken) {
  bool whole = way();
  std::uint64_t done = 0;
  double cpuUs = 0;
  for (auto _ : state) {
    if (!whole) break;
    const double start = orun::bench::ThreadCpuUs();
    whole = way();
    cpuUs += orun::bench::ThreadCpuUs() - start;
    done += static_cast<std::uint64_t>(items);
  }
  if (!whole) {
    state.SkipWithError(broken);
    return;
  }
  const double nsPerItem = done ? 1000.0 * cpuUs / static_cast<double>(done) : 0;
  const double kernelCores = budget.itemsPerSecond * nsPerItem / 1e9;
  state.counters[budget.costCounter] = nsPerItem;
  state.counters[budget.coresCounter] = kernelCores;
  state.counters[budget.goalCounter] = budget.goalCores;
  state.SetItemsProcessed(static_cast<std::int64_t>(done));
  if (state.iterations() < kJudgedIterations || kernelCores < budget.goalCores) return;
  char text[160];
  std::snprintf(text, sizeof text, "the kernel alone takes %.2f cores here, beyond %s", kernelCores, budget.goal);
  state.SetLabel(text);
}

void BM_LoopbackAudioDatagrams(benchmark::State& state) {
  orun::CIpSocket sender;
  orun::CIpSocket receiver;
  if (sender.OpenUdp(kLoopbackHost, 0, 0, 0) != 0 || receiver.OpenUdp(kLoopbackHost, 0, 0, 0) != 0) {
    state.SkipWithError("no UDP sockets on loopback");
    return;
  }
  (void)receiver.SetReceiveBufferSize(4 * 1024 * 1024);
  const orun::IpAddressRecord to = orun::IpAddressRecord::FromHost(kLoopbackHost, receiver.GetLocalPort());
  orun::CDatagramSendBatch batch;
  std::vector<std::uint8_t> buffers(static_cast<std::size_t>(orun::kMaxDatagramsPerReceive) * kPcmDatagramBytes);
  std::array<orun::ReceivedDatagram, orun::kMaxDatagramsPerReceive> slots{};
  // One batch sent and received whole; false when some went missing.
  const auto batchWay = [&] {
    for (int i = 0; i < kDatagramsPerBatch; ++i) {
      std::uint8_t* slot = batch.Slot(sender.GetHandle());
      for (std::uint32_t b = 0; b < kPcmDatagramBytes; ++b) slot[b] = static_cast<std::uint8_t>(b);
      batch.Commit(kPcmDatagramBytes, to);
    }
    batch.Flush();
    const bool allSent = batch.Counts().sent == static_cast<std::uint64_t>(kDatagramsPerBatch);
    batch.ResetCounts();
    int received = 0;
    while (received < kDatagramsPerBatch) {
      for (int i = 0; i < orun::kMaxDatagramsPerReceive; ++i)
        slots[static_cast<std::size_t>(i)] = {buffers.data() + static_cast<std::size_t>(i) * kPcmDatagramBytes,
                                              kPcmDatagramBytes, 0, false, {}};
      const int n = orun::ReceiveDatagrams(receiver.GetHandle(), slots.data(), orun::kMaxDatagramsPerReceive);
      if (n <= 0) break;
      received += n;
    }
    return allSent && received == kDatagramsPerBatch;
  };
  TimeWays(state, kDatagramsPerBatch, batchWay,
           {"cpu_ns_per_datagram", "kernel_cores_1000_pcm", "goal_cores_1000_pcm", kPcmDatagramsPerSecond, kPcmGoalCores,
            "the goal of 1,000 PCM stations in 1.5 cores"},
           "datagrams lost on loopback");
}
BENCHMARK(BM_LoopbackAudioDatagrams);

// A connected pair of TCP sockets on loopback, without Nagle's delay (as Crossbar's links).
bool TcpPair(int& client, int& server) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kLoopbackHost);
  socklen_t length = sizeof address;
  client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool ok = listener >= 0 && client >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                  connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  (server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;
  if (listener >= 0) close(listener);
  const int on = 1;
  return ok && setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 &&
         setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

// The whole of bytes from fd; false when the stream ends or fails.
bool ReceiveWhole(int fd, std::uint8_t* bytes, std::size_t length) {
  for (std::size_t got = 0; got < length;) {
    const ssize_t n = recv(fd, bytes + got, length - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void BM_LoopbackControlMessages(benchmark::State& state) {
  int client = -1;
  int server = -1;
  if (!TcpPair(client, server)) {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
    state.SkipWithError("no TCP connection on loopback");
    return;
  }
  const orun::StatusReportPayload report{};
  const std::uint8_t response[16] = {};
  std::uint8_t reportFrame[orun::FrameBytes(orun::FrameForm::Framed, sizeof report)];
  std::uint8_t responseFrame[orun::FrameBytes(orun::FrameForm::Framed, sizeof response)];
  (void)orun::WriteFrame(orun::FrameForm::Framed, orun::MakeIdWord(orun::Id(orun::MessageId::CLIENT_STATUS_REPORT), 0), &report,
                         sizeof report, reportFrame, sizeof reportFrame);
  (void)orun::WriteFrame(orun::FrameForm::Framed, orun::MakeIdWord(orun::Id(orun::MessageId::CLIENT_STATUS_RESPONSE), 0),
                         response, sizeof response, responseFrame, sizeof responseFrame);
  std::uint8_t in[sizeof reportFrame];
  // A report there and its answer back; false when the connection failed.
  const auto roundTrip = [&] {
    return send(client, reportFrame, sizeof reportFrame, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof reportFrame) &&
           ReceiveWhole(server, in, sizeof reportFrame) &&
           send(server, responseFrame, sizeof responseFrame, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof responseFrame) &&
           ReceiveWhole(client, in, sizeof responseFrame);
  };
  // Each round trip is two messages' whole ways.
  TimeWays(state, 2, roundTrip,
           {"cpu_ns_per_message", "kernel_cores_200k_reports", "run_cores_200k_reports", kReportMessagesPerSecond,
            kReportRunCores, "the two cores of 200 k reports a second"},
           "the loopback connection failed");
  close(client);
  close(server);
}
BENCHMARK(BM_LoopbackControlMessages);

}  // namespace
