#pragma once
// The mixer's plan of who hears whom, made once at each hand-over of mix
// sets rather than walked out of the bit sets and gains every 5 ms:
//
//   listener L:  sources      (f, shift) for every f of L's mixer mix set, where
//                             shift = f's input shift + L's gain for f (gain -4: none)
//                output shift L's, like every shift bounded to -16..16
//                group        the first listener with the very same sources, shifts
//                             and output shift: one sum serves them all
//                wide         whether full-scale sources could overflow a 32-bit sum
//   source f:    listeners    every listener whose sources hold f (ascending), so
//                             a cycle visits only the listeners of those who talk
//
// Gains and shifts are bit shifts: n > 0 multiplies by 2^n, n < 0 divides by
// 2^-n (arithmetic shift). Beyond 16 either way a shift only saturates or
// silences a 16-bit sample, so bounding it keeps every shift defined.
//
// Threads: the table keeps two plans. The hand-over builds the spare one on
// the data-processing thread without any lock (it is the only writer of
// everything a plan is made of), then swaps the two under the mixer's
// control mutex; the mixer reads the current one under that mutex (and
// builds it itself on its first cycle if nobody has). The sources array
// keeps its capacity: a rebuild allocates only when the plan outgrows
// every earlier one.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CClientSessionTable;

struct MixSource {
  std::uint16_t source;
  std::int8_t shift;
};

struct ListenerPlan {
  std::uint32_t first = 0;   // into the sources
  std::uint16_t count = 0;
  std::int16_t group = -1;   // the group's first listener
  std::int8_t outputShift = 0;
  bool shared = false;       // another listener is in the same group
  bool wide = false;         // 64-bit sums needed
};

class CMixPlan {
 public:
  static constexpr int kMaxShift = 16;
  // The largest sum magnitude a 32-bit sum takes.
  static constexpr std::uint64_t kNarrowLimit = 0x7FFFFFFF;

  CMixPlan();
  CMixPlan(const CMixPlan&) = delete;
  CMixPlan& operator=(const CMixPlan&) = delete;

  enum class Sets {
    Mixers,   // every session's mixer mix set
    Handover  // what the hand-over is about to make of them: the session's own
              // mix set where it is active and its mix-set-changed flag is up
  };
  // From every session's mix set (as sets says), mixer gains and the shifts.
  void Build(const CClientSessionTable& sessions, Sets sets = Sets::Mixers);
  bool IsBuilt() const { return m_built; }
  // The sessions went: the next user builds afresh.
  void Forget() { m_built = false; }

  const ListenerPlan& Listener(int client) const { return m_listeners[static_cast<std::size_t>(client)]; }
  const MixSource* SourcesOf(const ListenerPlan& listener) const { return m_sources.data() + listener.first; }
  // The listeners whose sources hold source, ascending; count: how many.
  const std::uint16_t* ListenersOf(int source, std::uint32_t& count) const {
    const auto s = static_cast<std::size_t>(source);
    count = m_listenerFirst[s + 1] - m_listenerFirst[s];
    return m_listenersOfSources.data() + m_listenerFirst[s];
  }

  // The largest magnitude one 16-bit sample takes once shifted.
  static std::uint64_t ShiftedMagnitude(int shift) {
    return shift >= 0 ? std::uint64_t{32768} << shift : std::max<std::uint64_t>(1, 32768u >> -shift);
  }

 private:
  void Group(int client);
  void IndexListenersOfSources();
  bool SameMix(const ListenerPlan& a, const ListenerPlan& b) const;
  std::uint64_t KeyOf(const ListenerPlan& listener) const;

  static constexpr std::size_t kGroupSlots = 2048;  // power of two, at least twice the listeners

  std::array<ListenerPlan, kMaxClients> m_listeners{};
  std::vector<MixSource> m_sources;
  std::array<std::int8_t, kMaxClients> m_inputShifts{};  // of every talker, read once per build
  std::array<std::uint32_t, kMaxClients + 1> m_listenerFirst{};  // into m_listenersOfSources, per source
  std::vector<std::uint16_t> m_listenersOfSources;
  std::unique_ptr<std::int16_t[]> m_groupSlots;  // open addressing: first listener of a group, -1 free
  std::unique_ptr<std::uint64_t[]> m_groupKeys;
  bool m_built = false;
};

}  // namespace orun
