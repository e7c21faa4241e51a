#pragma once
// Due times of command files, in local wall-clock fields. A relative time
// ("%hd:%hd:%hd", hours, minutes, seconds, none negative) is added on the
// real calendar, any span, leap years included; an absolute time
// ("%hd:%hd:%hd %2hd-%2hd-%4hd", the date month first, today's without a
// whole date) must name a real time. Either must exist on the local clock
// (not skipped by a daylight-saving change). Nothing when the text is none
// of these.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/LocalTime.h"

namespace orun {

std::optional<LocalTime> RelativeDueTime(const LocalTime& now, const std::string& rest);
std::optional<LocalTime> AbsoluteDueTime(const LocalTime& now, const std::string& rest);
// Seconds of the fields on a uniform calendar, for ordering due times.
std::int64_t DueSeconds(const LocalTime& when);
// "%04d-%02d-%02d %02d:%02d:%02d".
std::string DueTimeText(const LocalTime& when);

}  // namespace orun
