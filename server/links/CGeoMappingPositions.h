#pragma once
// Where each client stands for the geo-mapping link: one record per client
// index with its presence and position and a changed flag for each, fed by
// the client sessions (present, absent, reported position) and taken by the
// geo-mapping thread, which sends what changed. The feeding operations do
// nothing while the link is idle (state 0).
//
// Threads: the client sessions' threads feed, the geo-mapping thread takes;
// one small mutex guards every record (their doubles included) and the
// update-pending flag. Nothing is done under it but copying. The link state
// is an atomic the thread writes. A feed that leaves work signals Wake(),
// on which the thread waits between its passes.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/CWakeSignal.h"

namespace orun {

struct tagGeoMappingPosition {
  std::uint32_t present = 0;  // 1 while the client is on line and reported to the map
  std::uint32_t address = 0;  // the client's IPv4 address, host order
  std::uint8_t presenceChanged = 0;
  double longitude = 0.0;     // degrees
  double latitude = 0.0;      // degrees
  std::int16_t altitude = 0;  // as the client reports them
  std::int16_t heading = 0;
  std::int16_t speed = 0;
  std::uint8_t positionChanged = 0;
};

class CGeoMappingPositions {
 public:
  static constexpr int kClients = 1000;
  enum LinkState : int { kIdle = 0, kConnecting = 1, kConnected = 2 };

  // Clears every record but its address, and the update-pending flag.
  void Reset();
  // Feeding operations (any thread); indexes outside 0..999 are ignored.
  void SetClientPresent(int client, std::uint32_t addressHost);
  void SetClientAbsent(int client);
  // Nothing unless the client is present, the position is not 0/0 and
  // differs from the stored one.
  void SetClientPosition(double latitude, double longitude, int client, std::int16_t altitude, std::int16_t heading,
                         std::int16_t speed);

  // The geo-mapping thread's side.
  void SetLinkState(int state) { m_linkState.store(state, std::memory_order_release); }
  int GetLinkState() const { return m_linkState.load(std::memory_order_acquire); }
  bool IsPresent(int client) const;
  // True once after a record changed; clears the flag.
  bool TakeUpdatePending();
  // The record as it is now; its presence-changed flag is cleared.
  tagGeoMappingPosition TakePresenceChange(int client);
  // True once after the position changed, with the record as it is now.
  bool TakePositionChange(int client, tagGeoMappingPosition& record);
  // A configured position replaces the record's and is marked to be sent:
  // always, or only when either number differs.
  void ApplyConfiguredPosition(int client, double latitude, double longitude, bool onlyWhenDifferent);
  // A change that could not be sent is marked again for the next walk.
  void RestoreChange(int client, bool presence, bool position);
  CWakeSignal& Wake() { return m_wake; }

 private:
  static bool IsClient(int client) { return client >= 0 && client < kClients; }
  void MarkPending();  // under m_mutex

  mutable std::mutex m_mutex;
  std::array<tagGeoMappingPosition, kClients> m_records{};  // guarded by m_mutex
  bool m_updatePending = false;                             // guarded by m_mutex
  std::atomic<int> m_linkState{kIdle};
  CWakeSignal m_wake;
};

// The process's table: the sessions' presence services and the server's
// geo-mapping thread share it.
CGeoMappingPositions& ProcessGeoMappingPositions();

}  // namespace orun
