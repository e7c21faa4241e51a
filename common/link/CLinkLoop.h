#pragma once
// An event loop that serves many links (CLink) on one thread: Crossbar's
// accepted links and its outgoing failover link. Each link stays on the loop
// that adopted it from its first pass to its last, so its handler's
// single-threaded contract holds: every call for one link on one thread, in
// order. A few loops (ServeOnLinkLoop) serve every link of the process, in
// place of a thread per link.
//
// The loop waits in one epoll set on every link's socket (input, and room
// while a frame waits to go), its handler's wake descriptor and its own (a
// push onto the active queue, a close request, WakeLink), and on the
// earliest of the links' next passes (keep-alive, receive time-out,
// identify deadline, idle pace, the handler's timed work), kept in a heap.
// A link runs a pass when one of its descriptors is ready or its time is
// due, as it would on a thread of its own, except that the links of one
// round send their answers together at the round's end; a link that ends is taken
// out of the set before it closes, and its slot is reused only after the
// batch of events that may still name it. While some links send to a loop
// (8 to 15 times within its last 5 to 10 ms), a round is followed by a nap of a
// few milliseconds (ended early by a link's time, a new link or a stop),
// so links that become ready one after another share a wake-up: on a
// virtual machine a wake-up costs more than serving a status report. A
// lightly loaded loop never naps (its wake-ups are few, and a link's input
// is served as it arrives), nor does a busy one.
//
// Threads: Adopt and Wake from any thread; everything else on the loop's own
// thread. The loops are made at the first ServeOnLinkLoop and live to the
// process's end.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/base/CDeadlineHeap.h"
#include "common/base/CThread.h"
#include "common/link/CLink.h"
#include "platform/CEpollSet.h"
#include "platform/CWakeFd.h"

namespace orun {

// How long a loop that serves few links naps after a round, from the
// round's start, before it looks at its links again: what becomes ready
// meanwhile is served in the next round, with one wake-up.
inline constexpr std::uint64_t kLinkLoopGatherNs = 5'000'000;

class CLinkLoop final : public CThread {
 public:
  explicit CLinkLoop(int number, std::uint64_t gatherNs = kLinkLoopGatherNs);
  ~CLinkLoop() override;

  // Any thread: the loop opens the link and serves it until it ends.
  void Adopt(std::unique_ptr<CLink> link);
  // Links adopted and not yet closed.
  int LinkCount() const { return m_linkCount.load(std::memory_order_acquire); }
  // Any thread: a round of the loop soon (the force-shutdown flag is read in every round).
  void Wake() { m_wake.Signal(); }

 protected:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

 private:
  enum Source : std::uint64_t { kSocket = 0, kLinkWake = 1, kHandlerWake = 2 };
  struct Slot {
    CLink* link = nullptr;
    int handlerFd = -1;     // the handler's wake descriptor in the set, -1 none
    bool output = false;    // the socket is watched for room
    bool receive = false;   // the socket reported input since the last pass
    bool woken = false;     // a wake descriptor reported since the last pass
    bool ready = false;     // listed in m_ready
  };

  static std::uint64_t Tag(std::uint32_t slot, Source source) { return (std::uint64_t{slot} << 2) | source; }
  void TakeAdopted();
  void Open(std::unique_ptr<CLink> link);
  void MarkReady(std::uint32_t slot);
  // A ready link's pass, in two halves: every ready link gathers, then every
  // one that is still open finishes (sends) and is scheduled again.
  void Gather(std::uint32_t slot);
  void Finish(std::uint32_t slot);
  void WatchHandlerWake(std::uint32_t slot);
  void Drop(std::uint32_t slot);
  void DropAll();
  int WaitMs() const;
  // Adds a round's arrivals (links whose peers sent something) to the count
  // of the current gather time; returns those of it and the one before.
  std::size_t CountArrivals(std::uint64_t roundNs, std::size_t arrivals);
  // A loop with so many arrivals naps after a round: neither few nor many.
  static bool Gathers(std::size_t arrivals);
  // Sleeps until untilNs (the real clock), or less when a link's time, an
  // adoption or a stop comes first.
  void Nap(std::uint64_t untilNs);

  const std::uint64_t m_gatherNs;
  std::uint64_t m_windowNs = 0;  // start of the current gather time (the real clock)
  std::size_t m_windowArrivals = 0;    // arrivals in rounds since m_windowNs
  std::size_t m_previousArrivals = 0;  // and in the gather time before it, when adjacent
  CEpollSet m_epoll;
  CWakeFd m_wake;
  std::mutex m_adoptMutex;
  std::vector<std::unique_ptr<CLink>> m_adopted;  // under m_adoptMutex
  std::vector<std::unique_ptr<CLink>> m_taking;   // loop thread: the adopted being opened
  std::atomic<int> m_linkCount{0};
  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_freeSlots;
  std::vector<std::uint32_t> m_releasedSlots;  // free again after the current batch
  std::vector<std::uint32_t> m_ready;
  CDeadlineHeap m_deadlines;
};

// Hands link to the least busy of the process's link loops (made and started
// at the first call: one per usable core, 1 to 4). False when no loop runs;
// the link is then deleted unopened.
bool ServeOnLinkLoop(std::unique_ptr<CLink> link);
// Every link loop runs a round soon (CLink::ShutdownLinks).
void WakeLinkLoops();

}  // namespace orun
