#pragma once
// The page the geo-mapping key opens: it posts the operator's login to the
// geo-mapping server's login form at once. ISO-8859-1, CRLF line ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orun {

class CProfileSettings;
class CClientConfigurationData;

constexpr std::size_t kMaxGeoMappingPageBytes = 1023;

struct GeoMappingLogin {
  // IP_ADDRESS_FOR_GEO_MAPPING_SERVER as the record holds it: network
  // order, so its lowest byte is the first number of the dotted address.
  std::uint32_t serverAddress = 0;
  std::uint16_t serverPort = 0;  // IP_PORT_FOR_GEO_MAPPING_SERVER
  std::string userName;          // UTF-8
  std::string password;          // UTF-8
};

// The filled page; nullopt when it would pass kMaxGeoMappingPageBytes. Name
// and password are HTML-escaped (neither a quote nor markup can leave the
// value) and converted to ISO-8859-1 (other characters become '?').
std::optional<std::string> BuildGeoMappingPage(const GeoMappingLogin& login);

// The system options' server and the profile's login name and password.
GeoMappingLogin ReadGeoMappingLogin(CProfileSettings& profile, const CClientConfigurationData& tables);

}  // namespace orun
