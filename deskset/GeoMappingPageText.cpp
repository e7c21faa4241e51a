/*
 * Builds a small HTML page whose script submits a hidden login form as soon as it loads. The login
 * is read from the tables and the profile first; its name and password are then escaped and
 * converted before they are put into the template.
 */
#include "deskset/GeoMappingPageText.h"

#include <cstdio>
#include <string_view>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "common/base/StringHelpers.h"

namespace orun {
namespace {

// The conversions are filled in order: four address numbers, the port, the user and the password.
// Changing their order or number means changing the snprintf arguments as well.
constexpr const char* kPageTemplate =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
    "<html>\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
    "<title></title>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<form action=\"http://%d.%d.%d.%d:%d/geomapping/Login\" method=\"post\">\r\n"
    "<input type=\"hidden\" name=\"user\" value=\"%s\">\r\n"
    "<input type=\"hidden\" name=\"pass\" value=\"%s\">\r\n"
    "</form>\r\n"
    "</body>\r\n"
    "<script type=\"text/javascript\">document.forms[0].submit(); </script>\r\n"
    "</html>\r\n";

// Escaped before the conversion: the characters that matter are ASCII.
std::string HtmlAttributeValue(std::string_view utf8) {
  // Going byte by byte is sound in UTF-8, where the bytes of a multi-byte character are all 0x80
  // or above and match no case here. For example, a"b becomes a&quot;b.
  std::string escaped;
  for (const char c : utf8) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return Utf8ToLatin1(escaped);
}

// The shift binds tighter than the mask: 0x04030201 gives 1, 2, 3 and 4 for index 0 to 3.
int AddressByte(std::uint32_t address, int index) { return static_cast<int>(address >> (8 * index) & 0xFF); }

}  // namespace

std::optional<std::string> BuildGeoMappingPage(const GeoMappingLogin& login) {
  const std::string user = HtmlAttributeValue(login.userName);
  const std::string pass = HtmlAttributeValue(login.password);
  char page[kMaxGeoMappingPageBytes + 1];
  const int length = std::snprintf(page, sizeof page, kPageTemplate, AddressByte(login.serverAddress, 0),
                                   AddressByte(login.serverAddress, 1), AddressByte(login.serverAddress, 2),
                                   AddressByte(login.serverAddress, 3), login.serverPort, user.c_str(), pass.c_str());
  // snprintf returns the length the whole text needs, even when it cut it. 1023 still fits beside
  // the terminating null; 1024 or more means a truncated page, which is refused.
  if (length < 0 || static_cast<std::size_t>(length) > kMaxGeoMappingPageBytes) return std::nullopt;
  return std::string(page, static_cast<std::size_t>(length));
}

GeoMappingLogin ReadGeoMappingLogin(CProfileSettings& profile, const CClientConfigurationData& tables) {
  GeoMappingLogin login;
  tables.GetGeoMappingServerAddress(login.serverAddress, login.serverPort);
  profile.GetLoginCredentials(login.userName, login.password);
  return login;
}

}  // namespace orun
