/*
 * Converts between seconds since the epoch and local calendar fields through the C library's tm,
 * which counts years from 1900 and months from 0; both directions apply the same offsets.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace orun {

namespace {

LocalTime FromParts(const tm& parts) {
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  return t;
}

}  // namespace

LocalTime LocalTimeAt(std::int64_t secondsSinceEpoch) {
  const time_t when = static_cast<time_t>(secondsSinceEpoch);
  tm parts{};
  localtime_r(&when, &parts);
  return FromParts(parts);
}

std::int64_t CalendarTimeFromLocal(const LocalTime& when) {
  tm parts{};
  parts.tm_year = when.year - 1900;
  parts.tm_mon = when.month - 1;
  parts.tm_mday = when.day;
  parts.tm_hour = when.hour;
  parts.tm_min = when.minute;
  parts.tm_sec = when.second;
  // A negative value lets mktime work out daylight saving; 0 would read the fields as standard
  // time.
  parts.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&parts));
}

LocalTime LocalTimeNow() {
  // One clock reading supplies both seconds and milliseconds, so they belong together.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  localtime_r(&now.tv_sec, &parts);
  LocalTime t = FromParts(parts);
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return t;
}

std::int64_t CalendarTimeNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace orun
