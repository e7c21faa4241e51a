/*
 * Keeps membership as bit sets: one per fixed group and three per client, each with a bit for
 * every client index. The constructor gives the four vectors their full size and no method here
 * resizes them, so a pointer from FixedGroup or Listen leads straight into the stored set and a
 * change made through it takes effect at once.
 */
#include "common/records/CMembershipSets.h"

namespace orun {
namespace {

std::vector<CBitSet> MakeSets(int count) {
  std::vector<CBitSet> sets;
  sets.reserve(count);
  for (int i = 0; i < count; ++i) sets.emplace_back(static_cast<std::uint16_t>(kMaxClients));
  return sets;
}

}  // namespace

CMembershipSets::CMembershipSets()
    : m_fixedGroups(MakeSets(kMaxFixedGroups)),
      m_forced(MakeSets(kMaxClients)),
      m_blocked(MakeSets(kMaxClients)),
      m_nearby(MakeSets(kMaxClients)) {}

std::vector<CBitSet>& CMembershipSets::SetsOf(ListenSet which) {
  return which == ListenSet::Forced ? m_forced : which == ListenSet::Blocked ? m_blocked : m_nearby;
}

const std::vector<CBitSet>& CMembershipSets::SetsOf(ListenSet which) const {
  return const_cast<CMembershipSets*>(this)->SetsOf(which);
}

CBitSet* CMembershipSets::FixedGroup(int group) {
  return (group >= 0 && group < kMaxFixedGroups) ? &m_fixedGroups[group] : nullptr;
}

const CBitSet* CMembershipSets::FixedGroup(int group) const {
  return const_cast<CMembershipSets*>(this)->FixedGroup(group);
}

CBitSet* CMembershipSets::Listen(ListenSet which, int client) {
  return IsClientIndex(client) ? &SetsOf(which)[client] : nullptr;
}

const CBitSet* CMembershipSets::Listen(ListenSet which, int client) const {
  return const_cast<CMembershipSets*>(this)->Listen(which, client);
}

void CMembershipSets::ClearClient(int client) {
  if (!IsClientIndex(client)) return;
  const auto bit = static_cast<std::uint16_t>(client);
  for (CBitSet& group : m_fixedGroups) group.ClearBit(bit);
  for (ListenSet which : {ListenSet::Forced, ListenSet::Blocked, ListenSet::Nearby}) {
    std::vector<CBitSet>& sets = SetsOf(which);
    // For client 7 this empties m_forced[7] as a whole, and the loop below then clears bit 7 in
    // m_forced[0], m_forced[1] and so on.
    sets[client].SetAll(false);
    for (CBitSet& set : sets) set.ClearBit(bit);
  }
}

}  // namespace orun
