/*
 * Runs a range of stations on one thread around an epoll loop. A 1 ms timer drives the stations'
 * clocks, and at its ticks the loop also reads the running stations' control links, kept in a
 * second epoll set, and every 5 ms their datagrams. Logins go out a few at a time, the next one
 * starting when another settles. The harness passes the stretch in through two atomics; the loop
 * measures it, drains for a second and ends. Open must succeed before Start, and results are read
 * after Join.
 */
#include "tools/load/CLoadShard.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Clock.h"
#include "tools/load/LoadConfiguration.h"

namespace orun {
namespace {

constexpr std::uint64_t kKindBits = 2;
constexpr std::uint64_t kTcp = 0;
constexpr std::uint64_t kUdp = 1;
constexpr std::uint64_t kBlockTimer = 2;
constexpr std::uint64_t kSecondTimer = 3;
constexpr std::uint64_t kDrainNs = 1000000000ull;  // the last markers sent may still be heard
constexpr int kEventsPerWait = 256;
// Each station keeps its own clock; the loop looks at them this often.
constexpr std::uint64_t kTickNs = 1000000;
// Mixed datagrams are read this often (they are dated by the kernel).
constexpr std::uint64_t kReadEveryNs = 5000000;

// The low two bits hold the kind, the rest the station's index: the UDP key of index 5 is 5 << 2 |
// 1 = 21. The timers use their kind alone, so their index is 0.
std::uint64_t Key(std::size_t index, std::uint64_t kind) { return static_cast<std::uint64_t>(index) << kKindBits | kind; }

timespec Duration(std::uint64_t ns) {
  return timespec{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
}

// First expiry one period from now.
int PeriodicTimer(std::uint64_t periodNs) {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return -1;
  itimerspec spec{};
  spec.it_interval = Duration(periodNs);
  spec.it_value = Duration(periodNs);
  timerfd_settime(fd, 0, &spec, nullptr);
  return fd;
}

// The read clears the timer's readiness; left unread, epoll would report it again at once. Gives 0
// when nothing has expired.
std::uint64_t Expirations(int fd) {
  std::uint64_t count = 0;
  return read(fd, &count, sizeof count) == sizeof count ? count : 0;
}

}  // namespace

CLoadShard::CLoadShard(StationRange range, int connecting, const LoadRunOptions& options,
                       std::function<void()> settled)
    : m_range(range),
      m_connecting(connecting),
      m_options(options),
      m_settled(std::move(settled)),
      m_interest(static_cast<std::size_t>(range.end - range.first)),
      m_quiet(static_cast<std::size_t>(range.end - range.first)),
      m_measure(range.first, range.end - range.first) {
  for (int i = range.first; i < range.end; ++i) m_stations.push_back(std::make_unique<CLoadStation>(i, options));
}

CLoadShard::~CLoadShard() {
  // The thread uses the stations and the descriptors, so it has to end before either goes.
  Join();
  m_stations.clear();
  for (const int fd : {m_epoll, m_answers, m_blockTimer, m_secondTimer})
    if (fd >= 0) close(fd);
}

// A failure part way returns false and leaves what was opened to the destructor.
bool CLoadShard::Open() {
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  m_answers = epoll_create1(EPOLL_CLOEXEC);
  m_blockTimer = PeriodicTimer(kTickNs);
  m_secondTimer = PeriodicTimer(1000000000);
  return m_epoll >= 0 && m_answers >= 0 && m_blockTimer >= 0 && m_secondTimer >= 0 &&
         Watch(m_blockTimer, kBlockTimer, EPOLLIN, EPOLL_CTL_ADD) &&
         Watch(m_secondTimer, kSecondTimer, EPOLLIN, EPOLL_CTL_ADD);
}

void CLoadShard::Start() { m_thread = std::thread([this] { Loop(); }); }

void CLoadShard::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void CLoadShard::SetStretch(std::uint64_t fromNs, std::uint64_t untilNs) {
  m_stretchUntilNs.store(untilNs, std::memory_order_relaxed);  // published by the release store below
  // Stored last, since a start other than 0 tells the loop that the end is there too.
  m_stretchFromNs.store(fromNs, std::memory_order_release);
}

int CLoadShard::RunningCount() const {
  int running = 0;
  for (const auto& station : m_stations) running += station->State() == LoadStationState::Running ? 1 : 0;
  return running;
}

void CLoadShard::ListDropped(std::FILE* out) const {
  for (const auto& station : m_stations)
    if (station->State() == LoadStationState::Dropped)
      std::fprintf(out, "dropped: %s at %s: %s\n", LoadStationName(station->Index()).c_str(), station->DroppedAt(),
                   station->Failure());
}

bool CLoadShard::Watch(int fd, std::uint64_t key, std::uint32_t events, int op, int set) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = key;
  // A negative set means the main one, which the loop sleeps on.
  return epoll_ctl(set < 0 ? m_epoll : set, op, fd, &event) == 0;
}

void CLoadShard::ReadAnswers() {
  epoll_event events[kEventsPerWait];
  for (;;) {
    // A timeout of 0 only collects what is ready. A full batch may have left more behind, so it
    // asks again; a shorter one, or a failure's -1, ends the reading.
    const int n = epoll_wait(m_answers, events, kEventsPerWait, 0);
    for (int i = 0; i < n; ++i) {
      m_measure.SetNow(MonotonicNs());
      Handle(events[i].data.u64, EPOLLIN);
    }
    if (n < kEventsPerWait) return;
  }
}

void CLoadShard::ReadDatagrams() {
  for (std::size_t i = 0; i < m_stations.size(); ++i) {
    if (m_stations[i]->UdpFd() < 0) continue;
    m_measure.SetNow(MonotonicNs());
    Handle(Key(i, kUdp), EPOLLIN);
  }
}

void CLoadShard::UpdateInterest(std::size_t index) {
  CLoadStation& station = *m_stations[index];
  if (station.TcpFd() < 0) return;
  // A running station's input moves to the set read at the ticks (a hang-up
  // still wakes the loop: epoll always reports it).
  const bool running = station.State() == LoadStationState::Running;
  // m_quiet records whether the add succeeded: if it failed, the link keeps waking the main set
  // and the add is tried again next time.
  if (running && !m_quiet[index]) m_quiet[index] = Watch(station.TcpFd(), Key(index, kTcp), EPOLLIN, EPOLL_CTL_ADD, m_answers);
  const std::uint32_t interest =
      (running && m_quiet[index] ? 0u : static_cast<std::uint32_t>(EPOLLIN)) | (station.WantsTcpOutput() ? EPOLLOUT : 0u);
  // This runs for every station at each tick, so an unchanged interest must not cost a system
  // call.
  if (interest == m_interest[index]) return;
  m_interest[index] = interest;
  (void)Watch(station.TcpFd(), Key(index, kTcp), interest, EPOLL_CTL_MOD);
}

void CLoadShard::ConnectMore() {
  if (m_nextToConnect >= m_stations.size()) return;
  // Counted afresh on each call. With a limit of 4 and 3 settling, one more is started.
  int settling = 0;
  for (const auto& station : m_stations) settling += station->IsSettling() ? 1 : 0;
  in_addr address{};
  inet_pton(AF_INET, m_options.host.c_str(), &address);
  while (settling < m_connecting && m_nextToConnect < m_stations.size()) {
    const std::size_t index = m_nextToConnect++;
    CLoadStation& station = *m_stations[index];
    if (!station.Connect(ntohl(address.s_addr), m_options.port)) {
      // A station that fails at once takes no place among those settling, so the loop goes on to
      // the next.
      m_measure.Dropped();
      continue;
    }
    // Output is watched from the start, as a TCP connect in progress ends with the socket turning
    // writable.
    m_interest[index] = EPOLLIN | EPOLLOUT;
    (void)Watch(station.TcpFd(), Key(index, kTcp), m_interest[index], EPOLL_CTL_ADD);
    ++settling;
  }
}

bool CLoadShard::AllSettled() const {
  // Stations not yet tried count as unsettled, even if none is logging in at the moment.
  if (m_nextToConnect < m_stations.size()) return false;
  for (const auto& station : m_stations)
    if (station->IsSettling()) return false;
  return true;
}

void CLoadShard::Handle(std::uint64_t key, std::uint32_t events) {
  const std::uint64_t kind = key & ((1u << kKindBits) - 1);
  const auto index = static_cast<std::size_t>(key >> kKindBits);
  // The caller must have set the measure's time just before; a whole tick works with this one
  // reading.
  const std::uint64_t now = m_measure.Now();
  if (kind == kBlockTimer) {
    (void)Expirations(m_blockTimer);
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
      m_stations[i]->OnTick(now, m_measure);
      UpdateInterest(i);
    }
    ReadAnswers();
    if (now >= m_nextReadNs) {
      // Counted from now and not from the time it was due, so a late loop does not follow up with
      // several reads in a row.
      m_nextReadNs = now + kReadEveryNs;
      ReadDatagrams();
    }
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
  // An error or hang-up is passed on as both readable and writable, so the station meets it
  // whichever of the two it was waiting for.
  const bool hangUp = (events & (EPOLLERR | EPOLLHUP)) != 0;
  if (!station.OnTcpEvent((events & EPOLLIN) != 0 || hangUp, (events & EPOLLOUT) != 0 || hangUp, m_measure)) {
    ConnectMore();
    return;
  }
  UpdateInterest(index);
  // A station that is no longer settling has freed its place for the next login.
  if (!station.IsSettling()) ConnectMore();
}

void CLoadShard::Loop() {
  m_measure.SetNow(MonotonicNs());
  ConnectMore();
  bool settled = false;
  bool begun = false;
  std::uint64_t endNs = 0;
  epoll_event events[kEventsPerWait];
  std::uint64_t lastWakeNs = MonotonicNs();
  for (;;) {
    // The 1 ms timer wakes the loop in every mode, so the stretch is seen in time.
    const int n = epoll_wait(m_epoll, events, kEventsPerWait, -1);
    const std::uint64_t wakeNs = MonotonicNs();
    m_measure.HarnessStall(wakeNs - lastWakeNs);
    lastWakeNs = wakeNs;
    // An interrupted wait is no failure: n is then -1, the event loop below does nothing, and the
    // pass goes on as usual.
    if (n < 0 && errno != EINTR) {
      m_failed = true;
      // Reported as settled all the same, so the harness does not sit out its whole limit for this
      // shard; it finds m_failed after the join.
      if (!settled) m_settled();
      return;
    }
    // Each event is dated when it is handled: a marker heard at the end of
    // a long batch must not look early.
    for (int i = 0; i < n; ++i) {
      m_measure.SetNow(MonotonicNs());
      Handle(events[i].data.u64, events[i].events);
    }
    // A test's harness that fills its cores: the loop spins its share of
    // the tick before it looks for events again.
    if (m_options.busyPercent > 0) {
      // Counted from the wake-up, so time spent on events is part of the share: at 50 percent the
      // spin ends 0.5 ms after waking.
      const std::uint64_t spinUntil = wakeNs + kTickNs * static_cast<std::uint64_t>(m_options.busyPercent) / 100;
      while (MonotonicNs() < spinUntil) {
      }
    }
    m_measure.SetNow(MonotonicNs());
    if (!settled && AllSettled()) {
      // Told once only, because the harness counts one call for each shard.
      settled = true;
      m_settled();
    }
    // Does not depend on settled, as the harness hands over the stretch after its time limit too.
    // Measuring is switched on ahead of the start; what counts is decided by each marker's send
    // time, so earlier ones stay out.
    if (!begun) {
      const std::uint64_t from = m_stretchFromNs.load(std::memory_order_acquire);  // pairs with SetStretch
      if (from == 0) continue;
      const std::uint64_t until = m_stretchUntilNs.load(std::memory_order_relaxed);
      m_measure.Begin(from);
      m_measure.EndSending(until);
      endNs = until + kDrainNs;
      begun = true;
    }
    // Reached only once the stretch is known, so the initial endNs of 0 cannot end the loop early.
    if (m_measure.Now() >= endNs) break;
  }
  m_measure.Finish();
}

}  // namespace orun
