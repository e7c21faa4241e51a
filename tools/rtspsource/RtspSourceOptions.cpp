/*
 * Turns the command line into options for the RTSP source. Arguments are read one by one, switches
 * first and then names that take a value; rules that involve several options are checked after the
 * loop, so the order of arguments does not matter. On failure the options may be partly filled and
 * the error tells why.
 */
#include "tools/rtspsource/RtspSourceOptions.h"

#include <charconv>
#include <utility>

namespace orun {
namespace {

// The whole text must be a number: "12x" stops before the end and is refused, as is a value too
// large for a long.
bool ParseNumber(const std::string& text, long low, long high, long& value) {
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && last == end && value >= low && value <= high;
}

// The switch an argument names, or nullptr.
bool* FlagOf(RtspSourceOptions& options, const std::string& name) {
  const std::pair<const char*, bool RtspSourceOptions::*> flags[] = {
      {"--bars", &RtspSourceOptions::bars},   {"--shared", &RtspSourceOptions::shared},
      {"--moving", &RtspSourceOptions::moving}, {"--mjpeg", &RtspSourceOptions::mjpeg},
      {"--second-video", &RtspSourceOptions::secondVideo}};
  for (const auto& [text, member] : flags) {
    if (name == text) return &(options.*member);
  }
  return nullptr;
}

}  // namespace

bool ParseRtspSourceOptions(const std::vector<std::string>& arguments, RtspSourceOptions& options, std::string& error) {
  options = RtspSourceOptions{};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--audio" || name == "--aac") {
      options.audio = true;
      // Once set, AAC stays set, so "--aac --audio" and "--audio --aac" give the same result.
      options.aac = options.aac || name == "--aac";
      continue;
    }
    if (bool* flag = FlagOf(options, name)) {
      *flag = true;
      continue;
    }
    if (name == "--late") {
      if (i + 1 >= arguments.size() || (arguments[i + 1] != "audio" && arguments[i + 1] != "video")) {
        error = "--late needs audio or video";
        return false;
      }
      options.late = arguments[++i];
      continue;
    }
    if (name != "--port" && name != "--http-port" && name != "--requester" && name != "--seconds") {
      error = "unknown argument: " + name;
      return false;
    }
    if (i + 1 >= arguments.size()) {
      error = name + " needs a value";
      return false;
    }
    const bool requester = name == "--requester";
    const bool seconds = name == "--seconds";
    long value = 0;
    // Requesters range from 0 to 999, seconds from 1 to 86400 and ports from 1 to 65535. As a port
    // of 0 is refused here, 0 can later mean that none was given.
    if (!ParseNumber(arguments[++i], requester ? 0 : 1, requester ? 999 : seconds ? 86400 : 65535, value)) {
      error = name + ": not a valid number: " + arguments[i];
      return false;
    }
    if (requester) {
      // The argument may be repeated, and each use adds a requester.
      options.requesters.push_back(static_cast<int>(value));
    } else if (seconds) {
      options.seconds = static_cast<int>(value);
    } else {
      (name == "--port" ? options.rtspPort : options.httpPort) = static_cast<std::uint16_t>(value);
    }
  }
  if (options.rtspPort == 0 || options.requesters.empty()) {
    error = "--port and --requester are required";
    return false;
  }
  if (options.bars && options.moving) {
    error = "--moving and --bars exclude each other";
    return false;
  }
  if (!options.late.empty() && !options.audio) {
    error = "--late needs --audio or --aac";
    return false;
  }
  if (options.httpPort == options.rtspPort) {
    error = "--http-port must differ from --port";
    return false;
  }
  return true;
}

}  // namespace orun
