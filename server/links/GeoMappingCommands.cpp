/*
 * Builds the text of each geo-mapping command and hands it back as a GeoCommand; nothing is sent
 * from here. The mission kept by SetMission goes into the mission commands and, through Name, in
 * front of user and device names, so it has to be set before the first command is built. Names and
 * passwords are encoded while the query is put together, and GeoRequestLine then turns the
 * finished text into the request line.
 */
#include "server/links/GeoMappingCommands.h"

#include <charconv>

#include "common/net/IpAddressText.h"

namespace orun {

namespace {

// The line end is part of the command text, so GeoRequestLine adds none of its own.
constexpr char kCommandEnd[] = "\r\n";
constexpr char kCommandEndBlank[] = "\r\n\r\n";

// "%f" of the C locale: six decimals, '.' whatever LC_NUMERIC says.
std::string Fixed6(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  // Very large values do not fit: with six decimals, 64 characters leave room for 57 digits before
  // the point, 56 after a minus sign.
  if (result.ec != std::errc()) return "0.000000";
  return std::string(text, result.ptr);
}

GeoCommand Plain(const char* name, std::string text, bool readReply) {
  GeoCommand command{name, std::move(text), {}, readReply};
  // Copied from the command because the parameter has already been moved from.
  command.traceText = command.text;
  return command;
}

}  // namespace

std::string GeoPercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and the shift below would
    // index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::string GeoDeviceName(std::string_view loginName, int client) {
  if (!loginName.empty()) return std::string(loginName);
  return "_client." + std::to_string(client) + "_";
}

std::string GeoRequestLine(std::string_view command) {
  std::string line = "GET ";
  for (const char c : command) {
    // Percent signs pass unchanged, since encoding them again would turn "%2F" into "%252F".
    if (c == ' ') {
      line += "%20";
    } else {
      line += c;
    }
  }
  return line;
}

void CGeoMappingCommands::SetMission(std::string_view mission) {
  // An empty mission leaves the earlier one and its prefix in force.
  if (mission.empty()) return;
  // Kept in encoded form, so the commands insert it as it is and Mission() returns it encoded.
  m_mission = GeoPercentEncode(mission);
  m_prefix = true;
}

std::string CGeoMappingCommands::Name(std::string_view device) const {
  const std::string name = GeoPercentEncode(device);
  // Mission "A B" and device "cam/1" give "A%20B_cam%2F1".
  return m_prefix ? m_mission + "_" + name : name;
}

GeoCommand CGeoMappingCommands::AddMission() const {
  return Plain("AddMission", "/geomapping/AddMission?name=" + m_mission + kCommandEnd, true);
}

GeoCommand CGeoMappingCommands::AddUser(std::string_view device, std::string_view password) const {
  const std::string head = "/geomapping/AddUser?username=" + Name(device) + "&password=";
  const std::string tail = std::string("&fullName=&admin=0") + kCommandEnd;
  // Both forms share head and tail, so they differ only in the password.
  return GeoCommand{"AddUser", head + GeoPercentEncode(password) + tail, head + "***" + tail, true};
}

GeoCommand CGeoMappingCommands::AddMissionUser(std::string_view device) const {
  return Plain("AddMissionUser",
               "/geomapping/AddMissionUser?missionName=" + m_mission + "&username=" + Name(device) + kCommandEndBlank,
               false);
}

GeoCommand CGeoMappingCommands::AddDevice(std::string_view device) const {
  return Plain("AddDevice", "/geomapping/AddDevice?name=" + Name(device) + "&description=" + kCommandEndBlank, true);
}

GeoCommand CGeoMappingCommands::AddMissionDevice(std::string_view device) const {
  return Plain(
      "AddMissionDevice",
      "/geomapping/AddMissionDevice?missionName=" + m_mission + "&deviceName=" + Name(device) + kCommandEndBlank,
      false);
}

GeoCommand CGeoMappingCommands::AddLocationByAddress(std::string_view device, std::uint32_t addressHost) const {
  return Plain(
      "AddLocation",
      "/geomapping/AddLocation?deviceName=" + Name(device) + "&ipAddress=" + Ipv4Text(addressHost) + kCommandEndBlank,
      false);
}

GeoCommand CGeoMappingCommands::AddLocationByPosition(std::string_view device, double latitude, double longitude,
                                                      int altitude, int heading, int speed) const {
  // Latitude 48.5 goes out as "48.500000".
  return Plain("AddLocation",
               "/geomapping/AddLocation?deviceName=" + Name(device) + "&latitude=" + Fixed6(latitude) +
                   "&longitude=" + Fixed6(longitude) + "&altitude=" + std::to_string(altitude) +
                   "&heading=" + std::to_string(heading) + "&speed=" + std::to_string(speed) + kCommandEndBlank,
               false);
}

GeoCommand CGeoMappingCommands::EditDevice(std::string_view device) const {
  return Plain("EditDevice", "/geomapping/EditDevice?name=" + Name(device) + "&enabled=false" + kCommandEnd, false);
}

}  // namespace orun
