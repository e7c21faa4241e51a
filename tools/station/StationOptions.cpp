/*
 * Reads the station's arguments from left to right into a StationOptions: four flags stand alone,
 * and every other key takes the next argument as its value. Each value is checked before it is
 * stored, and the first one that does not fit ends the parse with a message naming its option.
 * Rules that join several options are checked only after the loop, so the order of the options
 * does not matter; an option given twice keeps its last value.
 */
#include "tools/station/StationOptions.h"

#include <string>

#include "client/CProfileSettings.h"
#include "common/records/ConfigurationLimits.h"
#include "tools/station/OptionValues.h"

namespace orun {
namespace {

// "A.B.C-D" within the packed version's field widths (15, 15, 15, 4,095).
bool ParseVersion(const std::string& text, std::uint16_t (&out)[4]) {
  // Each search goes on from the hit before it and passes npos along on a miss, so the single test
  // of dash covers all three separators. "4.3.3-1" gives the positions 1, 3 and 5, hence the parts
  // "4", "3", "3" and "1".
  const std::size_t dot1 = text.find('.');
  const std::size_t dot2 = dot1 == std::string::npos ? dot1 : text.find('.', dot1 + 1);
  const std::size_t dash = dot2 == std::string::npos ? dot2 : text.find('-', dot2 + 1);
  if (dash == std::string::npos) return false;
  const std::string parts[4] = {text.substr(0, dot1), text.substr(dot1 + 1, dot2 - dot1 - 1),
                                text.substr(dot2 + 1, dash - dot2 - 1), text.substr(dash + 1)};
  const long long highest[4] = {15, 15, 15, 4095};
  for (int i = 0; i < 4; ++i) {
    long long number = 0;
    // A bad part leaves the fields before it already overwritten. That is allowed, since the
    // options are unspecified after a failed parse.
    if (!ParseOptionNumber(parts[i], 0, highest[i], number)) return false;
    out[i] = static_cast<std::uint16_t>(number);
  }
  return true;
}

}  // namespace

bool ParseStationOptions(const std::vector<std::string>& arguments, StationOptions& options, std::string& error) {
  options = StationOptions{};
  bool hasName = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& key = arguments[i];
    // The flags are handled before the search for a value, so one of them may stand last on the
    // line. The choice below falls through to options.secondary: a further flag needs an arm there
    // as well as in this test.
    if (key == "--audio" || key == "--stay" || key == "--secondary" || key == "--reconnect") {
      (key == "--audio"       ? options.audio
       : key == "--stay"      ? options.stay
       : key == "--reconnect" ? options.reconnect
                              : options.secondary) = true;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      error = "missing value after " + key;
      return false;
    }
    // Stepping i here consumes the value, so the loop goes on at the next key. The value is taken
    // as it stands, even if it looks like an option: "--name --stay" gives the name "--stay".
    const std::string& value = arguments[++i];
    long long number = 0;
    if (key == "--port") {
      if (!ParseOptionNumber(value, 1, 65535, number)) {
        error = "--port needs a number from 1 to 65535";
        return false;
      }
      // The range check makes the narrowing lossless. It also keeps 0 out, so a port of 0 after
      // the loop can only mean that the option was not given.
      options.port = static_cast<std::uint16_t>(number);
    } else if (key == "--host" || key == "--secondary-host" || key == "--local") {
      if (!IsIpv4Text(value)) {
        error = key + " needs an IPv4 address such as 127.0.0.1";
        return false;
      }
      (key == "--host" ? options.host : key == "--local" ? options.localAddress : options.secondaryHost) = value;
    } else if (key == "--secondary-port") {
      if (!ParseOptionNumber(value, 1, 65535, number)) {
        error = "--secondary-port needs a number from 1 to 65535";
        return false;
      }
      options.secondaryPort = static_cast<std::uint16_t>(number);
    } else if (key == "--profile") {
      if (value.empty() || value.size() > CProfileSettings::kMaxProfileChars) {
        error = "--profile needs 1 to 50 characters";
        return false;
      }
      options.profile = value;
    } else if (key == "--input-device" || key == "--output-device") {
      if (value.empty()) {
        error = key + " needs a device description";
        return false;
      }
      (key == "--input-device" ? options.inputDevice : options.outputDevice) = value;
    } else if (key == "--name") {
      if (value.empty() || !FitsLoginField(value)) {
        error = "--name needs 1 to 20 characters";
        return false;
      }
      options.name = value;
      hasName = true;
    } else if (key == "--password") {
      // Unlike the name, an empty password passes: only its length in the login field is tested.
      if (!FitsLoginField(value)) {
        error = "--password takes at most 20 characters";
        return false;
      }
      options.password = value;
    } else if (key == "--talk") {
      if (!ParseOptionNumber(value, kFirstLabelId, kLastLabelId, number)) {
        error = "--talk needs a label id from " + std::to_string(kFirstLabelId) + " to " + std::to_string(kLastLabelId);
        return false;
      }
      options.talkLabel = static_cast<std::int32_t>(number);
    } else if (key == "--timeout-ms") {
      if (!ParseOptionNumber(value, 100, 600000, number)) {
        error = "--timeout-ms needs a number from 100 to 600000";
        return false;
      }
      options.timeoutMs = static_cast<int>(number);
    } else if (key == "--audio-port") {
      if (!ParseOptionNumber(value, 1, 65535, number)) {
        error = "--audio-port needs a number from 1 to 65535";
        return false;
      }
      options.audioPort = static_cast<std::uint16_t>(number);
      options.audio = true;
    } else if (key == "--path-tries") {
      if (!ParseOptionNumber(value, 1, 100, number)) {
        error = "--path-tries needs a number from 1 to 100";
        return false;
      }
      options.pathTries = static_cast<int>(number);
    } else if (key == "--tone") {
      if (!ParseOptionNumber(value, 1, 20000, number)) {
        error = "--tone needs a frequency from 1 to 20000 Hz";
        return false;
      }
      options.toneHz = static_cast<int>(number);
    } else if (key == "--wav" || key == "--record") {
      if (value.empty()) {
        error = key + " needs a file name";
        return false;
      }
      (key == "--wav" ? options.wavFile : options.recordFile) = value;
    } else if (key == "--version") {
      if (!ParseVersion(value, options.version)) {
        error = "--version needs A.B.C-D (at most 15.15.15-4095)";
        return false;
      }
    } else if (key == "--client-type") {
      if (!ParseOptionNumber(value, 1, 255, number)) {
        error = "--client-type needs a number from 1 to 255";
        return false;
      }
      options.clientType = static_cast<std::uint8_t>(number);
    } else if (key == "--update") {
      if (value == "accept") options.update = StationUpdateAnswer::Accept;
      else if (value == "decline") options.update = StationUpdateAnswer::Decline;
      else if (value == "cancel") options.update = StationUpdateAnswer::Cancel;
      else {
        error = "--update needs accept, decline or cancel";
        return false;
      }
    } else {
      error = "unknown option " + key;
      return false;
    }
  }
  if (options.port == 0) {
    error = "--port is required";
    return false;
  }
  if (!hasName) {
    error = "--name is required";
    return false;
  }
  // Two empty or two filled names compare equal, so only a lone one gets in here.
  if (options.inputDevice.empty() != options.outputDevice.empty()) {
    error = "--input-device and --output-device go together";
    return false;
  }
  // The port counts as missing when it is 0. Only a host gives false != true and only a port gives
  // true != false, both refused; both or neither compare equal and pass.
  if (options.secondaryHost.empty() != (options.secondaryPort == 0)) {
    error = "--secondary-host and --secondary-port go together";
    return false;
  }
  // Testing one device is enough, because the pair check above has already run.
  if (!options.inputDevice.empty()) options.audio = true;
  return true;
}

}  // namespace orun
