/*
 * Turns a failback setting into a timer period: a relative one by plain arithmetic, a fixed one
 * through the local calendar. Both are capped to 32 bits, and 0 also results from a relative
 * setting of 0:00.
 */
#include "server/failover/FailbackDelay.h"

#include <cstdint>

#include "common/log/Trace.h"
#include "platform/LocalTime.h"

namespace orun {

namespace {

constexpr std::uint64_t kMsPerMinute = 60000;
constexpr std::uint64_t kLongestTimerMs = UINT32_MAX;

// Compared in 64 bits before narrowing. 1,200 hours are 4,320,000,000 ms and give the cap; a bare
// cast would leave 25,032,704 ms, just under 7 hours.
std::uint32_t Capped(std::uint64_t ms) { return static_cast<std::uint32_t>(ms > kLongestTimerMs ? kLongestTimerMs : ms); }

std::uint32_t TimeOfDayDelay(const FailbackSetting& setting, std::int64_t now) {
  if (setting.hours > 23 || setting.minutes > 59) {
    TracePrint("[Failover]: Absolute Automatic Failback time %02d:%02d is no time of day", setting.hours,
               setting.minutes);
    return 0;
  }
  LocalTime target = LocalTimeAt(now);
  target.hour = setting.hours;
  target.minute = setting.minutes;
  target.second = 0;
  std::int64_t when = CalendarTimeFromLocal(target);
  // -1 is the conversion's failure and must not pass for a time gone by. Equality counts as past:
  // at 14:30:00 a setting of 14:30 means tomorrow, 86,400 s away on an ordinary day.
  if (when != -1 && when <= now) {
    // Tomorrow at that time: the day is normalised by the conversion, and its
    // length (23 or 25 hours on a daylight-saving night) with it.
    target.day += 1;
    when = CalendarTimeFromLocal(target);
  }
  if (when == -1 || when <= now) return 0;
  const std::int64_t seconds = when - now;
  TracePrint("[Failover]: Absolute Automatic Failback time in %lld seconds (%02lld:%02lld)",
             static_cast<long long>(seconds), static_cast<long long>(seconds / 3600),
             static_cast<long long>(seconds / 60 % 60));
  return Capped(static_cast<std::uint64_t>(seconds) * 1000);
}

}  // namespace

std::uint32_t GetAutomaticFailbackDelay(const FailbackSetting& setting, std::int64_t nowEpochSeconds) {
  switch (setting.type) {
    case kFailbackRelative: {
      // Widened before multiplying, as large hour counts exceed 32 bits in milliseconds. 2 h 30
      // min is 150 minutes, or 9,000,000 ms.
      const std::uint64_t ms = (static_cast<std::uint64_t>(setting.hours) * 60 + setting.minutes) * kMsPerMinute;
      TracePrint("[Failover]: Relative Automatic Failback time in %llu seconds",
                 static_cast<unsigned long long>(ms / 1000));
      return Capped(ms);
    }
    case kFailbackFixed: return TimeOfDayDelay(setting, nowEpochSeconds);
    default: TracePrint("[Failover]: No Automatic Failback time"); return 0;
  }
}

}  // namespace orun
