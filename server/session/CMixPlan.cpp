/*
 * Flattens the sessions' mix sets, gains and shifts into arrays that can be walked without
 * touching the sessions again. Build reads the input shifts first, then appends each listener's
 * sources as one contiguous run, looks for an earlier listener with the same run through a hash
 * table, and at the end inverts all runs into listener lists per source. A plan refers to its run
 * by offset, not by pointer, so it stays valid when the vector grows during the build.
 */
#include "server/session/CMixPlan.h"

#include <cstring>

#include "common/base/CBitSet.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {


int BoundShift(int shift) { return std::clamp(shift, -CMixPlan::kMaxShift, CMixPlan::kMaxShift); }

std::uint64_t Mix64(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace

CMixPlan::CMixPlan()
    : m_groupSlots(std::make_unique<std::int16_t[]>(kGroupSlots)), m_groupKeys(std::make_unique<std::uint64_t[]>(kGroupSlots)) {
  m_sources.reserve(static_cast<std::size_t>(kMaxClients) * 16);
  m_listenersOfSources.reserve(static_cast<std::size_t>(kMaxClients) * 16);
}

void CMixPlan::Build(const CClientSessionTable& sessions, Sets sets) {
  m_sources.clear();
  // The slots still name listeners of the previous build. The keys need no clearing, because a key
  // is read only where its slot is occupied.
  std::fill_n(m_groupSlots.get(), kGroupSlots, std::int16_t{-1});
  // One load per talker gives all listeners the same value, even if the shift changes during the
  // build. Two different readings would keep otherwise equal mixes out of one group.
  for (int client = 0; client < kMaxClients; ++client) {
    CClientSession* talker = sessions.Find(client);
    m_inputShifts[static_cast<std::size_t>(client)] = talker ? talker->InputShift().load(std::memory_order_relaxed) : 0;
  }
  for (int client = 0; client < kMaxClients; ++client) {
    ListenerPlan& plan = m_listeners[static_cast<std::size_t>(client)];
    plan = ListenerPlan{};
    plan.first = static_cast<std::uint32_t>(m_sources.size());
    CClientSession* listener = sessions.Find(client);
    // A client without a session keeps the empty plan: count 0, group -1 and an offset that is
    // valid for a run of no sources.
    if (!listener) continue;
    plan.outputShift = static_cast<std::int8_t>(BoundShift(listener->OutputShift().load(std::memory_order_relaxed)));
    std::uint64_t bound = 0;
    // Both sets are written only by data processing (the mixer's copy under
    // the mixer's mutex), which builds or holds that mutex: their bytes are
    // read plainly, eight at a time.
    const bool handedOver = sets == Sets::Handover && listener->IsActive() &&
                            listener->MixSetChanged().load(std::memory_order_acquire) != 0;
    const CBitSet& set = handedOver ? listener->MixSet() : listener->MixerMixSet();
    const std::size_t bytes = std::min<std::size_t>(set.GetByteCount(), (kMaxClients + 7) / 8);
    for (std::size_t first = 0; first < bytes; first += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, set.Data() + first, std::min<std::size_t>(8, bytes - first));  // bit n is bit n % 64 of word n / 64
      // Clearing the lowest set bit each time yields the sources in ascending order, which SameMix
      // relies on. Bit 2 of the word at byte 8 is source 8 * 8 + 2 = 66.
      for (; word; word &= word - 1) {
        const int source = static_cast<int>(first * 8) + __builtin_ctzll(word);
        if (!IsClientIndex(source)) break;
        int shift = m_inputShifts[static_cast<std::size_t>(source)];
        const std::int8_t gain = listener->MixerGain(source);
        if (gain > kNoSelectorGain) shift += gain;
        // The sum is formed as int and bounded before it is narrowed to 8 bits, so a large gain on
        // top of a large input shift cannot wrap round.
        shift = BoundShift(shift);
        m_sources.push_back(MixSource{static_cast<std::uint16_t>(source), static_cast<std::int8_t>(shift)});
        bound += ShiftedMagnitude(shift);
      }
    }
    plan.count = static_cast<std::uint16_t>(m_sources.size() - plan.first);
    // The bound adds up the worst case of every source. One source at shift 15 adds 2^30 and stays
    // narrow; two reach 2^31, one more than kNarrowLimit, and need the wide sum.
    plan.wide = bound > kNarrowLimit;
    // Listeners without sources stay out of the table and keep group -1.
    if (plan.count > 0) Group(client);
  }
  IndexListenersOfSources();
  m_built = true;
}

void CMixPlan::IndexListenersOfSources() {
  // A counting sort of the (listener, source) pairs by source; listeners
  // are walked in ascending order, so each source's list is ascending too.
  std::fill(m_listenerFirst.begin(), m_listenerFirst.end(), 0u);
  // Counts go one place up so that the running sum turns them into start offsets. Counts of 2, 0
  // and 3 for sources 0 to 2 make the array begin 0, 2, 2, 5: source 2 owns entries 2 to 4, and
  // source 1 has an empty range.
  for (const MixSource& s : m_sources) ++m_listenerFirst[s.source + 1u];
  for (std::size_t i = 1; i < m_listenerFirst.size(); ++i) m_listenerFirst[i] += m_listenerFirst[i - 1];
  m_listenersOfSources.resize(m_sources.size());
  // Filling moves a cursor per source, so it works on a copy; ListenersOf needs the start offsets
  // unchanged.
  std::array<std::uint32_t, kMaxClients> next{};
  std::copy_n(m_listenerFirst.begin(), kMaxClients, next.begin());
  for (int client = 0; client < kMaxClients; ++client) {
    const ListenerPlan& plan = m_listeners[static_cast<std::size_t>(client)];
    const MixSource* sources = SourcesOf(plan);
    for (std::uint16_t i = 0; i < plan.count; ++i)
      m_listenersOfSources[next[sources[i].source]++] = static_cast<std::uint16_t>(client);
  }
}

std::uint64_t CMixPlan::KeyOf(const ListenerPlan& listener) const {
  // Adding 128 makes a negative output shift positive before it is widened: -16 becomes 112.
  std::uint64_t key = Mix64(0, static_cast<std::uint64_t>(listener.outputShift + 128));
  const MixSource* sources = SourcesOf(listener);
  for (std::uint16_t i = 0; i < listener.count; ++i)
    key = Mix64(key, std::uint64_t{sources[i].source} << 8 | static_cast<std::uint8_t>(sources[i].shift));
  return key;
}

// Different mixes can share a key, so this comparison has the last word. Comparing place by place
// is enough because both runs are in ascending source order.
bool CMixPlan::SameMix(const ListenerPlan& a, const ListenerPlan& b) const {
  if (a.outputShift != b.outputShift || a.count != b.count) return false;
  const MixSource* x = SourcesOf(a);
  const MixSource* y = SourcesOf(b);
  for (std::uint16_t i = 0; i < a.count; ++i)
    if (x[i].source != y[i].source || x[i].shift != y[i].shift) return false;
  return true;
}

void CMixPlan::Group(int client) {
  ListenerPlan& plan = m_listeners[static_cast<std::size_t>(client)];
  const std::uint64_t key = KeyOf(plan);
  // Linear probing, with the mask wrapping the index round. A listener takes at most one slot and
  // there are more slots than listeners, so the search reaches a match or a free slot.
  for (std::size_t slot = key & (kGroupSlots - 1);; slot = (slot + 1) & (kGroupSlots - 1)) {
    const std::int16_t first = m_groupSlots[slot];
    if (first < 0) {
      m_groupSlots[slot] = static_cast<std::int16_t>(client);
      m_groupKeys[slot] = key;
      plan.group = static_cast<std::int16_t>(client);
      return;
    }
    ListenerPlan& leader = m_listeners[static_cast<std::size_t>(first)];
    if (m_groupKeys[slot] == key && SameMix(plan, leader)) {
      // Build goes through the clients in ascending order, so the listener found in the slot is
      // the lowest index of its group.
      plan.group = first;
      plan.shared = leader.shared = true;
      return;
    }
  }
}

}  // namespace orun
