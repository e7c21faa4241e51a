/*
 * Parses one line of the station's command input into a StationCommand. The line is split into
 * words, and the first word together with the word count picks the command; its numbers are then
 * checked against their ranges. A line whose shape fits no command falls through to the "unknown
 * command" error at the end.
 */
#include "tools/station/StationCommand.h"

#include <charconv>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/records/ConfigurationLimits.h"

namespace orun {
namespace {

// Ten minutes, the limit for both send and wait.
constexpr std::int32_t kMaxMs = 600000;

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    // Views into line, not copies; trailing blanks add no empty word.
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

bool Number(std::string_view text, std::int32_t low, std::int32_t high, std::int32_t& out) {
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole word must be a number in range; otherwise out keeps its value.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

bool ParseStationCommand(std::string_view line, StationCommand& command, std::string& error) {
  // Clears what an earlier line left in command.
  command = StationCommand{};
  const std::vector<std::string_view> words = Words(line);
  // Blank lines and comments succeed with the default command, so the caller must accept that as
  // nothing to do.
  if (words.empty() || words[0].front() == '#') return true;
  const std::string_view verb = words[0];
  if (verb == "quit" && words.size() == 1) {
    command.kind = StationCommandKind::Quit;
    return true;
  }
  if ((verb == "talk" || verb == "listen") && words.size() == 3 && (words[1] == "on" || words[1] == "off")) {
    if (!Number(words[2], kFirstLabelId, kLastLabelId, command.value)) {
      error = "a label id from " + std::to_string(kFirstLabelId) + " to " + std::to_string(kLastLabelId) + " expected";
      return false;
    }
    const bool on = words[1] == "on";
    command.kind = verb == "talk" ? (on ? StationCommandKind::TalkOn : StationCommandKind::TalkOff)
                                  : (on ? StationCommandKind::ListenOn : StationCommandKind::ListenOff);
    return true;
  }
  if (verb == "voice" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
    command.kind = StationCommandKind::Voice;
    command.value = words[1] == "on" ? 1 : 0;
    return true;
  }
  if (verb == "status" && (words.size() == 1 || words.size() == 3)) {
    // A lone "status" keeps the default battery values. If only the second number is bad, battery
    // is already written, so command counts only when the result is true.
    if (words.size() == 3 && (!Number(words[1], 0, 255, command.battery) || !Number(words[2], 0, 255, command.batteryState))) {
      error = "a battery level and state from 0 to 255 expected";
      return false;
    }
    command.kind = StationCommandKind::Status;
    return true;
  }
  if ((verb == "send" || verb == "wait") && words.size() == 2) {
    if (!Number(words[1], 1, kMaxMs, command.value)) {
      error = "milliseconds from 1 to " + std::to_string(kMaxMs) + " expected";
      return false;
    }
    command.kind = verb == "send" ? StationCommandKind::Send : StationCommandKind::Wait;
    return true;
  }
  if (verb == "codec" && words.size() == 2) {
    // The range check runs first, so the table is asked only about 0 to 254; a frame duration of 0
    // refuses the number.
    if (!Number(words[1], 0, 254, command.value) || GetAudioCodecFrameDuration(command.value) == 0) {
      error = "a codec number of the codec table expected";
      return false;
    }
    command.kind = StationCommandKind::Codec;
    return true;
  }
  if (verb == "save" && words.size() == 2) {
    command.kind = StationCommandKind::Save;
    // Copied, as the word only points into the caller's line.
    command.text = std::string(words[1]);
    return true;
  }
  error = "unknown command: " + std::string(line.substr(0, 80));
  return false;
}

}  // namespace orun
