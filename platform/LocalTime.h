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
// Seconds since the epoch (the start time the administration status reports).
std::int64_t CalendarTimeNow();

}  // namespace orun
