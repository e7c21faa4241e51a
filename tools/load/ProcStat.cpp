/*
 * Reads a process's stat line and turns its two tick counts into seconds. The parser works on text
 * alone, so it needs no live process; the reader adds the file access and the tick rate.
 */
#include "tools/load/ProcStat.h"

#include <unistd.h>

#include <charconv>
#include <optional>
#include <string>

#include "platform/File.h"

namespace orun {

bool ParseProcPidStat(std::string_view line, std::uint64_t& userTicks, std::uint64_t& systemTicks) {
  const std::size_t close = line.rfind(')');
  // npos is larger than any index, so a line without '(' fails here too.
  if (close == std::string_view::npos || line.find('(') > close) return false;
  // After ") " come field 3 (state) onwards; utime and stime are fields 14 and 15.
  std::string_view rest = line.substr(close + 1);
  std::uint64_t values[2] = {};
  for (int field = 3; field <= 15; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    rest = rest.substr(start);
    // The last word has no space after it: find gives npos, cut here to the length left.
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    if (field >= 14) {
      std::uint64_t value = 0;
      const auto [at, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
      // The number must fill the whole word; "12x" is refused.
      if (ec != std::errc() || at != word.data() + word.size()) return false;
      values[field - 14] = value;
    }
    rest = rest.substr(end);
  }
  // Written only once both fields have parsed, so a failed call leaves the caller's values alone.
  userTicks = values[0];
  systemTicks = values[1];
  return true;
}

bool ReadProcessCpuSeconds(int pid, double& seconds) {
  const std::optional<std::string> text = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", nullptr, 4096);
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  if (!text || !ParseProcPidStat(*text, user, system)) return false;
  const long ticks = sysconf(_SC_CLK_TCK);
  // sysconf gives -1 on failure, and 100 ticks a second is then assumed; 250 + 50 ticks are 3 s.
  seconds = static_cast<double>(user + system) / static_cast<double>(ticks > 0 ? ticks : 100);
  return true;
}

}  // namespace orun
