#include "common/link/CLinkLoop.h"

#include <climits>
#include <string>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/CpuTimes.h"
#include "platform/ThreadFavour.h"

namespace orun {

namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
constexpr std::uint64_t kLoopWakeTag = ~std::uint64_t{0};
constexpr int kEventsPerWait = 256;
constexpr int kMaxLinkLoops = 4;
// A loop whose links sent it something fewer times than this within its
// last gather time or two (under about a thousand a second at 5 ms) is
// lightly loaded: its wake-ups are few, and it does not nap, so a panel's
// report is answered at once. From kBusyLinks on a loop is busy: its
// wake-ups pay for themselves, and it does not nap either. Between, it
// gathers.
constexpr std::size_t kGatheringLinks = 8;
constexpr std::size_t kBusyLinks = 16;

struct LinkLoops {
  std::mutex mutex;
  std::vector<CLinkLoop*> loops;
};

// Never destroyed: a loop may still be closing links while the program's
// statics go.
LinkLoops& Loops() {
  static auto* loops = new LinkLoops;
  return *loops;
}

}  // namespace

CLinkLoop::CLinkLoop(int number, std::uint64_t gatherNs)
    : CThread(("Link Loop " + std::to_string(number)).c_str()), m_gatherNs(gatherNs) {
  m_ready.reserve(kEventsPerWait);
}

CLinkLoop::~CLinkLoop() = default;

void CLinkLoop::Adopt(std::unique_ptr<CLink> link) {
  m_linkCount.fetch_add(1, std::memory_order_acq_rel);
  {
    const std::lock_guard lock(m_adoptMutex);
    m_adopted.push_back(std::move(link));
  }
  m_wake.Signal();
}

void CLinkLoop::Thread() {
  // Peers close a link after 3,500 ms without a frame: the host's other
  // programs busy on the loop's cores must not keep it off them that long.
  if (!FavourCurrentThread())
    TraceInfo(kTrace, "%s keeps its nice value: a better one is not permitted", Description().c_str());
  if (!m_epoll.IsValid() || !m_epoll.Add(m_wake.Handle(), kLoopWakeTag))
    TraceError(kTrace, "***ERROR*** %s cannot wait on its links", Description().c_str());
  EpollReady events[kEventsPerWait];
  while (!IsStopRequested()) {
    TakeAdopted();
    if (CLink::IsForcedShutdown()) DropAll();
    const int count = m_epoll.Wait(events, kEventsPerWait, WaitMs());
    const std::uint64_t roundNs = MonotonicNs();
    std::size_t arrivals = 0;  // links whose peers sent something
    for (int i = 0; i < count; ++i) {
      if (events[i].tag == kLoopWakeTag) {
        m_wake.Clear();
        continue;
      }
      const auto slot = static_cast<std::uint32_t>(events[i].tag >> 2);
      Slot& entry = m_slots[slot];
      if (entry.link == nullptr) continue;  // ended earlier in this batch
      if ((events[i].tag & 3) == kSocket) {
        if (events[i].input && !entry.receive) ++arrivals;
        entry.receive = entry.receive || events[i].input;
      } else {
        entry.woken = true;
      }
      MarkReady(slot);
    }
    const std::uint64_t now = MonotonicMs();
    while (!m_deadlines.IsEmpty() && m_deadlines.EarliestDue() <= now) {
      const std::uint32_t slot = m_deadlines.Earliest();
      m_deadlines.Remove(slot);
      MarkReady(slot);
    }
    // Every ready link takes in and answers first; the answers go out
    // together after: a peer woken by the first finds the others waiting,
    // instead of being woken again for each.
    for (const std::uint32_t slot : m_ready) Gather(slot);
    for (const std::uint32_t slot : m_ready) Finish(slot);
    const std::size_t served = m_ready.size();
    m_ready.clear();
    m_freeSlots.insert(m_freeSlots.end(), m_releasedSlots.begin(), m_releasedSlots.end());
    m_releasedSlots.clear();
    if (served > 0 && Gathers(CountArrivals(roundNs, arrivals))) Nap(roundNs + m_gatherNs);
  }
  TakeAdopted();
  DropAll();
}

int CLinkLoop::WaitMs() const {
  if (!m_ready.empty()) return 0;
  if (m_deadlines.IsEmpty()) return -1;
  const std::uint64_t now = MonotonicMs();
  const std::uint64_t due = m_deadlines.EarliestDue();
  if (due <= now) return 0;
  return due - now > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(due - now);
}

std::size_t CLinkLoop::CountArrivals(std::uint64_t roundNs, std::size_t arrivals) {
  if (roundNs - m_windowNs >= m_gatherNs) {
    m_previousArrivals = roundNs - m_windowNs < 2 * m_gatherNs ? m_windowArrivals : 0;
    m_windowNs = roundNs;
    m_windowArrivals = 0;
  }
  m_windowArrivals += arrivals;
  return m_previousArrivals + m_windowArrivals;
}

bool CLinkLoop::Gathers(std::size_t arrivals) { return arrivals >= kGatheringLinks && arrivals < kBusyLinks; }

void CLinkLoop::Nap(std::uint64_t untilNs) {
  if (IsStopRequested() || CLink::IsForcedShutdown()) return;
  const std::uint64_t nowNs = MonotonicNs();
  if (nowNs >= untilNs) return;
  // A timer due sooner ends the nap: keep-alives and time-outs keep their
  // times. So does the loop's own wake (a link handed over, a stop): it is
  // left signalled, for the next wait to see.
  const int dueMs = WaitMs();
  if (dueMs == 0) return;
  const std::uint64_t dueNs = dueMs < 0 ? untilNs : nowNs + static_cast<std::uint64_t>(dueMs) * 1000000ull;
  const std::uint64_t endNs = dueNs < untilNs ? dueNs : untilNs;
  (void)m_wake.WaitUs(static_cast<std::uint32_t>((endNs - nowNs + 999) / 1000));
}

void CLinkLoop::TakeAdopted() {
  {
    const std::lock_guard lock(m_adoptMutex);
    if (m_adopted.empty()) return;
    m_taking.swap(m_adopted);
  }
  for (std::unique_ptr<CLink>& link : m_taking) Open(std::move(link));
  m_taking.clear();
}

void CLinkLoop::Open(std::unique_ptr<CLink> link) {
  std::uint32_t slot;
  if (!m_freeSlots.empty()) {
    slot = m_freeSlots.back();
    m_freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(m_slots.size());
    m_slots.emplace_back();
  }
  Slot& entry = m_slots[slot];
  entry = Slot{};
  entry.link = link.release();
  if (!entry.link->Open() || !m_epoll.Add(entry.link->SocketHandle(), Tag(slot, kSocket)) ||
      !m_epoll.Add(entry.link->LinkWake().Handle(), Tag(slot, kLinkWake))) {
    Drop(slot);
    return;
  }
  entry.receive = true;  // the first pass reads whatever came with the connection
  MarkReady(slot);
}

void CLinkLoop::MarkReady(std::uint32_t slot) {
  Slot& entry = m_slots[slot];
  if (entry.ready) return;
  entry.ready = true;
  m_ready.push_back(slot);
}

void CLinkLoop::Gather(std::uint32_t slot) {
  Slot& entry = m_slots[slot];
  entry.ready = false;
  if (entry.link == nullptr) return;
  CLink& link = *entry.link;
  const bool receive = entry.receive;
  entry.receive = false;
  if (entry.woken) {
    entry.woken = false;
    link.ConsumeWakes();
  }
  if (CLink::IsForcedShutdown() || !link.GatherPass(receive)) Drop(slot);
}

void CLinkLoop::Finish(std::uint32_t slot) {
  Slot& entry = m_slots[slot];
  if (entry.link == nullptr) return;  // ended in its gathering half
  CLink& link = *entry.link;
  if (!link.FinishPass()) {
    Drop(slot);
    return;
  }
  WatchHandlerWake(slot);
  const int waitMs = link.PrepareWait();
  const bool output = link.HasPendingOutput();
  if (output != entry.output && m_epoll.Modify(link.SocketHandle(), Tag(slot, kSocket), output))
    entry.output = output;
  m_deadlines.Set(slot, MonotonicMs() + static_cast<std::uint64_t>(waitMs));
}

void CLinkLoop::WatchHandlerWake(std::uint32_t slot) {
  Slot& entry = m_slots[slot];
  const CWakeFd* wake = entry.link->HandlerWake();
  const int fd = wake != nullptr && wake->IsValid() ? wake->Handle() : -1;
  if (fd == entry.handlerFd) return;
  if (entry.handlerFd >= 0) m_epoll.Remove(entry.handlerFd);
  entry.handlerFd = fd >= 0 && m_epoll.Add(fd, Tag(slot, kHandlerWake)) ? fd : -1;
}

void CLinkLoop::Drop(std::uint32_t slot) {
  Slot& entry = m_slots[slot];
  CLink* link = entry.link;
  // Out of the set before the descriptors close (the handler's goes with an owned handler).
  m_epoll.Remove(link->SocketHandle());
  m_epoll.Remove(link->LinkWake().Handle());
  if (entry.handlerFd >= 0) m_epoll.Remove(entry.handlerFd);
  m_deadlines.Remove(slot);
  link->Close();
  delete link;
  entry = Slot{};
  m_releasedSlots.push_back(slot);
  m_linkCount.fetch_sub(1, std::memory_order_acq_rel);
}

void CLinkLoop::DropAll() {
  for (std::uint32_t slot = 0; slot < m_slots.size(); ++slot)
    if (m_slots[slot].link != nullptr) Drop(slot);
  m_ready.clear();
}

bool ServeOnLinkLoop(std::unique_ptr<CLink> link) {
  LinkLoops& all = Loops();
  CLinkLoop* chosen = nullptr;
  {
    const std::lock_guard lock(all.mutex);
    if (all.loops.empty()) {
      const int cores = UsableCores();
      const int count = cores < 1 ? 1 : cores > kMaxLinkLoops ? kMaxLinkLoops : cores;
      for (int i = 0; i < count; ++i) {
        auto* loop = new CLinkLoop(i + 1);
        if (loop->Start())
          all.loops.push_back(loop);
        else
          delete loop;
      }
    }
    for (CLinkLoop* loop : all.loops)
      if (chosen == nullptr || loop->LinkCount() < chosen->LinkCount()) chosen = loop;
    if (chosen != nullptr) chosen->Adopt(std::move(link));
  }
  return chosen != nullptr;
}

void WakeLinkLoops() {
  LinkLoops& all = Loops();
  const std::lock_guard lock(all.mutex);
  for (CLinkLoop* loop : all.loops) loop->Wake();
}

}  // namespace orun
