#pragma once
// Crossbar's registry values: what must be known before the configuration
// file is read, or differs between the two servers of a failover pair. They
// live in the profile key Software\Pelliton\Crossbar\<profile> of both roots,
// used in the order of CProfileKeys (machine-wide copy first when writable).
//
// Threads: the application thread selects the profile once at start, before
// any other use; afterwards the application and failover threads may call
// any function (the keys and the name are guarded inside).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/RegistryValue.h"

namespace orun {

// "FailoverLocalServerState": its low byte; 0xFF (or a missing value) makes
// this server the primary, 0 to 3 a secondary with its last failover state.
constexpr std::uint8_t kFailoverStatePrimary = 0xFF;
// "IpPortForFailover" when missing: the TCP port a secondary listens on for its primary.
constexpr std::uint16_t kDefaultIpPortForFailover = 1001;
// Longest "IpAddressForLocalServer" read for use, in characters.
constexpr std::size_t kMaxLocalServerAddressChars = 50;

// The profile that the name of the data folder gives: the folder's last
// component; when it begins with the product name, "Default" for the product
// name alone or followed by " Crossbar" (and for "crossbar", the default
// folder's name here), else what follows the product name and one separator
// character. nullopt when the folder has no parent component.
std::optional<std::string> RegistryProfileFromDataFolder(std::string_view dataFolder,
                                                         std::string_view productName = "Orun");

// Chooses the profile (requested may be empty: the stored one, else "Default")
// and sets the two profile key paths; closes keys of an earlier profile.
void SelectRegistryProfile(std::string_view requested);
// Empty for the default profile.
std::string GetRegistryProfileName();
// Opens the profile keys once per process; true when at least one is open.
bool OpenRegistryKeys();
void CloseRegistryKeys();

// True when found as a DWORD.
bool ReadRegistryDword(std::string_view name, std::uint32_t& value);
bool WriteFailoverLocalServerState(std::uint8_t state);
// Missing: nullopt, which like 0xFF means the primary role.
std::optional<std::uint8_t> ReadFailoverLocalServerState();
bool IsPrimaryServerRole();
// kDefaultIpPortForFailover when missing or not a usable port (traced).
std::uint16_t GetIpPortForFailover();

// True when found (at most maxChars characters).
bool ReadIpAddressForLocalServer(std::string& text, std::size_t maxChars = kMaxLocalServerAddressChars);
bool WriteIpAddressForLocalServer(std::string_view text);
// The address in network byte order; 0 when missing.
std::uint32_t GetIpAddressForLocalServer();

// The failover values a server keeps for itself (short texts): the partner's
// address and port while its configuration names them, and the
// configuration it last held in step with its partner. Empty when missing.
std::string ReadFailoverText(std::string_view name);
bool WriteFailoverText(std::string_view name, std::string_view text);

// A value of the profile's per-user copy only (mode 0600), whatever its
// type: where secrets such as the key settings (common/records/KeySettings.h)
// are kept. nullopt when missing.
std::optional<RegistryValue> ReadRegistrySecretValue(std::string_view name);

// "WebServerCertificateFile" and "WebServerPrivateKeyFile": the HTTPS
// listener's PEM files, by default "WebServerCertificate.pem" and
// "WebServerPrivateKey.pem"; a relative name lies in the data folder.
std::string GetWebServerCertificateFile();
std::string GetWebServerPrivateKeyFile();

}  // namespace orun
