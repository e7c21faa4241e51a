#include "tools/load/CLoadHarness.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Clock.h"
#include "tools/load/ProcStat.h"

namespace orun {
namespace {

constexpr std::uint64_t kKindBits = 2;
constexpr std::uint64_t kTcp = 0;
constexpr std::uint64_t kUdp = 1;
constexpr std::uint64_t kBlockTimer = 2;
constexpr std::uint64_t kSecondTimer = 3;
constexpr std::uint64_t kDrainNs = 1000000000ull;  // the last markers sent may still be heard
constexpr std::uint64_t kSettleLimitNs = 120ull * 1000000000ull;  // logins that take longer are reported as they stand

std::uint64_t Key(std::size_t index, std::uint64_t kind) { return static_cast<std::uint64_t>(index) << kKindBits | kind; }

int PeriodicTimer(std::uint64_t periodNs) {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return -1;
  itimerspec spec{};
  spec.it_interval.tv_sec = static_cast<time_t>(periodNs / 1000000000ull);
  spec.it_interval.tv_nsec = static_cast<long>(periodNs % 1000000000ull);
  spec.it_value = spec.it_interval;
  timerfd_settime(fd, 0, &spec, nullptr);
  return fd;
}

std::uint64_t Expirations(int fd) {
  std::uint64_t count = 0;
  return read(fd, &count, sizeof count) == sizeof count ? count : 0;
}

}  // namespace

CLoadHarness::CLoadHarness(const LoadRunOptions& options)
    : m_options(options), m_wantsOutput(static_cast<std::size_t>(options.stations)), m_measure(options.stations) {
  for (int i = 0; i < options.stations; ++i) m_stations.push_back(std::make_unique<CLoadStation>(i, options));
}

CLoadHarness::~CLoadHarness() {
  m_stations.clear();
  for (const int fd : {m_epoll, m_blockTimer, m_secondTimer})
    if (fd >= 0) close(fd);
}

bool CLoadHarness::Watch(int fd, std::uint64_t key, std::uint32_t events, int op) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = key;
  return epoll_ctl(m_epoll, op, fd, &event) == 0;
}

void CLoadHarness::UpdateInterest(std::size_t index) {
  CLoadStation& station = *m_stations[index];
  if (station.TcpFd() < 0) return;
  const bool wants = station.WantsTcpOutput();
  if (wants == m_wantsOutput[index]) return;
  m_wantsOutput[index] = wants;
  (void)Watch(station.TcpFd(), Key(index, kTcp), EPOLLIN | (wants ? EPOLLOUT : 0u), EPOLL_CTL_MOD);
}

void CLoadHarness::ConnectMore() {
  if (m_nextToConnect >= m_stations.size()) return;
  int settling = 0;
  for (const auto& station : m_stations) settling += station->IsSettling() ? 1 : 0;
  in_addr address{};
  inet_pton(AF_INET, m_options.host.c_str(), &address);
  while (settling < m_options.connecting && m_nextToConnect < m_stations.size()) {
    const std::size_t index = m_nextToConnect++;
    CLoadStation& station = *m_stations[index];
    if (!station.Connect(ntohl(address.s_addr), m_options.port)) {
      m_measure.Dropped();
      continue;
    }
    m_wantsOutput[index] = true;
    (void)Watch(station.TcpFd(), Key(index, kTcp), EPOLLIN | EPOLLOUT, EPOLL_CTL_ADD);
    ++settling;
  }
}

bool CLoadHarness::Settled() const {
  if (m_nextToConnect < m_stations.size()) return false;
  for (const auto& station : m_stations)
    if (station->IsSettling()) return false;
  return true;
}

void CLoadHarness::Handle(std::uint64_t key, std::uint32_t events) {
  const std::uint64_t kind = key & ((1u << kKindBits) - 1);
  const auto index = static_cast<std::size_t>(key >> kKindBits);
  const std::uint64_t now = m_measure.Now();
  if (kind == kBlockTimer) {
    for (std::uint64_t n = Expirations(m_blockTimer); n > 0; --n, ++m_tick)
      for (auto& station : m_stations) station->OnBlock(m_tick, now, m_measure);
    return;
  }
  if (kind == kSecondTimer) {
    (void)Expirations(m_secondTimer);
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
      m_stations[i]->OnSecond(now, m_measure);
      UpdateInterest(i);
    }
    return;
  }
  if (index >= m_stations.size()) return;
  CLoadStation& station = *m_stations[index];
  if (kind == kUdp) {
    station.OnUdpReadable(m_measure);
    UpdateInterest(index);
    return;
  }
  const int udpBefore = station.UdpFd();
  const bool hangUp = (events & (EPOLLERR | EPOLLHUP)) != 0;
  if (!station.OnTcpEvent((events & EPOLLIN) != 0 || hangUp, (events & EPOLLOUT) != 0 || hangUp, m_measure)) {
    ConnectMore();
    return;
  }
  if (station.UdpFd() >= 0 && udpBefore < 0) (void)Watch(station.UdpFd(), Key(index, kUdp), EPOLLIN, EPOLL_CTL_ADD);
  UpdateInterest(index);
  if (!station.IsSettling()) ConnectMore();
}

bool CLoadHarness::Run(LoadReport& report, std::FILE* err) {
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  m_blockTimer = PeriodicTimer(5000000);
  m_secondTimer = PeriodicTimer(1000000000);
  if (m_epoll < 0 || m_blockTimer < 0 || m_secondTimer < 0 || !Watch(m_blockTimer, kBlockTimer, EPOLLIN, EPOLL_CTL_ADD) ||
      !Watch(m_secondTimer, kSecondTimer, EPOLLIN, EPOLL_CTL_ADD)) {
    std::fprintf(err, "error: cannot set up the event loop\n");
    return false;
  }
  m_measure.SetNow(MonotonicNs());
  ConnectMore();
  const std::uint64_t started = MonotonicNs();
  std::uint64_t measureFrom = 0;
  std::uint64_t measureUntil = 0;
  double cpuFrom = 0;
  bool haveCpu = false;
  epoll_event events[256];
  std::uint64_t drainUntil = 0;
  double cpuTo = 0;
  for (;;) {
    const int n = epoll_wait(m_epoll, events, 256, 100);
    if (n < 0 && errno != EINTR) {
      std::fprintf(err, "error: the event loop failed\n");
      return false;
    }
    m_measure.SetNow(MonotonicNs());
    for (int i = 0; i < n; ++i) Handle(events[i].data.u64, events[i].events);
    const std::uint64_t now = m_measure.Now();
    if (measureFrom == 0 && (Settled() || now - started > kSettleLimitNs)) {
      measureFrom = now;
      measureUntil = now + static_cast<std::uint64_t>(m_options.seconds) * 1000000000ull;
      m_measure.Begin(now);
      haveCpu = m_options.crossbarPid != 0 && ReadProcessCpuSeconds(m_options.crossbarPid, cpuFrom);
    }
    if (measureFrom != 0 && drainUntil == 0 && now >= measureUntil) {
      measureUntil = now;
      m_measure.EndSending(now);
      haveCpu = haveCpu && ReadProcessCpuSeconds(m_options.crossbarPid, cpuTo);
      drainUntil = now + kDrainNs;
    }
    if (drainUntil != 0 && now >= drainUntil) break;
  }
  m_measure.Finish();
  report = LoadReport{};
  report.stations = m_options.stations;
  report.seconds = static_cast<double>(measureUntil - measureFrom) / 1e9;
  if (haveCpu) report.crossbarCores = (cpuTo - cpuFrom) / report.seconds;
  for (const auto& station : m_stations) report.running += station->State() == LoadStationState::Running ? 1 : 0;
  report.proven = m_measure.ProvenCount();
  report.dropped = m_measure.DroppedCount();
  report.markers = m_measure.Latency().Count();
  report.latencyMedianMs = m_measure.Latency().PercentileMs(0.5);
  report.latencyP99Ms = m_measure.Latency().PercentileMs(0.99);
  report.lost = m_measure.LostCount();
  report.expected = m_measure.ExpectedCount();
  report.garbled = m_measure.GarbledCount();
  report.statusAnswers = m_measure.Status().Count();
  report.statusMedianMs = m_measure.Status().PercentileMs(0.5);
  report.statusP99Ms = m_measure.Status().PercentileMs(0.99);
  for (const auto& station : m_stations)
    if (station->State() == LoadStationState::Dropped) std::fprintf(err, "dropped: %s\n", station->Failure());
  return true;
}

void PrintLoadReport(const LoadReport& report, const LoadRunOptions& options, std::FILE* out) {
  std::fprintf(out, "stations: %d, %d running, %d links dropped (%s mode, %.1f s measured)\n", report.stations,
               report.running, report.dropped, LoadModeName(options.mode), report.seconds);
  if (report.crossbarCores >= 0) {
    std::fprintf(out, "crossbar cpu: %.3f cores, %.2f milli-cores per station\n", report.crossbarCores,
                 report.running > 0 ? 1000.0 * report.crossbarCores / report.running : 0.0);
  } else {
    std::fprintf(out, "crossbar cpu: not measured (no --crossbar-pid)\n");
  }
  if (options.mode == LoadMode::Audio) {
    const auto expected = static_cast<double>(report.expected);
    std::fprintf(out, "paths proven: %d\n", report.proven);
    std::fprintf(out, "latency (datagram in to mixed datagram out): median %.1f ms, p99 %.1f ms over %llu markers\n",
                 report.latencyMedianMs, report.latencyP99Ms, static_cast<unsigned long long>(report.markers));
    std::fprintf(out, "losses: %llu of %llu markers (%.3f %%), %llu garbled\n",
                 static_cast<unsigned long long>(report.lost), static_cast<unsigned long long>(report.expected),
                 expected > 0 ? 100.0 * static_cast<double>(report.lost) / expected : 0.0,
                 static_cast<unsigned long long>(report.garbled));
  } else if (options.mode == LoadMode::Idle) {
    std::fprintf(out, "paths proven: %d\n", report.proven);
  } else {
    std::fprintf(out, "status answers: %llu, median %.1f ms, p99 %.1f ms\n",
                 static_cast<unsigned long long>(report.statusAnswers), report.statusMedianMs, report.statusP99Ms);
  }
  std::fflush(out);
}

}  // namespace orun
