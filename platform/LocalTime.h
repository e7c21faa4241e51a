#pragma once
// The local calendar time, as dated log names and log lines show it.
#include <cstdint>

namespace orun {

struct LocalTime {
  int year = 1970;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LocalTime LocalTimeNow();
// The local time of a moment given in seconds since the epoch.
LocalTime LocalTimeAt(std::int64_t secondsSinceEpoch);
// Seconds since the epoch of a local time (seconds and milliseconds taken
// as given); whether daylight saving applies is decided by the system.
std::int64_t CalendarTimeFromLocal(const LocalTime& when);
// Seconds since the epoch (the start time the administration status reports).
std::int64_t CalendarTimeNow();

}  // namespace orun
