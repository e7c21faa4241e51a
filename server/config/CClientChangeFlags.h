#pragma once
// Per-client change flags: set by whoever changes a client's records, read
// and cleared by that client's connection handler, which then resends the
// record or acts on it.
//
// Threads: any thread sets a flag (release, after writing the data); the
// client's connection thread tests and clears it (acquire), so it sees the
// data the flag announces.
#include <atomic>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"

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

 private:
  static bool IsValid(ClientFlag flag, int client) {
    return IsClientIndex(client) && flag >= ClientFlag::Options && flag < ClientFlag::Count;
  }
  std::atomic<std::uint8_t> m_flags[static_cast<int>(ClientFlag::Count)][kMaxClients] = {};
};

}  // namespace orun
