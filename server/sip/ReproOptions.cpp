/*
 * Turns "--Name=value" arguments into options, all or nothing: one refused entry makes the whole
 * result null. Options not given keep the struct's defaults, and a repeated one takes its last
 * value.
 */
#include "server/sip/ReproOptions.h"

#include <charconv>
#include <string_view>

namespace orun {
namespace {

// The end check refuses trailing text: "5060" and "0" pass, while "5060x", an empty text and
// "65536" fail and leave port unchanged.
bool ParsePort(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool ParseBool(std::string_view text, bool& value) {
  if (text != "true" && text != "false") return false;
  value = text == "true";
  return true;
}

bool ParseLevel(std::string_view text, SipLogLevel& level) {
  static constexpr std::pair<std::string_view, SipLogLevel> kLevels[] = {
      {"ERR", SipLogLevel::Error}, {"WARNING", SipLogLevel::Warning},
      {"INFO", SipLogLevel::Info}, {"DEBUG", SipLogLevel::Debug}};
  for (const auto& [name, value] : kLevels) {
    if (text == name) {
      level = value;
      return true;
    }
  }
  return false;
}

bool ApplyOption(std::string_view name, std::string_view value, ReproOptions& options) {
  // The comma expression yields true after the assignment, so any text is accepted, even an empty
  // one.
  if (name == "DatabasePath") return options.databasePath = value, true;
  if (name == "UDPPort") return ParsePort(value, options.udpPort);
  if (name == "TCPPort") return ParsePort(value, options.tcpPort);
  // Accepted only when switched off, here and for the ports below; nothing is stored.
  if (name == "EnableIPv6") return value == "false";
  if (name == "TLSPort" || name == "WSPort" || name == "WSSPort" || name == "DTLSPort" || name == "HttpPort") {
    return value == "0";
  }
  if (name == "LoggingType") return value == "file";
  if (name == "LogLevel") return ParseLevel(value, options.logLevel);
  if (name == "LogFilename") return options.logFilename = value, true;
  // The && keeps the assignment from running unless the prefix matches.
  if (name == "RecordRouteUri") return value.starts_with("sip:") && (options.recordRouteUri = value, true);
  if (name == "DisableAuth") return ParseBool(value, options.disableAuth);
  if (name == "AllowBadReg") return ParseBool(value, options.allowBadRegistration);
  return false;
}

}  // namespace

std::optional<ReproOptions> ParseReproArguments(const std::vector<std::string>& arguments) {
  ReproOptions options;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view entry = arguments[i];
    const std::size_t equals = entry.find('=');
    if (!entry.starts_with("--") || equals == std::string_view::npos) return std::nullopt;
    // In "--UDPPort=5060" the first equals sign is at 9, so the name is the 7 characters from 2;
    // later equals signs stay in the value.
    if (!ApplyOption(entry.substr(2, equals - 2), entry.substr(equals + 1), options)) return std::nullopt;
  }
  return options;
}

}  // namespace orun
