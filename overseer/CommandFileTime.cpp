/*
 * Turns the time text of a command into local wall-clock fields, or into nothing. Both parsers
 * build a candidate and pass it through the same two tests, a valid date and a time the local
 * clock really shows. The arithmetic runs on days of exactly 86400 seconds without a time zone,
 * with CivilFromSeconds undoing DueSeconds; the local clock is consulted just in ExistsLocally. A
 * relative time therefore moves the clock reading, so across a daylight-saving change the elapsed
 * time differs from the span given.
 */
#include "overseer/CommandFileTime.h"

#include <cstdio>
#include <ctime>

namespace orun {
namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table and must be 1 to 12.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are shifted by 399 to round down to their
  // 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the year from March 1, which is 0. For 1970-01-01 the year is 1969, this gives 306, and
  // the sum below becomes 719468, so the result is day 0.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalTime CivilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Borrows a day for times before 1970: -1 second becomes day -1 at 23:59:59.
  if (rest < 0) rest += 86400, --days;
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March as 0, so 10 and 11 are January and February, and the year below gets its 1
  // back.
  const std::int64_t mp = (5 * doy + 2) / 153;
  LocalTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// The fields name a time the local clock shows: mktime gives them back.
bool ExistsLocally(const LocalTime& t) {
  std::tm fields{};
  fields.tm_year = t.year - 1900;
  fields.tm_mon = t.month - 1;
  fields.tm_mday = t.day;
  fields.tm_hour = t.hour;
  fields.tm_min = t.minute;
  fields.tm_sec = t.second;
  // Lets mktime find out whether daylight-saving time applies; a fixed value could shift the hour
  // and make a real time look missing.
  fields.tm_isdst = -1;
  if (std::mktime(&fields) == static_cast<std::time_t>(-1)) return false;
  // mktime normalizes the fields, so a time skipped by the clock change comes back altered and
  // fails the comparison.
  return fields.tm_year == t.year - 1900 && fields.tm_mon == t.month - 1 && fields.tm_mday == t.day &&
         fields.tm_hour == t.hour && fields.tm_min == t.minute && fields.tm_sec == t.second;
}

bool IsValidDate(int year, int month, int day) {
  // The month is tested before DaysInMonth uses it as an index.
  return year >= 1601 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

}  // namespace

std::int64_t DueSeconds(const LocalTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string DueTimeText(const LocalTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

std::optional<LocalTime> RelativeDueTime(const LocalTime& now, const std::string& rest) {
  short hours = 0, minutes = 0, seconds = 0;
  // Minutes and seconds have no upper bound here: "0:90:0" means an hour and a half. Text after
  // the third number is ignored.
  if (std::sscanf(rest.c_str(), "%hd:%hd:%hd", &hours, &minutes, &seconds) != 3) return std::nullopt;
  if (hours < 0 || minutes < 0 || seconds < 0) return std::nullopt;
  LocalTime start = now;
  start.millisecond = 0;
  LocalTime due = CivilFromSeconds(DueSeconds(start) + hours * 3600LL + minutes * 60LL + seconds);
  if (!IsValidDate(due.year, due.month, due.day) || !ExistsLocally(due)) return std::nullopt;
  return due;
}

std::optional<LocalTime> AbsoluteDueTime(const LocalTime& now, const std::string& rest) {
  short hour = 0, minute = 0, second = 0, month = 0, day = 0, year = 0;
  const int read =
      std::sscanf(rest.c_str(), "%hd:%hd:%hd %2hd-%2hd-%4hd", &hour, &minute, &second, &month, &day, &year);
  if (read < 3) return std::nullopt;
  LocalTime due{now.year, now.month, now.day, hour, minute, second, 0};
  // A date read in part is dropped whole: "8:30:00 12-25" yields 5 numbers and keeps today's date.
  if (read == 6) due.year = year, due.month = month, due.day = day;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      !IsValidDate(due.year, due.month, due.day) || !ExistsLocally(due))
    return std::nullopt;
  // A time already past is returned as it is, not moved to the next day.
  return due;
}

}  // namespace orun
