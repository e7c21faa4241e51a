#pragma once
// Editing of the forced-, blocked- and nearby-listen sets: single members
// and, for forced and blocked listens, the whole list of every client's set
// as a listen pair list. A change sets the client's listen-set flag (its
// mix is resolved again) and marks item 15 (client) and the set's summary
// (17 forced, 16 blocked, 18 nearby).
//
// Threads: as the configuration object: runs on the thread that delivered
// the request, without a lock. Data processing tests the bits meanwhile.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/config/CConfigurationData.h"

namespace orun {

class CListenSetEditor {
 public:
  explicit CListenSetEditor(CConfigurationData& config) : m_config(config) {}

  // Sets or clears member in the client's set; no save request. False for
  // a client or member outside 0..999.
  bool SetForcedListen(int client, int member, bool on);
  bool SetBlockedListen(int client, int member, bool on);
  bool SetNearbyListen(int client, int member, bool on);

  // Replaces the sets of clients 0 up to the highest local client number by
  // a received listen pair list and asks for a save. A malformed list is
  // refused whole (false, nothing changed). A client whose set is emptied
  // is flagged and marked like one that gains a member.
  bool SetForcedListenList(const void* bytes, std::size_t size);
  bool SetBlockedListenList(const void* bytes, std::size_t size);
  // Every set bit as a listen pair list: clients ascending, members
  // ascending, at most 200 pairs (later ones are dropped).
  std::vector<std::uint8_t> GetForcedListenList() const;
  std::vector<std::uint8_t> GetBlockedListenList() const;

 private:
  bool SetMember(ListenSet which, int client, int member, bool on);
  bool SetList(ListenSet which, const void* bytes, std::size_t size);
  std::vector<std::uint8_t> GetList(ListenSet which) const;
  void ReportClient(ListenSet which, int client);

  CConfigurationData& m_config;
};

}  // namespace orun
