#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/LocalTime.h"
#include "server/failover/FailbackDelay.h"

namespace orun {
namespace {

// Runs the test body in a fixed time zone and restores the process's afterwards.
class FailbackDelay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) m_saved = tz, m_hadTz = true;
  }
  void TearDown() override {
    if (m_hadTz) setenv("TZ", m_saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  static std::int64_t At(int year, int month, int day, int hour, int minute, int second) {
    LocalTime t;
    t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute, t.second = second;
    return CalendarTimeFromLocal(t);
  }

 private:
  std::string m_saved;
  bool m_hadTz = false;
};

TEST_F(FailbackDelay, CountsToTheSettingOnTheWallClock) {
  struct Row {
    const char* zone;
    FailbackSetting setting;
    int year, month, day, hour, minute, second;  // local now
    std::uint32_t expectedMs;
  };
  const Row rows[] = {
      {"UTC", {kFailbackFixed, 3, 0}, 2026, 6, 10, 23, 30, 20, 12580000u},
      // That very minute now: a full day.
      {"UTC", {kFailbackFixed, 3, 0}, 2026, 6, 10, 3, 0, 0, 86400000u},
      {"UTC", {kFailbackFixed, 3, 0}, 2026, 6, 10, 3, 0, 30, 86370000u},
      // The spring-forward night loses an hour, the autumn night gains one.
      {"Europe/Berlin", {kFailbackFixed, 3, 0}, 2026, 3, 28, 23, 30, 20, 8980000u},
      {"Europe/Berlin", {kFailbackFixed, 3, 0}, 2026, 10, 24, 23, 30, 20, 16180000u},
      // Relative: in 64 bits, capped at the timer's longest period.
      {"UTC", {kFailbackRelative, 1, 30}, 2026, 6, 10, 12, 0, 0, 5400000u},
      {"UTC", {kFailbackRelative, 2000, 0}, 2026, 6, 10, 12, 0, 0, 4294967295u},
      {"UTC", {kFailbackDisabled, 3, 0}, 2026, 6, 10, 12, 0, 0, 0u},
      {"UTC", {7, 3, 0}, 2026, 6, 10, 12, 0, 0, 0u},
      {"UTC", {kFailbackFixed, 24, 0}, 2026, 6, 10, 12, 0, 0, 0u},  // no time of day
  };
  for (const Row& row : rows) {
    UseZone(row.zone);
    const std::int64_t now = At(row.year, row.month, row.day, row.hour, row.minute, row.second);
    EXPECT_EQ(GetAutomaticFailbackDelay(row.setting, now), row.expectedMs)
        << row.zone << " type " << int(row.setting.type) << " " << row.setting.hours << ":" << row.setting.minutes
        << " at " << row.month << "/" << row.day << " " << row.hour << ":" << row.minute << ":" << row.second;
  }
}

}  // namespace
}  // namespace orun
