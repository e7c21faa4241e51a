/*
 * Reads four sections of the configuration file: file information, system settings, an external
 * system and the user-interface settings. Each method takes lines until NextKeyLine returns false,
 * splits them into key and rest, and passes over lines whose key it does not know. System settings
 * are found in a key table, brought into range and then stored by a switch, while colliding ports
 * are dealt with after the last line. ReadSystemSettings needs the file version that
 * ReadFileInformation yields, so the file information has to be read first.
 */
#include "server/config/CSystemSectionsReader.h"

#include <cstdint>

#include "common/log/ActivityLog.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigKeyLine.h"
#include "server/config/ConfigKeyLookup.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"
#include "server/config/FileChecksum.h"
#include "server/config/ServerPorts.h"
#include "server/config/SettingRanges.h"

namespace orun {
namespace {

// Ports that read as their default when the file gives 0.
constexpr std::uint16_t kDefaultTelexPort = 27415;
constexpr std::uint16_t kDefaultDelecPort = 6551;
constexpr std::uint16_t kDefaultGeoMappingPort = 8090;
// DelecLink lets through link numbers up to this one, and its result indexes the address and port
// arrays of the options; it must not exceed their length.
constexpr int kDelecLinks = 6;
// The master administrator of version 1 files before their own keys.
constexpr char kVersion1AdministratorName[] = "overseer";
constexpr char kVersion1AdministratorPassword[] = "tulipmoc";

// The settings a key line can name, whatever spelling the file uses. Battery0 to Battery5 must
// stay next to each other and in this order, because ReadSystemSettings works out the message bit
// from the distance to Battery0.
enum class SystemKey {
  AdministratorName, AdministratorPassword, MixSampleRate, PrimaryAddress, PrimaryNatAddress, PrimaryDataPort,
  PrimaryAudioPort, PrimarySipPort, RtpPortBase, SecondaryAddress, SecondaryNatAddress, SecondaryDataPort,
  SecondaryAudioPort, FailoverPort, TelexTrunkInterface, TelexTrunkAddress, TelexTrunkPort, TelexTrunkBackupAddress,
  TelexTrunkBackupPort, Ignore8CharacterAlphas, DelecInterface, GeoAddress, GeoPort, GeoMission, LumicastAddress,
  LumicastRtspPort, LumicastHttpPort, WebHttpPort, WebHttpsPort, TifInterface, TifAddress, TifPort, TifBackupAddress,
  TifBackupPort, VoiceActivityTextColour, VoiceActivityBackgroundColour, OutputGainStep, SipDomain,
  SipDomainAuthentication, SipRegistrationDelay, FailoverDelay, FailbackType, FailbackTime, ArchiveInterval,
  Battery0, Battery1, Battery2, Battery3, Battery4, Battery5, AllowSelectorForSelf, ConnectSound, DisconnectSound,
};

// The table is built at the first call and shared by all later ones. Several spellings may lead to
// one setting: the present name of the primary data port and its two older names all give
// PrimaryDataPort, so the code behind the lookup never sees which one the file used.
const CKeyLookup<SystemKey>& SystemKeys() {
  using K = SystemKey;
  namespace k = cfgkey;
  static const CKeyLookup<SystemKey> keys{
      {k::kAdministratorLoginName, K::AdministratorName}, {k::kAdministratorLoginPassword, K::AdministratorPassword},
      {k::kAudioMixSampleRate, K::MixSampleRate}, {k::kPrimaryServerAddress, K::PrimaryAddress},
      {k::kPrimaryServerAddressOld, K::PrimaryAddress}, {k::kPrimaryServerNatAddress, K::PrimaryNatAddress},
      {k::kPrimaryServerDataPort, K::PrimaryDataPort}, {k::kPrimaryServerDataPortOld, K::PrimaryDataPort},
      {k::kPrimaryServerDataPortOld2, K::PrimaryDataPort}, {k::kPrimaryServerAudioPort, K::PrimaryAudioPort},
      {k::kPrimaryServerAudioPortOld, K::PrimaryAudioPort}, {k::kPrimaryServerAudioPortOld2, K::PrimaryAudioPort},
      {k::kPrimaryServerSipPort, K::PrimarySipPort}, {k::kPrimaryServerSipPortOld, K::PrimarySipPort},
      {k::kRtpAudioPortBase, K::RtpPortBase}, {k::kSecondaryServerAddress, K::SecondaryAddress},
      {k::kSecondaryServerNatAddress, K::SecondaryNatAddress}, {k::kSecondaryServerDataPort, K::SecondaryDataPort},
      {k::kSecondaryServerAudioPort, K::SecondaryAudioPort}, {k::kFailoverDataPort, K::FailoverPort},
      {k::kTelexTrunkMasterInterface, K::TelexTrunkInterface}, {k::kTelexTrunkMasterAddress, K::TelexTrunkAddress},
      {k::kTelexTrunkMasterPort, K::TelexTrunkPort}, {k::kTelexTrunkMasterBackupAddress, K::TelexTrunkBackupAddress},
      {k::kTelexTrunkMasterBackupPort, K::TelexTrunkBackupPort},
      {k::kIgnore8CharacterUnicodeAlphas, K::Ignore8CharacterAlphas}, {k::kDelecOratisInterface, K::DelecInterface},
      {k::kGeoMappingServerAddress, K::GeoAddress}, {k::kGeoMappingServerPort, K::GeoPort},
      {k::kGeoMappingMissionName, K::GeoMission}, {k::kLumicastAddress, K::LumicastAddress},
      {k::kLumicastRtspPort, K::LumicastRtspPort}, {k::kLumicastRtspOverHttpPort, K::LumicastHttpPort},
      {k::kWebServerHttpPort, K::WebHttpPort}, {k::kWebServerHttpsPort, K::WebHttpsPort},
      {k::kTelexTifMasterInterface, K::TifInterface}, {k::kTelexTifMasterAddress, K::TifAddress},
      {k::kTelexTifMasterPort, K::TifPort}, {k::kTelexTifMasterBackupAddress, K::TifBackupAddress},
      {k::kTelexTifMasterBackupPort, K::TifBackupPort}, {k::kVoiceActivityTextColor, K::VoiceActivityTextColour},
      {k::kVoiceActivityBackgroundColor, K::VoiceActivityBackgroundColour},
      {k::kAudioOutputLevelGainStep, K::OutputGainStep}, {k::kSipDomainName, K::SipDomain},
      {k::kSipDomainAuthentication, K::SipDomainAuthentication},
      {k::kSipRegistrationExpirationDelay, K::SipRegistrationDelay}, {k::kFailoverActivationDelay, K::FailoverDelay},
      {k::kFailoverAutomaticFailbackType, K::FailbackType}, {k::kFailoverAutomaticFailbackTime, K::FailbackTime},
      {k::kConfigurationArchiveInterval, K::ArchiveInterval}, {k::kBatteryLevelMessages[0], K::Battery0},
      {k::kBatteryLevelMessages[1], K::Battery1}, {k::kBatteryLevelMessages[2], K::Battery2},
      {k::kBatteryLevelMessages[3], K::Battery3}, {k::kBatteryLevelMessages[4], K::Battery4},
      {k::kBatteryLevelMessages[5], K::Battery5},
      {k::kAllowAssignmentOfSelectorForSelf, K::AllowSelectorForSelf}, {k::kClientConnectSoundId, K::ConnectSound},
      {k::kClientDisconnectSoundId, K::DisconnectSound}};
  return keys;
}

// Keeps the low 16 bits of the number. It also serves settings that are not ports, such as the mix
// sample rate and the failover delay. For the keys that RangeOf names, WithinRange has already
// replaced a number outside the setting's range.
std::uint16_t Port(std::u16string_view value) { return static_cast<std::uint16_t>(ParseNumber(value)); }
// For ports where 0 is not a usable value: a telex port line with 0 gives 27415, one with 5000
// gives 5000.
std::uint16_t PortOr(std::u16string_view value, std::uint16_t fallback) {
  const std::uint16_t port = Port(value);
  return port != 0 ? port : fallback;
}

// A credential text: one blank (or any text starting with one) reads as empty.
std::string CredentialText(std::u16string_view value) {
  const std::u16string text = QuotedOrWhole(value);
  return (text.empty() || text.front() == u' ') ? std::string() : Utf16ToUtf8(text);
}

// "IP_ADDRESS_FOR_DELEC_ORATIS_n" and "IP_PORT_FOR_DELEC_ORATIS_DATA_n":
// the link index 0..5, or -1.
int DelecLink(std::u16string_view key, std::string_view prefix) {
  // The key must be longer than the prefix and its underscore, so that at least one digit follows;
  // this also keeps the index into the key below within bounds.
  if (key.size() <= prefix.size() + 1 || !EqualsAscii(key.substr(0, prefix.size()), prefix) ||
      key[prefix.size()] != u'_') {
    return -1;
  }
  const std::u16string_view digits = key.substr(prefix.size() + 1);
  // Only plain digits count as a link number. A key that goes on with other text, such as "3A", is
  // refused rather than read as link 3.
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
  }
  const std::int64_t n = ParseNumber(digits);
  // The file counts links from 1 and the arrays from 0: "_3" gives 2, while "_0" and "_7" give -1.
  return (n >= 1 && n <= kDelecLinks) ? static_cast<int>(n - 1) : -1;
}

// The options record is packed, so its fields may lie misaligned: they are
// assigned by value here, never bound to references.
std::uint16_t PortOrFallback(std::uint16_t port, std::uint16_t fallback) { return port != 0 ? port : fallback; }

// A colour line that does not parse leaves the colour as it was.
std::uint32_t ColourOr(std::u16string_view value, std::uint32_t current) {
  std::uint32_t argb = 0;
  return ParseColour(value, argb) ? argb : current;
}

// The range a key's value must lie in (SettingRanges.h); nullptr for a key without one.
const SettingRange* RangeOf(SystemKey key) {
  using K = SystemKey;
  namespace k = cfgkey;
  const char* name = nullptr;
  // The range is looked up under the present name of the setting, so a line with an older spelling
  // is held to the same range. A key that is not listed here passes WithinRange unchanged; a new
  // setting with a range needs its own case.
  switch (key) {
    case K::MixSampleRate: name = k::kAudioMixSampleRate; break;
    case K::OutputGainStep: name = k::kAudioOutputLevelGainStep; break;
    case K::FailoverDelay: name = k::kFailoverActivationDelay; break;
    case K::SipRegistrationDelay: name = k::kSipRegistrationExpirationDelay; break;
    case K::ArchiveInterval: name = k::kConfigurationArchiveInterval; break;
    case K::PrimaryDataPort: name = k::kPrimaryServerDataPort; break;
    case K::PrimaryAudioPort: name = k::kPrimaryServerAudioPort; break;
    case K::PrimarySipPort: name = k::kPrimaryServerSipPort; break;
    case K::RtpPortBase: name = k::kRtpAudioPortBase; break;
    case K::SecondaryDataPort: name = k::kSecondaryServerDataPort; break;
    case K::SecondaryAudioPort: name = k::kSecondaryServerAudioPort; break;
    case K::FailoverPort: name = k::kFailoverDataPort; break;
    case K::LumicastRtspPort: name = k::kLumicastRtspPort; break;
    case K::LumicastHttpPort: name = k::kLumicastRtspOverHttpPort; break;
    case K::WebHttpPort: name = k::kWebServerHttpPort; break;
    case K::WebHttpsPort: name = k::kWebServerHttpsPort; break;
    default: return nullptr;
  }
  return FindSettingRange(SettingSection::System, name);
}

// A number outside its setting's range is never narrowed into the field:
// the nearest valid one (or the default) is read instead, and logged.
std::u16string_view WithinRange(SystemKey key, std::u16string_view value, int line, std::u16string& nearest) {
  // Without a range the text goes on as it stands, which is also how values that are not numbers,
  // such as addresses and names, get through.
  const SettingRange* range = RangeOf(key);
  if (range == nullptr) return value;
  // Compared as a 64-bit number, before the switch narrows it to the 8 or 16 bits of its field.
  const std::int64_t number = ParseNumber(value);
  if (IsWithinRange(*range, number)) return value;
  const std::int64_t used = NearestValid(*range, number);
  LogActivity("***WARNING*** Configuration file line %d: [%s] %s; %lld is used instead", line, cfgkey::kSystemSettings,
              RangeRefusal(*range, number).c_str(), static_cast<long long>(used));
  // The caller owns this string because the returned view points into it; it has to live until the
  // value has been used.
  nearest = Utf8ToUtf16(std::to_string(used));
  return nearest;
}

}  // namespace

// Yields the file version and, when history is given, the time of the last change and the lineage.
// Without a version line version keeps the value the caller put in, so the caller must set it
// beforehand. When a key appears twice the later line wins.
void CSystemSectionsReader::ReadFileInformation(CConfigurationLines& lines, int& version, FileHistory* history) {
  std::u16string_view line;
  ConfigKeyLine keyLine;
  while (lines.NextKeyLine(line)) {
    if (!SplitKeyLine(line, keyLine)) continue;
    if (EqualsAscii(keyLine.key, cfgkey::kFileVersion)) {
      const std::int64_t n = ParseNumber(FirstToken(keyLine.rest));
      // Limited to 0..1000000 before the narrowing to int: 5000000000 reads as 1000000 and -1 as
      // 0.
      version = n < 0 ? 0 : n > 1000000 ? 1000000 : static_cast<int>(n);
    } else if (history != nullptr && EqualsAscii(keyLine.key, cfgkey::kLastChangeTime)) {
      const std::int64_t n = ParseNumber(FirstToken(keyLine.rest));
      // A negative time would turn into a huge one in the unsigned field, so it is read as 0.
      history->lastChangeMs = n < 0 ? 0 : static_cast<std::uint64_t>(n);
    } else if (history != nullptr && EqualsAscii(keyLine.key, cfgkey::kConfigurationLineage)) {
      // Up to 16 hexadecimal digits; anything else ends the number.
      std::uint64_t lineage = 0;
      int digits = 0;
      for (const char16_t c : FirstToken(keyLine.rest)) {
        const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        // A 17th digit ends the loop before the shift, so the first 16 digits, which fill the 64
        // bits, are not pushed out.
        if (digit < 0 || ++digits > 16) break;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        lineage = lineage << 4 | static_cast<std::uint64_t>(digit);
      }
      // 0 (or no digits) names none: the file is read as one that has no line.
      history->lineage = lineage;
      history->hasLineage = lineage != 0;
    }
  }
}

// Writes straight into the options record of the configuration, one line at a time, so a setting
// without a line keeps the value it had before the call. Lines may come in nearly any order; the
// two interface settings, which are compared with the primary address, are the exception.
void CSystemSectionsReader::ReadSystemSettings(CConfigurationLines& lines, int version) {
  tagSystemOptions& o = m_config.System().Options();
  CCredentialsEditor credentials(m_config);
  // Done before the loop so that administrator lines in the section replace these values.
  if (version == 1) {
    credentials.SetMasterLoginName(kVersion1AdministratorName);
    credentials.SetMasterLoginPassword(kVersion1AdministratorPassword);
  }
  std::u16string_view line;
  ConfigKeyLine keyLine;
  while (lines.NextKeyLine(line)) {
    if (!SplitKeyLine(line, keyLine)) continue;
    std::u16string_view value = TrimTrailingBlanks(keyLine.rest);
    SystemKey key;
    // The keys of the numbered links carry their number in the name and are not in the table, so
    // they are tried only after the lookup has failed. A key that fits neither prefix is skipped
    // without a message.
    if (!SystemKeys().Find(keyLine.key, key)) {
      if (const int link = DelecLink(keyLine.key, cfgkey::kDelecOratisAddressPrefix); link >= 0) {
        o.delecOratisAddress[link] = ParseIpv4(value);
        // An address without a port line still gets a usable port. The default is filled in only
        // while the port is 0, so a port line that came earlier is kept and one that comes later
        // overwrites it.
        o.delecOratisPort[link] = PortOrFallback(o.delecOratisPort[link], kDefaultDelecPort);
      } else if (const int port = DelecLink(keyLine.key, cfgkey::kDelecOratisPortPrefix); port >= 0) {
        o.delecOratisPort[port] = PortOr(value, kDefaultDelecPort);
      }
      continue;
    }
    // Declared inside the loop and outside the switch: value may point into it until the case has
    // stored the setting.
    std::u16string nearest;
    value = WithinRange(key, value, lines.LineNumber(), nearest);
    switch (key) {
      using K = SystemKey;
      case K::AdministratorName: credentials.SetMasterLoginName(CredentialText(value)); break;
      case K::AdministratorPassword: credentials.SetMasterLoginPassword(CredentialText(value)); break;
      case K::MixSampleRate: o.audioMixSampleRateHz = Port(value); break;
      // The primary address goes through the configuration's own setter, while the other addresses
      // are stored directly in the options.
      case K::PrimaryAddress: m_config.SetPrimaryServerIpAddress(ParseIpv4(value)); break;
      case K::PrimaryNatAddress: o.primaryServerNatAddress = ParseIpv4(value); break;
      case K::PrimaryDataPort: o.primaryServerDataPort = Port(value); break;
      case K::PrimaryAudioPort: o.primaryServerAudioPort = Port(value); break;
      case K::PrimarySipPort: o.primaryServerSipPort = Port(value); break;
      case K::RtpPortBase: o.rtpAudioPortBase = Port(value); break;
      case K::SecondaryAddress: o.secondaryServerAddress = ParseIpv4(value); break;
      case K::SecondaryNatAddress: o.secondaryServerNatAddress = ParseIpv4(value); break;
      case K::SecondaryDataPort: o.secondaryServerDataPort = Port(value); break;
      case K::SecondaryAudioPort: o.secondaryServerAudioPort = Port(value); break;
      case K::FailoverPort: o.failoverDataPort = Port(value); break;
      case K::TelexTrunkInterface: {
        // The primary server's own address means "any interface".
        const std::uint32_t address = ParseIpv4(value);
        // Compared with the primary address as the options hold it at this moment, so the line for
        // the primary address must stand earlier in the section to count. The stored 0 stands for
        // any interface.
        o.telexTrunkMasterInterface = address == o.primaryServerAddress ? 0 : address;
        break;
      }
      case K::TelexTrunkAddress:
        o.telexTrunkMasterAddress = ParseIpv4(value);
        // Address and port lines may come in either order. Address first: the port goes from 0 to
        // 27415 and a later line with 5000 replaces it. Port first: 5000 is not 0 and stays.
        o.telexTrunkMasterPort = PortOrFallback(o.telexTrunkMasterPort, kDefaultTelexPort);
        break;
      case K::TelexTrunkPort: o.telexTrunkMasterPort = PortOr(value, kDefaultTelexPort); break;
      case K::TelexTrunkBackupAddress:
        o.telexTrunkMasterBackupAddress = ParseIpv4(value);
        o.telexTrunkMasterBackupPort = PortOrFallback(o.telexTrunkMasterBackupPort, kDefaultTelexPort);
        break;
      case K::TelexTrunkBackupPort: o.telexTrunkMasterBackupPort = PortOr(value, kDefaultTelexPort); break;
      case K::Ignore8CharacterAlphas: SetFlag(o.flags, kIgnore8CharacterUnicodeAlphas, ParseSwitch(value)); break;
      case K::DelecInterface: o.delecOratisInterface = ParseIpv4(value); break;
      case K::GeoAddress:
        o.geoMappingServerAddress = ParseIpv4(value);
        // The same rule as for the telex trunk, with 8090 as the port of a mapping server that is
        // named without one.
        o.geoMappingServerPort = PortOrFallback(o.geoMappingServerPort, kDefaultGeoMappingPort);
        break;
      case K::GeoPort: o.geoMappingServerPort = PortOr(value, kDefaultGeoMappingPort); break;
      case K::GeoMission: m_config.System().SetGeoMappingMissionName(Utf16ToUtf8(QuotedOrWhole(value))); break;
      case K::LumicastAddress: o.lumicastAddress = ParseIpv4(value); break;
      case K::LumicastRtspPort: o.lumicastRtspPort = Port(value); break;
      case K::LumicastHttpPort: o.lumicastRtspOverHttpPort = Port(value); break;
      case K::WebHttpPort: o.webServerHttpPort = Port(value); break;
      case K::WebHttpsPort: o.webServerHttpsPort = Port(value); break;
      case K::TifInterface: {
        const std::uint32_t address = ParseIpv4(value);
        // As with the trunk interface: the primary server's own address is stored as 0, and only a
        // primary address read earlier in the section counts.
        o.telexTifMasterInterface = address == o.primaryServerAddress ? 0 : address;
        break;
      }
      case K::TifAddress:
        o.telexTifMasterAddress = ParseIpv4(value);
        o.telexTifMasterPort = PortOrFallback(o.telexTifMasterPort, kDefaultTelexPort);
        break;
      case K::TifPort: o.telexTifMasterPort = PortOr(value, kDefaultTelexPort); break;
      case K::TifBackupAddress:
        o.telexTifMasterBackupAddress = ParseIpv4(value);
        o.telexTifMasterBackupPort = PortOrFallback(o.telexTifMasterBackupPort, kDefaultTelexPort);
        break;
      case K::TifBackupPort: o.telexTifMasterBackupPort = PortOr(value, kDefaultTelexPort); break;
      // The present colour is passed in as the fallback, so a line that cannot be read changes
      // nothing.
      case K::VoiceActivityTextColour: o.voiceActivityTextColor = ColourOr(value, o.voiceActivityTextColor); break;
      case K::VoiceActivityBackgroundColour:
        o.voiceActivityBackgroundColor = ColourOr(value, o.voiceActivityBackgroundColor);
        break;
      // Narrowed to 8 bits; WithinRange has looked at this key's number before.
      case K::OutputGainStep: o.audioOutputLevelGainStep = static_cast<std::uint8_t>(ParseNumber(value)); break;
      case K::SipDomain: m_config.System().SetSipDomainName(Utf16ToUtf8(PlainOrQuoted(value))); break;
      case K::SipDomainAuthentication: SetFlag(o.flags, kSipDomainAuthentication, ParseSwitch(value)); break;
      case K::SipRegistrationDelay:
        o.sipRegistrationExpirationDelaySeconds = static_cast<std::uint8_t>(ParseNumber(value));
        break;
      case K::FailoverDelay: o.failoverActivationDelay = Port(value); break;
      case K::FailbackType: {
        // Starts as disabled, which is what gets stored unless FindWord puts another type here;
        // automatic failback needs a word that is recognised.
        int type = kFailbackDisabled;
        FindWord(kFailbackTypeWords, FirstToken(value), type);
        o.failoverAutomaticFailbackType = static_cast<std::uint8_t>(type);
        break;
      }
      case K::FailbackTime: {
        int hours = 0;
        int minutes = 0;
        // Hours and minutes are stored together or not at all, so a time that cannot be read
        // leaves the earlier one whole.
        if (ParseHoursMinutes(value, hours, minutes)) {
          o.failoverAutomaticFailbackHours = static_cast<std::uint16_t>(hours);
          o.failoverAutomaticFailbackMinutes = static_cast<std::uint16_t>(minutes);
        }
        break;
      }
      case K::ArchiveInterval: o.configurationArchiveIntervalHours = Port(value); break;
      case K::Battery0:
      case K::Battery1:
      case K::Battery2:
      case K::Battery3:
      case K::Battery4:
      case K::Battery5: {
        // The distance from Battery0 is the bit number: Battery3 gives 1 << 3 = 8. Each line
        // switches its own bit and leaves the other five messages alone.
        const auto bit = static_cast<std::uint8_t>(1u << (static_cast<int>(key) - static_cast<int>(K::Battery0)));
        SetFlag(o.batteryMessages, bit, ParseSwitch(value));
        break;
      }
      case K::AllowSelectorForSelf: SetFlag(o.flags, kAllowAssignmentOfSelectorForSelf, ParseSwitch(value)); break;
      case K::ConnectSound: m_config.System().SetClientConnectSound(Port(value)); break;
      case K::DisconnectSound: m_config.System().SetClientDisconnectSound(Port(value)); break;
    }
  }
  // Done after the last line because the section may name the ports in any order, and only now are
  // all of them known. Each change that is reported back is logged as a warning.
  for (const std::string& move : SeparateCollidingPorts(o))
    LogActivity("***WARNING*** Configuration file section [%s]: %s", cfgkey::kSystemSettings, move.c_str());
}

// Type and index are remembered from line to line and the name line acts at once, so it must
// follow the other two. A name that comes first would go to type 0, index 0.
void CSystemSectionsReader::ReadExternalSystem(CConfigurationLines& lines) {
  int type = 0;
  int index = 0;
  std::u16string_view line;
  ConfigKeyLine keyLine;
  std::u16string_view values[kMaxLineValues];
  while (lines.NextKeyLine(line)) {
    // A line without a value is skipped here, so values[0] exists in each branch below.
    if (!SplitKeyLine(line, keyLine) || SplitValues(keyLine.rest, values) == 0) continue;
    if (EqualsAscii(keyLine.key, cfgkey::kSystemType)) {
      FindWord(kSystemTypeWords, values[0], type);
    } else if (EqualsAscii(keyLine.key, cfgkey::kSystemIndex)) {
      index = static_cast<int>(ParseNumber(values[0]));
    } else if (EqualsAscii(keyLine.key, cfgkey::kSystemName)) {
      const std::string name = Utf16ToUtf8(QuotedOrWhole(values[0]));
      m_config.SetSystemName(type, index, name);
      // RTS system 31 is how older files named this system itself.
      if (type == kSystemRts && index == 31) m_config.SetSystemName(kSystemLocal, 0, name);
    }
  }
}

// Stores colours, selector spacing and picture files in the user-interface record. Each line is
// first compared with the colour table; only when no colour key fits are the spacing keys and then
// the file names tried. Settings without a line keep their value.
void CSystemSectionsReader::ReadUserInterfaceSettings(CConfigurationLines& lines) {
  tagUserInterfaceSettings& ui = m_config.System().UserInterface();
  // Says what happens to a colour whose alpha byte is 0. Added makes it opaque in every case,
  // AddedIfNotZero leaves a plain 0 as it is, and AsWritten never touches it.
  enum class Alpha { Added, AddedIfNotZero, AsWritten };
  struct ColourKey {
    const char* key;
    std::uint32_t tagUserInterfaceSettings::*field;
    Alpha alpha;
  };
  // One row for each colour: its key, the field it goes to and its alpha rule. A further colour
  // needs only a row here, as the loop below handles them all through the member pointer.
  static constexpr ColourKey kColours[] = {
      {cfgkey::kUiTopBorderBackgroundColor, &tagUserInterfaceSettings::topBorderBackgroundColor, Alpha::Added},
      {cfgkey::kUiBottomBorderBackgroundColor, &tagUserInterfaceSettings::bottomBorderBackgroundColor, Alpha::Added},
      {cfgkey::kUiSelectorWindowBackgroundColor, &tagUserInterfaceSettings::selectorWindowBackgroundColor,
       Alpha::AddedIfNotZero},
      {cfgkey::kUiNormalTextForegroundColor, &tagUserInterfaceSettings::normalTextForegroundColor, Alpha::Added},
      {cfgkey::kUiNormalTextBackgroundColor, &tagUserInterfaceSettings::normalTextBackgroundColor, Alpha::AddedIfNotZero},
      {cfgkey::kUiIlluminatedTextForegroundColor, &tagUserInterfaceSettings::illuminatedTextForegroundColor, Alpha::Added},
      {cfgkey::kUiIlluminatedTextBackgroundColor, &tagUserInterfaceSettings::illuminatedTextBackgroundColor, Alpha::Added},
      {cfgkey::kUiDisabledTextForegroundColor, &tagUserInterfaceSettings::disabledTextForegroundColor,
       Alpha::AddedIfNotZero},
      {cfgkey::kUiDisabledTextBackgroundColor, &tagUserInterfaceSettings::disabledTextBackgroundColor, Alpha::AsWritten}};
  std::u16string_view line;
  ConfigKeyLine keyLine;
  while (lines.NextKeyLine(line)) {
    if (!SplitKeyLine(line, keyLine)) continue;
    const std::u16string_view value = TrimTrailingBlanks(keyLine.rest);
    bool done = false;
    for (const ColourKey& colour : kColours) {
      if (!EqualsAscii(keyLine.key, colour.key)) continue;
      done = true;
      std::uint32_t argb = 0;
      // The colour stays as it was when the text cannot be read. done is already true, so the line
      // is not tried as a spacing or file key afterwards.
      if (!ParseColour(value, argb)) break;
      // Files from before alpha was kept give opaque colours.
      const bool addAlpha = colour.alpha == Alpha::Added || (colour.alpha == Alpha::AddedIfNotZero && argb != 0);
      // Below 0x01000000 the alpha byte is 0. 0x00FF0000 becomes 0xFFFF0000, while 0x80FF0000 has
      // an alpha of its own and is kept. A value of 0 becomes opaque black, 0xFF000000, under
      // Added and stays 0 under AddedIfNotZero.
      if (addAlpha && argb < 0x01000000) argb |= 0xFF000000u;
      StoreField(ui, colour.field, argb);
      break;
    }
    if (done) continue;
    if (EqualsAscii(keyLine.key, cfgkey::kUiSelectorVerticalSpacing)) {
      ui.selectorVerticalSpacing = static_cast<std::uint16_t>(ParseNumber(value));
    } else if (EqualsAscii(keyLine.key, cfgkey::kUiSelectorHorizontalSpacing)) {
      ui.selectorHorizontalSpacing = static_cast<std::uint16_t>(ParseNumber(value));
    } else {
      for (int file = 0; file < kUserInterfaceFileCount; ++file) {
        if (!EqualsAscii(keyLine.key, cfgkey::kUiFileNames[file])) continue;
        // Only a picture the panels can fetch is kept, with its check sum.
        const std::string name = Utf16ToUtf8(PlainOrQuoted(value));
        // When the folder does not hold the file, the entry keeps the name and checksum it had.
        // The sum is computed from the file at each reading and not taken from the configuration
        // file.
        if (IsFileInFolder(m_graphicsFolder, name)) {
          m_config.System().SetUserInterfaceFile(file, name, FileByteSum16(m_graphicsFolder, name));
        }
        break;
      }
    }
  }
}

}  // namespace orun
