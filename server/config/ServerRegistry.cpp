/*
 * Gives typed access to the values kept in the registry profile, with a default or an empty result
 * where a value is missing. Selecting a profile sets the key paths and remembers the name; the
 * readers and writers then go through one shared key object. The failover role, the failover port
 * and the local address are derived from the raw values on each call, so nothing but the profile
 * name is cached here.
 */
#include "server/config/ServerRegistry.h"

#include <mutex>

#include "common/log/Trace.h"
#include "platform/Ipv4Text.h"
#include "platform/registry/CProfileKeys.h"
#include "platform/registry/RegistryProfile.h"

namespace orun {
namespace {

constexpr std::string_view kProgram = "Crossbar";
// "Profile" holds at most 49 characters for Crossbar.
constexpr std::size_t kMaxProfileChars = 49;

// A function-local static is built on first use, and its construction is thread-safe, so no
// start-up order between source files matters.
CProfileKeys& Keys() {
  static CProfileKeys keys;  // guarded inside
  return keys;
}

std::mutex g_nameMutex;
std::string& ProfileName() {
  static std::string name;  // guarded by g_nameMutex
  return name;
}

}  // namespace

std::optional<std::string> RegistryProfileFromDataFolder(std::string_view dataFolder, std::string_view productName) {
  while (dataFolder.size() > 1 && dataFolder.back() == '/') dataFolder.remove_suffix(1);
  // Trailing slashes are gone by now, so "/srv/Orun Studio/" gives "Orun Studio" and not an empty
  // last component.
  const std::size_t slash = dataFolder.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view name = dataFolder.substr(slash + 1);
  if (name.empty()) return std::nullopt;  // the file-system root
  if (!name.starts_with(productName)) {
    // The default data folder is ".../orun/crossbar": this platform's
    // counterpart of an installation folder named "<product> Crossbar".
    if (name == "crossbar") return std::string(kDefaultProfileName);
    return std::string(name);
  }
  // What follows the product name: "Orun" leaves nothing and "Orun Crossbar" leaves " Crossbar",
  // both the default profile, while "Orun Studio" leaves " Studio" and gives "Studio".
  const std::string_view rest = name.substr(productName.size());
  if (rest.empty() || rest == " Crossbar") return std::string(kDefaultProfileName);
  // The rest is not empty here, so skipping one character stays in range. Whatever that character
  // is, it is dropped as the separator.
  return std::string(rest.substr(1));  // after the separator; may be empty
}

void SelectRegistryProfile(std::string_view requested) {
  const RegistryProfile profile = ChooseRegistryProfile(kProgram, requested, kMaxProfileChars);
  Keys().SetPaths(profile.machinePath, profile.userPath);
  // Taken only for the name; the key paths are set before it, outside this lock.
  std::lock_guard lock(g_nameMutex);
  ProfileName() = profile.name;
}

std::string GetRegistryProfileName() {
  std::lock_guard lock(g_nameMutex);
  return ProfileName();
}

bool OpenRegistryKeys() { return Keys().Open(); }

void CloseRegistryKeys() { Keys().Close(); }

bool ReadRegistryDword(std::string_view name, std::uint32_t& value) { return Keys().ReadDword(name, value); }

bool WriteFailoverLocalServerState(std::uint8_t state) {
  return Keys().WriteDword("FailoverLocalServerState", state);
}

std::optional<std::uint8_t> ReadFailoverLocalServerState() {
  std::uint32_t value = 0;
  if (!ReadRegistryDword("FailoverLocalServerState", value)) return std::nullopt;
  // Higher bytes are ignored: 0x103 reads as state 3.
  return static_cast<std::uint8_t>(value & 0xFF);
}

bool IsPrimaryServerRole() {
  const std::optional<std::uint8_t> state = ReadFailoverLocalServerState();
  // A missing value counts as primary, so a server that has never stored a state takes that role.
  return !state || *state == kFailoverStatePrimary;
}

std::uint16_t GetIpPortForFailover() {
  std::uint32_t port = 0;
  if (!ReadRegistryDword("IpPortForFailover", port)) return kDefaultIpPortForFailover;
  // Checked before narrowing, since 65537 cast to 16 bits would pass as port 1.
  if (port == 0 || port > 0xFFFF) {
    TracePrint("***ERROR*** Registry value IpPortForFailover %u is not a port; using %u", static_cast<unsigned>(port),
               static_cast<unsigned>(kDefaultIpPortForFailover));
    return kDefaultIpPortForFailover;
  }
  return static_cast<std::uint16_t>(port);
}

std::string ReadFailoverText(std::string_view name) {
  std::string text;
  return Keys().ReadString(name, text, 64) ? text : std::string();
}

bool WriteFailoverText(std::string_view name, std::string_view text) { return Keys().WriteString(name, text); }

bool ReadIpAddressForLocalServer(std::string& text, std::size_t maxChars) {
  return Keys().ReadString("IpAddressForLocalServer", text, maxChars);
}

bool WriteIpAddressForLocalServer(std::string_view text) { return Keys().WriteString("IpAddressForLocalServer", text); }

std::uint32_t GetIpAddressForLocalServer() {
  std::string text;
  // Drops whatever a failed read may have left, so that it is not parsed as an address.
  if (!ReadIpAddressForLocalServer(text)) text.clear();
  return Ipv4FromText(text);
}

std::optional<RegistryValue> ReadRegistrySecretValue(std::string_view name) { return Keys().ReadSecretValue(name); }

// A string value, or fallback when it is missing or empty.
static std::string ReadStringOr(std::string_view name, const char* fallback) {
  std::string text;
  // An empty value is treated like a missing one, so the result is empty only if the fallback is.
  if (!Keys().ReadString(name, text) || text.empty()) text = fallback;
  return text;
}

std::string GetWebServerCertificateFile() { return ReadStringOr("WebServerCertificateFile", "WebServerCertificate.pem"); }
std::string GetWebServerPrivateKeyFile() { return ReadStringOr("WebServerPrivateKeyFile", "WebServerPrivateKey.pem"); }

}  // namespace orun
