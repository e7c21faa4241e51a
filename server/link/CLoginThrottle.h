#pragma once
// Slows down password guessing: each refused login from an address makes
// the next refusal to that address wait longer before it is answered
// (50 ms, doubling, at most 1 s), while a right password is always accepted
// at once and clears the address. An address quiet for a minute starts
// again from nothing. At most kMaxAddresses are remembered; the one refused
// longest ago makes room. Each door that takes passwords (client logins,
// administration logins, REST logins) has a throttle of its own, which also
// counts its refusals for a report once per interval.
//
// Threads: any connection thread; one mutex guards the table and is never
// held while waiting.
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "common/base/CIntervalTally.h"

namespace orun {

class CLoginThrottle {
 public:
  static constexpr std::uint32_t kFirstDelayMs = 50;
  static constexpr std::uint32_t kMaxDelayMs = 1000;
  static constexpr std::uint32_t kForgetAfterMs = 60000;
  static constexpr std::size_t kMaxAddresses = 4096;

  // Records (and counts) a refusal from address; returns how long to wait
  // before answering it.
  std::uint32_t NoteRefusal(std::uint32_t address);
  void NoteSuccess(std::uint32_t address);

  // The refusals noted, for one reporting thread.
  CIntervalTally& Refusals() { return m_refusals; }

  // The throttles of Crossbar's client, administration and REST logins.
  static CLoginThrottle& ForClientLogins();
  static CLoginThrottle& ForAdministrationLogins();
  static CLoginThrottle& ForRestLogins();

 private:
  struct Entry {
    std::uint32_t refusals = 0;
    std::uint64_t lastMs = 0;
  };
  std::mutex m_mutex;
  std::unordered_map<std::uint32_t, Entry> m_entries;
  CIntervalTally m_refusals;
};

}  // namespace orun
