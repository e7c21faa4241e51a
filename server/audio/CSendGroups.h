#pragma once
// Which listeners the last mix cycle gave one shared mix (the mixer's
// groups: the same sources and shifts, no prompt), for the send workers:
//
//   First(c)  the first listener served with c's mix in that cycle (c
//             itself when it was the first), -1: c's mix was its own
//   Next(c)   the next listener given the same mix after c, -1: none
//
// so the worker that takes a group's first listener walks the chain and
// serves the whole group (one encoding where the codecs allow), and the
// workers taking the other listeners' chunks leave them to it: no worker
// waits on another's encoding.
//
// Threads: the mixer thread alone writes, during its cycle (a value is
// stored only when it changes, so a steady plan dirties no line); the send
// workers read at any time, relaxed. A pass that runs during a cycle may
// see a chain half rewritten: chains only ascend and walks are bounded, a
// listener missed is served by the next pass, and whether a member really
// shares is decided by its frames, not by these hints.
#include <array>
#include <atomic>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CSendGroups {
 public:
  CSendGroups();

  // Mixer, once per cycle, before the mix pass.
  void BeginCycle() { m_groupsCount = 0; }
  // Mixer: client's mix is its own this cycle.
  void Alone(int client);
  // Mixer: client got group's mix this cycle (group: the plan's group
  // index, any stable number below kMaxClients); listeners come ascending.
  void Shared(int client, int group, bool firstOfGroup);
  // Mixer, after the mix pass: ends every chain served this cycle.
  void EndCycle();

  int First(int client) const { return m_first[static_cast<std::size_t>(client)].load(std::memory_order_relaxed); }
  int Next(int client) const { return m_next[static_cast<std::size_t>(client)].load(std::memory_order_relaxed); }

 private:
  static void Store(std::atomic<std::int16_t>& value, int to) {
    if (value.load(std::memory_order_relaxed) != to) value.store(static_cast<std::int16_t>(to), std::memory_order_relaxed);
  }

  std::array<std::atomic<std::int16_t>, kMaxClients> m_first;
  std::array<std::atomic<std::int16_t>, kMaxClients> m_next;
  // Mixer's own: per group served this cycle, its first and last listener.
  std::array<std::int16_t, kMaxClients> m_groupFirst{};
  std::array<std::int16_t, kMaxClients> m_groupLast{};
  std::array<std::int16_t, kMaxClients> m_groups{};  // the groups served this cycle
  int m_groupsCount = 0;
};

}  // namespace orun
