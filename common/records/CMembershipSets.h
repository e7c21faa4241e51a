#pragma once
// Member sets of the configuration: the clients of each fixed group and each
// client's forced-, blocked- and nearby-listen sets (1000-bit sets of client
// indexes).
//
// Threads: guarded by the configuration store's lock (contract at the top of
// CConfigurationData.h): changed under its edit lock, read under its read lock.
#include <vector>

#include "common/base/CBitSet.h"
#include "common/records/ConfigurationLimits.h"

namespace orun {

enum class ListenSet { Forced, Blocked, Nearby };

class CMembershipSets {
 public:
  CMembershipSets();

  // The group's set; nullptr for a group number outside 0..99.
  CBitSet* FixedGroup(int group);
  const CBitSet* FixedGroup(int group) const;
  // The client's set; nullptr for a client outside 0..999.
  CBitSet* Listen(ListenSet which, int client);
  const CBitSet* Listen(ListenSet which, int client) const;

  // Removes every trace of a client: its own listen sets, its bit in every
  // other client's sets and in every fixed group.
  void ClearClient(int client);

 private:
  std::vector<CBitSet>& SetsOf(ListenSet which);
  const std::vector<CBitSet>& SetsOf(ListenSet which) const;

  std::vector<CBitSet> m_fixedGroups;
  std::vector<CBitSet> m_forced;
  std::vector<CBitSet> m_blocked;
  std::vector<CBitSet> m_nearby;
};

}  // namespace orun
