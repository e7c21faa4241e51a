/*
 * Keeps, for each client, links through the listeners that shared one mix. Shared appends
 * listeners in the order they come, and EndCycle terminates the chains.
 */
#include "server/audio/CSendGroups.h"

namespace orun {

CSendGroups::CSendGroups() {
  for (auto& first : m_first) first.store(-1, std::memory_order_relaxed);
  for (auto& next : m_next) next.store(-1, std::memory_order_relaxed);
}

void CSendGroups::Alone(int client) {
  Store(m_first[static_cast<std::size_t>(client)], -1);
  Store(m_next[static_cast<std::size_t>(client)], -1);
}

void CSendGroups::Shared(int client, int group, bool firstOfGroup) {
  const auto g = static_cast<std::size_t>(group);
  if (firstOfGroup) {
    m_groupFirst[g] = static_cast<std::int16_t>(client);
    m_groups[static_cast<std::size_t>(m_groupsCount++)] = static_cast<std::int16_t>(group);
  } else {
    // Only the previous last member is relinked here; the new one may still hold an older cycle's
    // successor until EndCycle writes -1 over it.
    Store(m_next[static_cast<std::size_t>(m_groupLast[g])], client);
  }
  m_groupLast[g] = static_cast<std::int16_t>(client);
  Store(m_first[static_cast<std::size_t>(client)], m_groupFirst[g]);
}

void CSendGroups::EndCycle() {
  for (int i = 0; i < m_groupsCount; ++i)
    Store(m_next[static_cast<std::size_t>(m_groupLast[static_cast<std::size_t>(m_groups[static_cast<std::size_t>(i)])])], -1);
  m_groupsCount = 0;
}

}  // namespace orun
