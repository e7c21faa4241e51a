#pragma once
// The request lines of the geo-mapping service. Each command is a path with
// a query ("/geomapping/AddDevice?name=...") sent as "GET <command>" with
// nothing after it; the service groups users and devices under one mission.
// Names and passwords are percent-encoded outside RFC 3986's unreserved
// characters (UTF-8), so no name or password can add a query field; the
// trace form of a command shows a password as "***". Numbers are written
// in the C locale whatever the process's locale is.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

struct GeoCommand {
  const char* name;        // "AddMission", "AddUser" ... for the failure traces
  std::string text;        // the command as it goes out (after "GET ")
  std::string traceText;   // the same with the password hidden
  bool readReply = false;  // whether the service's answer is waited for
};

class CGeoMappingCommands {
 public:
  // Without a mission the names carry no prefix and the mission is "Default";
  // with one, every user and device name is "<mission>_<name>".
  void SetMission(std::string_view mission);
  const std::string& Mission() const { return m_mission; }

  GeoCommand AddMission() const;
  GeoCommand AddUser(std::string_view device, std::string_view password) const;
  GeoCommand AddMissionUser(std::string_view device) const;
  GeoCommand AddDevice(std::string_view device) const;
  GeoCommand AddMissionDevice(std::string_view device) const;
  // addressHost: the client's IPv4 address, host order.
  GeoCommand AddLocationByAddress(std::string_view device, std::uint32_t addressHost) const;
  GeoCommand AddLocationByPosition(std::string_view device, double latitude, double longitude, int altitude,
                                   int heading, int speed) const;
  GeoCommand EditDevice(std::string_view device) const;

 private:
  std::string Name(std::string_view device) const;

  std::string m_mission = "Default";
  bool m_prefix = false;
};

// UTF-8 text with every byte outside A-Z a-z 0-9 - . _ ~ written as %XX.
std::string GeoPercentEncode(std::string_view text);
// The device name of a client: its login name, or "_client.<index>_" when
// that is empty.
std::string GeoDeviceName(std::string_view loginName, int client);
// "GET " and the command with every space as %20.
std::string GeoRequestLine(std::string_view command);

}  // namespace orun
