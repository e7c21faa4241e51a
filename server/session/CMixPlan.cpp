#include "server/session/CMixPlan.h"

#include <cstring>

#include "server/session/BitSetWalk.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

constexpr std::int8_t kNoSelectorGain = -4;

int BoundShift(int shift) { return std::clamp(shift, -CMixPlan::kMaxShift, CMixPlan::kMaxShift); }

std::uint64_t Mix64(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace

CMixPlan::CMixPlan()
    : m_groupSlots(std::make_unique<std::int16_t[]>(kGroupSlots)), m_groupKeys(std::make_unique<std::uint64_t[]>(kGroupSlots)) {
  m_sources.reserve(static_cast<std::size_t>(kMaxClients) * 16);
}

void CMixPlan::Build(const CClientSessionTable& sessions) {
  m_sources.clear();
  std::fill_n(m_groupSlots.get(), kGroupSlots, std::int16_t{-1});
  for (int client = 0; client < kMaxClients; ++client) {
    ListenerPlan& plan = m_listeners[static_cast<std::size_t>(client)];
    plan = ListenerPlan{};
    plan.first = static_cast<std::uint32_t>(m_sources.size());
    CClientSession* listener = sessions.Find(client);
    if (!listener) continue;
    plan.outputShift = static_cast<std::int8_t>(BoundShift(listener->OutputShift().load(std::memory_order_relaxed)));
    std::uint64_t bound = 0;
    ForEachSetBit(listener->MixerMixSet(), [&](int source) {
      if (!IsClientIndex(source)) return;
      CClientSession* talker = sessions.Find(source);
      int shift = talker ? talker->InputShift().load(std::memory_order_relaxed) : 0;
      const std::int8_t gain = listener->MixerGain(source);
      if (gain > kNoSelectorGain) shift += gain;
      shift = BoundShift(shift);
      m_sources.push_back(MixSource{static_cast<std::uint16_t>(source), static_cast<std::int8_t>(shift)});
      bound += ShiftedMagnitude(shift);
    });
    plan.count = static_cast<std::uint16_t>(m_sources.size() - plan.first);
    plan.wide = bound > kNarrowLimit;
    if (plan.count > 0) Group(client);
  }
  m_built = true;
}

std::uint64_t CMixPlan::KeyOf(const ListenerPlan& listener) const {
  std::uint64_t key = Mix64(0, static_cast<std::uint64_t>(listener.outputShift + 128));
  const MixSource* sources = SourcesOf(listener);
  for (std::uint16_t i = 0; i < listener.count; ++i)
    key = Mix64(key, std::uint64_t{sources[i].source} << 8 | static_cast<std::uint8_t>(sources[i].shift));
  return key;
}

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
      plan.group = first;
      plan.shared = leader.shared = true;
      return;
    }
  }
}

}  // namespace orun
