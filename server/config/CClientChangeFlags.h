#pragma once
// Per-client change flags: set by whoever changes a client's records, read
// and cleared by that client's connection handler, which then resends the
// record or acts on it.
//
// Setting a flag wakes the client's link (the wake its handler registered
// while logged in), so a handler need not look at its flags on a timer.
//
// Threads: any thread sets a flag (release, after writing the data); the
// client's connection thread tests and clears it (acquire), so it sees the
// data the flag announces. The wakes are guarded by one mutex: a handler
// forgets its wake before it goes, so no thread signals a dead descriptor.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/records/ConfigurationLimits.h"
#include "platform/CWakeFd.h"

namespace orun {

enum class ClientFlag : int {
  Options = 0,
  Audio,
  Selectors,
  SelectorVolume,
  AudioRestart,
  ListenSets,
  Credentials,
  UserInterfaceSettings,
  Count,
};

class CClientChangeFlags {
 public:
  CClientChangeFlags() = default;
  CClientChangeFlags(const CClientChangeFlags&) = delete;
  CClientChangeFlags& operator=(const CClientChangeFlags&) = delete;

  // Both ignore a client outside 0..999 (the default records have no flag).
  void Set(ClientFlag flag, int client);
  void Clear(ClientFlag flag, int client);
  void ClearClient(int client);
  // True once after the flag was set; false for a client outside 0..999.
  bool TestAndClear(ClientFlag flag, int client);
  bool Test(ClientFlag flag, int client) const;

  // The link woken for client; null, or a wake other than the one
  // registered, leaves it as it is in ForgetWake.
  void RegisterWake(int client, CWakeFd* wake);
  void ForgetWake(int client, const CWakeFd* wake);
  // Wakes client's link, when one is registered (also for changes that
  // set no flag, such as the label's disabled switch).
  void Wake(int client);

 private:
  static bool IsValid(ClientFlag flag, int client) {
    return IsClientIndex(client) && flag >= ClientFlag::Options && flag < ClientFlag::Count;
  }
  std::atomic<std::uint8_t> m_flags[static_cast<int>(ClientFlag::Count)][kMaxClients] = {};
  std::mutex m_wakeMutex;
  CWakeFd* m_wakes[kMaxClients] = {};  // guarded by m_wakeMutex
};

}  // namespace orun
