#pragma once
// When automatic failback is due: the delay from a moment of the wall clock
// until the ACTIVE secondary hands the service back to its primary.
//   type 1  relative: hours and minutes after the secondary became ACTIVE;
//   type 2  time of day: the next moment the local clock shows hh:mm:00,
//           strictly later than now, across daylight-saving changes;
//   other   none.
// The result is capped at the longest period a failover timer holds
// (UINT32_MAX ms, 1,193 hours), so a long relative delay fails back late
// rather than wrapping round and failing back early.
#include <cstdint>

#include "common/records/SystemRecords.h"

namespace orun {

struct FailbackSetting {
  std::uint8_t type = kFailbackDisabled;  // FailbackType
  std::uint16_t hours = 0;
  std::uint16_t minutes = 0;
};


// Milliseconds until failback (traced); 0: none, or the local time could
// not be had. nowEpochSeconds: the wall clock's now.
std::uint32_t GetAutomaticFailbackDelay(const FailbackSetting& setting, std::int64_t nowEpochSeconds);

}  // namespace orun
