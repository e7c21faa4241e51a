#pragma once
// The process's Delec channels: the channel table the trunking thread builds
// from the panel clients 0..383, the handler table (indexed like it, so a
// panel client's handler sits at its own index), the per-link first-channel
// slots and established counts, the running-thread count and the common
// stop flag.
//
// Threads: the handler table is guarded by m_mutex: a handler clears its
// entry under it before its thread ends, and every caller that reaches a
// handler (the client sessions' key presses, wake-ups) does so under it.
// The lock is taken after the configuration store's lock, never before it.
// The channel table is written by the trunking thread while no handler
// runs. Slots, counts and flags are atomics.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CDelecConnectionHandler;
class CWakeSignal;

inline constexpr int kDelecLinks = kMaxDelecSystems;
inline constexpr int kDelecChannelsPerLink = kDelecChannels;
inline constexpr int kDelecChannelEntries = 384;
inline constexpr int kDelecSystemConnectionBase = 64;  // system connection bit of link 0

struct DelecChannelEntry {
  std::int16_t trunkDevice = -1;
  std::int16_t panelClient = -1;
};

class CDelecChannelTable {
 public:
  CDelecChannelTable();
  static CDelecChannelTable& Process();

  // Trunking thread, while no handler runs.
  std::array<DelecChannelEntry, kDelecChannelEntries>& Entries() { return m_entries; }
  void ResetFirstChannel(int link) { m_firstChannel[link].store(-1, std::memory_order_release); }
  std::atomic<bool>& StopAll() { return m_stopAll; }
  // The supervisor woken when a link's established count changes; nullptr: none.
  void SetSupervisorWake(CWakeSignal* wake);

  // Handler table.
  void SetHandler(int index, CDelecConnectionHandler* handler);
  void ClearHandler(int index, const CDelecConnectionHandler* handler);
  // Runs action(handler) under the lock on the handler of the panel client; false when it has none.
  template <typename Action>
  bool WithHandler(int panelClient, Action action) {
    if (panelClient < 0 || panelClient >= kDelecChannelEntries) return false;
    std::lock_guard lock(m_mutex);
    CDelecConnectionHandler* handler = m_handlers[static_cast<std::size_t>(panelClient)];
    if (!handler) return false;
    action(*handler);
    return true;
  }
  // Wakes every handler (a stop), those whose trunk device is client, or those of a link.
  void WakeAll();
  void WakeTrunkDevice(int client);
  void WakeLink(int link);

  // The link's first channel: true when channel holds the slot (taking it
  // when free). Release frees it when channel holds it.
  bool HoldFirstChannel(int link, int channel);
  void ReleaseFirstChannel(int link, int channel);
  int FirstChannel(int link) const { return m_firstChannel[static_cast<std::size_t>(link)].load(std::memory_order_acquire); }
  // A channel connection of the link began or ended; true when it was the
  // link's first or last.
  bool ChannelUp(int link);
  bool ChannelDown(int link);
  int Established(int link) const { return m_established[link].load(std::memory_order_acquire); }
  int EstablishedTotal() const { return m_establishedTotal.load(std::memory_order_acquire); }

  void ThreadIn() { m_running.fetch_add(1, std::memory_order_acq_rel); }
  void ThreadOut() { m_running.fetch_sub(1, std::memory_order_acq_rel); }
  int RunningThreads() const { return m_running.load(std::memory_order_acquire); }

  // The online set's change hook (installed on the session tables).
  static void OnOnlineChanged(int client, bool online);

 private:
  void NotifySupervisor();

  std::array<DelecChannelEntry, kDelecChannelEntries> m_entries{};
  std::mutex m_mutex;
  std::array<CDelecConnectionHandler*, kDelecChannelEntries> m_handlers{};  // guarded by m_mutex
  CWakeSignal* m_supervisorWake = nullptr;                                    // guarded by m_mutex
  std::array<std::atomic<int>, kDelecLinks> m_firstChannel{};
  std::array<std::atomic<int>, kDelecLinks> m_established{};
  std::atomic<int> m_establishedTotal{0};
  std::atomic<int> m_running{0};
  std::atomic<bool> m_stopAll{false};
};

}  // namespace orun
