/*
 * Turns the arguments of the two subcommands into option structs, or into one error message. Walk
 * takes the arguments as key and value pairs and passes each to the parser's lambda, which picks
 * the field and its range; Field and DecimalField convert the text. Checks that involve several
 * options wait until the walk is over, since options may come in any order. A parser that returns
 * false may leave its struct partly filled, so callers must not use it then.
 */
#include "tools/load/LoadOptions.h"

#include <arpa/inet.h>

#include <charconv>

#include "common/codec/AudioCodecTable.h"
#include "common/records/ConfigurationLimits.h"
#include "tools/load/MarkerFrame.h"

namespace orun {
namespace {

constexpr int kMaxLoadThreads = 256;
constexpr int kMaxClockPpm = 1000;
constexpr int kMaxStatusPerSecond = 1000;
constexpr int kMaxP99BoundMs = 60000;

// The whole text must be one number within low to high: from_chars stops early at the x of "12x",
// so end falls short and the text is refused. On failure out keeps its value.
bool Number(const std::string& text, long long low, long long high, long long& out) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

// Walks key/value pairs; take(key, value, error) returns false to refuse.
template <typename Take>
bool Walk(const std::vector<std::string>& arguments, std::string& error, Take&& take) {
  // Keys sit at even positions. A key given twice is simply taken twice, so the later value
  // stands.
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    if (i + 1 >= arguments.size()) {
      error = "missing value after " + arguments[i];
      return false;
    }
    if (!take(arguments[i], arguments[i + 1])) {
      // An empty error means that no branch knew the key; a branch that refuses a value has set
      // its own message, which must not be replaced. This relies on error being empty at the
      // start, which both parsers see to.
      if (error.empty()) error = "unknown option " + arguments[i];
      return false;
    }
  }
  return true;
}

// A decimal option (such as 0.5) from low to high.
bool DecimalField(const std::string& key, const std::string& value, double low, double high, double& out,
                  std::string& error) {
  double number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The range test is written as a negated "inside" because from_chars also reads "nan": each
  // comparison with it is false, so it is refused here, while a test for below or above would let
  // it in.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !(number >= low && number <= high)) {
    // The limits are printed as whole numbers, so a fractional limit would be shown cut off.
    error = key + " needs a number from " + std::to_string(static_cast<int>(low)) + " to " +
            std::to_string(static_cast<int>(high));
    return false;
  }
  out = number;
  return true;
}

// Reads a number option into out; sets error when the value is out of range.
template <typename T>
bool Field(const std::string& key, const std::string& value, long long low, long long high, T& out,
           std::string& error) {
  long long number = 0;
  if (!Number(value, low, high, number)) {
    error = key + " needs a number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  // The cast loses nothing as long as the caller's range fits T; the port options stop at 65535
  // because their fields are 16 bits wide.
  out = static_cast<T>(number);
  return true;
}

}  // namespace

bool ParseLoadConfigOptions(const std::vector<std::string>& arguments, LoadConfigOptions& options,
                            std::string& error) {
  // Starting from the defaults keeps values of an earlier parse from showing through.
  options = LoadConfigOptions{};
  error.clear();
  const bool ok = Walk(arguments, error, [&](const std::string& key, const std::string& value) {
    if (key == "--stations") return Field(key, value, 0, kMaxClients, options.stations, error);
    if (key == "--port") return Field(key, value, 1, 65535, options.port, error);
    if (key == "--sip-port") return Field(key, value, 1, 65535, options.sipPort, error);
    if (key == "--sip-devices") return Field(key, value, 0, kMaxClients, options.sipDevices, error);
    if (key == "--sip-trunks") return Field(key, value, 0, kMaxClients, options.sipTrunks, error);
    if (key == "--rtp-port-base") return Field(key, value, 1024, 65000, options.rtpPortBase, error);
    if (key == "--web-port") return Field(key, value, 1, 65535, options.webPort, error);
    if (key == "--audio-port") return Field(key, value, 1, 65535, options.audioPort, error);
    // The minimum of 2 gives each full group someone to talk to, and also keeps Block() above 0,
    // by which BlockOf and Talks divide.
    if (key == "--group") return Field(key, value, 2, kMarkerSlots, options.group, error);
    if (key == "--listeners") return Field(key, value, 0, kMaxClients, options.listeners, error);
    if (key == "--rate") {
      // Compared as text, so "08000" is refused although its number would fit; Field then only
      // converts.
      if (value != "8000" && value != "16000" && value != "32000" && value != "48000") {
        error = "--rate needs 8000, 16000, 32000 or 48000";
        return false;
      }
      return Field(key, value, 8000, 48000, options.rateHz, error);
    }
    if (key == "--mix-rate") {
      if (value != "8000" && value != "16000" && value != "32000" && value != "48000") {
        error = "--mix-rate needs 8000, 16000, 32000 or 48000";
        return false;
      }
      return Field(key, value, 8000, 48000, options.mixRateHz, error);
    }
    if (key == "--codec") {
      // The range alone is not enough, as numbers within it may have no codec: a frame duration of
      // 0 marks those and refuses them.
      if (!Field(key, value, 0, 254, options.codec, error)) return false;
      if (GetAudioCodecFrameDuration(options.codec) != 0) return true;
      error = "--codec needs a codec number of the codec table";
      return false;
    }
    return false;
  });
  if (!ok) return false;
  // The options accept 1 and up, so a port still at 0 was not given.
  if (options.port == 0 || options.audioPort == 0) {
    error = "--port and --audio-port are required";
    return false;
  }
  const int sipLabels = options.sipDevices + options.sipTrunks;
  if (sipLabels != 0 && options.sipPort == 0) {
    error = "--sip-devices and --sip-trunks need --sip-port";
    return false;
  }
  // Each count was held to kMaxClients only by itself, so the sum needs its own check. The
  // stations may be 0 if there are SIP labels, but a file without labels is refused.
  const int labels = options.stations + sipLabels;
  if (labels == 0 || labels > kMaxClients) {
    error = "--stations, --sip-devices and --sip-trunks need from 1 to " + std::to_string(kMaxClients) + " labels";
    return false;
  }
  return true;
}

bool ParseLoadRunOptions(const std::vector<std::string>& arguments, LoadRunOptions& options, std::string& error) {
  options = LoadRunOptions{};
  error.clear();
  const bool ok = Walk(arguments, error, [&](const std::string& key, const std::string& value) {
    if (key == "--stations") return Field(key, value, 1, kMaxClients, options.stations, error);
    if (key == "--port") return Field(key, value, 1, 65535, options.port, error);
    if (key == "--seconds") return Field(key, value, 1, 86400, options.seconds, error);
    if (key == "--group") return Field(key, value, 2, kMarkerSlots, options.group, error);
    if (key == "--crossbar-pid") return Field(key, value, 1, 1 << 30, options.crossbarPid, error);
    if (key == "--connecting") return Field(key, value, 1, kMaxClients, options.connecting, error);
    if (key == "--threads") return Field(key, value, 1, kMaxLoadThreads, options.threads, error);
    if (key == "--clock-ppm") return Field(key, value, 0, kMaxClockPpm, options.clockPpm, error);
    // Station numbers start at 0, so the last possible one is kMaxClients - 1.
    if (key == "--first") return Field(key, value, 0, kMaxClients - 1, options.first, error);
    if (key == "--listeners") return Field(key, value, 0, kMaxClients, options.listeners, error);
    if (key == "--status-per-second")
      return Field(key, value, 1, kMaxStatusPerSecond, options.statusPerSecond, error);
    // The range starts at 0, so the default of -1, no bound, comes only from leaving the option
    // out; 0 asks for no loss.
    if (key == "--max-lost-percent") return DecimalField(key, value, 0, 100, options.maxLostPercent, error);
    if (key == "--max-p99-ms") return Field(key, value, 1, kMaxP99BoundMs, options.maxP99Ms, error);
    if (key == "--busy-percent") return Field(key, value, 0, 100, options.busyPercent, error);
    if (key == "--host") {
      in_addr address{};
      // Only 1 means success. inet_pton resolves no names, so "localhost" is refused.
      if (inet_pton(AF_INET, value.c_str(), &address) == 1) {
        options.host = value;
        return true;
      }
      error = "--host needs an IPv4 address such as 127.0.0.1";
      return false;
    }
    if (key == "--mode") {
      // The accepted words come from LoadModeName, so parsing and printing share one spelling. A
      // new mode must be added to this list as well as to that switch.
      for (const LoadMode mode : {LoadMode::Audio, LoadMode::Control, LoadMode::Idle}) {
        if (value != LoadModeName(mode)) continue;
        options.mode = mode;
        return true;
      }
      error = "--mode needs audio, control or idle";
      return false;
    }
    return false;
  });
  if (!ok) return false;
  if (options.stations == 0 || options.port == 0) {
    error = "--stations and --port are required";
    return false;
  }
  // Done after the walk because Block() depends on both --group and --listeners. With 10 talkers
  // and 2 listeners a block is 12 stations: --first 24 passes, 20 is refused. End() is one past
  // the last station, so it may equal kMaxClients.
  if (options.first % options.Block() != 0 || options.End() > kMaxClients) {
    error = "--first needs the first station of a group, and room for --stations after it";
    return false;
  }
  return true;
}

const char* LoadModeName(LoadMode mode) {
  switch (mode) {
    case LoadMode::Audio: return "audio";
    case LoadMode::Control: return "control";
    case LoadMode::Idle: return "idle";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // check enum switches can point out a mode left out.
  return "?";
}

}  // namespace orun
