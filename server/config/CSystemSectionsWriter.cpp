/*
 * Turns the system-wide part of the configuration into sections and key lines and hands them one
 * by one to an IConfigurationSink. A section method takes its values from m_config, opens a
 * section, sends the keys in a fixed order and closes it; the methods share no other state, so the
 * order of the sections is up to the caller. Small helpers decide whether an address or port gets
 * a line at all. They rest on one rule: a line may be left out only when reading a file without it
 * gives the same value back.
 */
#include "server/config/CSystemSectionsWriter.h"

#include <cstdio>
#include <cstring>

#include "common/records/RecordDefaults.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

// Ports that read back as a default when stored as 0 are written as that default.
constexpr std::uint16_t kDefaultLumicastRtspPort = 8554;
constexpr std::uint16_t kDefaultLumicastHttpPort = 8080;

// Changes only what is written, not the stored field: a stored port 0 goes out as the fallback, so
// 0 with fallback 8554 gives 8554, while 9000 stays 9000.
std::uint16_t OrDefault(std::uint16_t port, std::uint16_t fallback) { return port != 0 ? port : fallback; }

// A port that goes with an address is written with it, and without it too
// when it is not what a file without the line reads: a port given alone is
// kept through a save.
void PortWith(IConfigurationSink& sink, bool withAddress, const char* key, std::uint16_t port, std::uint16_t absent) {
  // With an absent value of 5000 and no address, a port of 5000 gets no line, but 5001 does. A
  // port of 0 is also written then, since it differs from 5000 and would otherwise read back as
  // 5000.
  if (withAddress || port != absent) sink.Key(key, ConfigValue::Number(port));
}

// An address line when the address is set, then its port (see PortWith).
void AddressAndPort(IConfigurationSink& sink, const char* addressKey, std::uint32_t address, const char* portKey,
                    std::uint16_t port, std::uint16_t absent) {
  // Address 0 means not set. The port is still passed on in that case, with withAddress false, so
  // that PortWith can keep one that differs from the default.
  if (address != 0) sink.Key(addressKey, ConfigValue::Ipv4(address));
  PortWith(sink, address != 0, portKey, port, absent);
}

void AddressIfSet(IConfigurationSink& sink, const char* key, std::uint32_t address) {
  if (address != 0) sink.Key(key, ConfigValue::Ipv4(address));
}

// A quoted credential text that must not be empty: one blank stands for empty.
void CredentialText(IConfigurationSink& sink, const char* key, std::u16string_view text) {
  // Both branches are wrapped in ConfigText because a narrow literal and a UTF-16 view have no
  // common type for the conditional.
  sink.Key(key, ConfigValue::Quoted(text.empty() ? ConfigText(" ") : ConfigText(text)));
}

}  // namespace

void CSystemSectionsWriter::WriteFileInformation(IConfigurationSink& sink) const {
  sink.BeginSection(cfgkey::kFileInformation);
  // The number is the constant of the current layout, not the version of the file the
  // configuration was read from, so saving a configuration read from an older file marks it as
  // current.
  sink.Key(cfgkey::kFileVersion, ConfigValue::Number(cfgkey::kCurrentFileVersion));
  // 0 means that no change time is known; the line is then left out, which leaves a reader's
  // lastChangeMs at its initial 0.
  if (const std::uint64_t changed = m_config.LastChangeMs(); changed != 0)
    sink.Key(cfgkey::kLastChangeTime, ConfigValue::Number(static_cast<std::int64_t>(changed)));
  // Lineage 0 means none, and the reader's hasLineage depends on the same rule, so no line is
  // written for it.
  if (const std::uint64_t lineage = m_config.Lineage(); lineage != 0) {
    // Sixteen hex digits and the terminating zero.
    char text[17];
    // Padded to a fixed width: 0x1a2b becomes 0000000000001a2b. As hex text the full 64 bits
    // survive, also with the top bit set, where a cast to int64_t like the one for the change time
    // would turn negative.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(lineage));
    sink.Key(cfgkey::kConfigurationLineage, ConfigValue::Plain(std::string_view(text)));
  }
  sink.EndSection();
}

void CSystemSectionsWriter::WriteSystemSettings(IConfigurationSink& sink) const {
  sink.BeginSection(cfgkey::kSystemSettings);
  WriteSystemSettingsKeys(sink);
  sink.EndSection();
}

// Sends the keys alone and leaves opening and closing the section to the caller, as
// WriteSystemSettings does.
void CSystemSectionsWriter::WriteSystemSettingsKeys(IConfigurationSink& sink) const {
  const tagSystemOptions& o = m_config.System().Options();
  // What reading a file without a line leaves in its field.
  tagSystemOptions absent;
  // Must run before the first comparison below and must match what the reader starts from. If the
  // two differed, a port equal to the default here would be left out and come back as another
  // number.
  SetDefaultSystemOptions(absent);
  // Without a default credentials record neither login line is written. With one, both are, even
  // if the texts are empty.
  if (const tagClientCredentials* master = m_config.Credentials().Get(kDefaultRecord)) {
    const auto name = CopyWideField(master->loginName);
    const auto password = CopyWideField(master->loginPassword);
    CredentialText(sink, cfgkey::kAdministratorLoginName, name.View());
    CredentialText(sink, cfgkey::kAdministratorLoginPassword, password.View());
  }
  sink.Key(cfgkey::kAudioMixSampleRate, ConfigValue::Number(o.audioMixSampleRateHz));
  sink.Key(cfgkey::kPrimaryServerAddress, ConfigValue::Ipv4(o.primaryServerAddress));
  AddressIfSet(sink, cfgkey::kPrimaryServerNatAddress, o.primaryServerNatAddress);
  // The primary server's ports are written whatever their value, unlike the optional ports further
  // down, which may be left out.
  sink.Key(cfgkey::kPrimaryServerDataPort, ConfigValue::Number(o.primaryServerDataPort));
  sink.Key(cfgkey::kPrimaryServerAudioPort, ConfigValue::Number(o.primaryServerAudioPort));
  sink.Key(cfgkey::kPrimaryServerSipPort, ConfigValue::Number(o.primaryServerSipPort));
  sink.Key(cfgkey::kRtpAudioPortBase, ConfigValue::Number(o.rtpAudioPortBase));
  // The partner's lines with its address, and any of them given without it.
  const bool partner = o.secondaryServerAddress != 0;
  AddressIfSet(sink, cfgkey::kSecondaryServerAddress, o.secondaryServerAddress);
  AddressIfSet(sink, cfgkey::kSecondaryServerNatAddress, o.secondaryServerNatAddress);
  // withAddress is false on purpose: these two ports get a line only when they are not 0, whether
  // or not the partner's address is set.
  PortWith(sink, false, cfgkey::kSecondaryServerDataPort, o.secondaryServerDataPort, 0);
  PortWith(sink, false, cfgkey::kSecondaryServerAudioPort, o.secondaryServerAudioPort, 0);
  // With a partner this port is written even when it equals the default; without one, only when it
  // differs.
  PortWith(sink, partner, cfgkey::kFailoverDataPort, o.failoverDataPort, absent.failoverDataPort);
  AddressIfSet(sink, cfgkey::kTelexTrunkMasterInterface, o.telexTrunkMasterInterface);
  AddressAndPort(sink, cfgkey::kTelexTrunkMasterAddress, o.telexTrunkMasterAddress, cfgkey::kTelexTrunkMasterPort,
                 o.telexTrunkMasterPort, absent.telexTrunkMasterPort);
  AddressAndPort(sink, cfgkey::kTelexTrunkMasterBackupAddress, o.telexTrunkMasterBackupAddress, cfgkey::kTelexTrunkMasterBackupPort,
                 o.telexTrunkMasterBackupPort, absent.telexTrunkMasterBackupPort);
  sink.Key(cfgkey::kIgnore8CharacterUnicodeAlphas, ConfigValue::Switch(TestFlag(o.flags, kIgnore8CharacterUnicodeAlphas)));
  AddressIfSet(sink, cfgkey::kDelecOratisInterface, o.delecOratisInterface);
  // The fields count the links from 0 and the keys from 1: link 0 gives the suffix _1 and link 5
  // gives _6. Each port is compared with the default of its own link.
  for (int link = 0; link < 6; ++link) {
    char addressKey[64];
    char portKey[64];
    std::snprintf(addressKey, sizeof addressKey, "%s_%1d", cfgkey::kDelecOratisAddressPrefix, link + 1);
    std::snprintf(portKey, sizeof portKey, "%s_%1d", cfgkey::kDelecOratisPortPrefix, link + 1);
    AddressAndPort(sink, addressKey, o.delecOratisAddress[link], portKey, o.delecOratisPort[link],
                   absent.delecOratisPort[link]);
  }
  AddressAndPort(sink, cfgkey::kGeoMappingServerAddress, o.geoMappingServerAddress, cfgkey::kGeoMappingServerPort,
                 o.geoMappingServerPort, absent.geoMappingServerPort);
  if (const std::string_view mission = NarrowFieldView(o.geoMappingMissionName); !mission.empty()) {
    sink.Key(cfgkey::kGeoMappingMissionName, ConfigValue::Quoted(mission));
  }
  AddressIfSet(sink, cfgkey::kLumicastAddress, o.lumicastAddress);
  sink.Key(cfgkey::kLumicastRtspPort, ConfigValue::Number(OrDefault(o.lumicastRtspPort, kDefaultLumicastRtspPort)));
  sink.Key(cfgkey::kLumicastRtspOverHttpPort,
           ConfigValue::Number(OrDefault(o.lumicastRtspOverHttpPort, kDefaultLumicastHttpPort)));
  sink.Key(cfgkey::kWebServerHttpPort, ConfigValue::Number(o.webServerHttpPort));
  sink.Key(cfgkey::kWebServerHttpsPort, ConfigValue::Number(o.webServerHttpsPort));
  AddressIfSet(sink, cfgkey::kTelexTifMasterInterface, o.telexTifMasterInterface);
  AddressAndPort(sink, cfgkey::kTelexTifMasterAddress, o.telexTifMasterAddress, cfgkey::kTelexTifMasterPort,
                 o.telexTifMasterPort, absent.telexTifMasterPort);
  AddressAndPort(sink, cfgkey::kTelexTifMasterBackupAddress, o.telexTifMasterBackupAddress, cfgkey::kTelexTifMasterBackupPort,
                 o.telexTifMasterBackupPort, absent.telexTifMasterBackupPort);
  sink.Key(cfgkey::kVoiceActivityTextColor, ConfigValue::Colour(o.voiceActivityTextColor));
  sink.Key(cfgkey::kVoiceActivityBackgroundColor, ConfigValue::Colour(o.voiceActivityBackgroundColor));
  // The start value 0 makes sure a defined number is written even if the getter leaves the
  // variable alone; its result is not looked at here.
  std::uint8_t gainStep = 0;
  m_config.GetAudioOutputLevelGainStep(gainStep);
  sink.Key(cfgkey::kAudioOutputLevelGainStep, ConfigValue::Number(gainStep));
  if (const std::string_view domain = NarrowFieldView(o.sipDomainName); !domain.empty()) {
    sink.Key(cfgkey::kSipDomainName, ConfigValue::Plain(domain));
  }
  sink.Key(cfgkey::kSipDomainAuthentication, ConfigValue::Switch(TestFlag(o.flags, kSipDomainAuthentication)));
  sink.Key(cfgkey::kSipRegistrationExpirationDelay, ConfigValue::Number(o.sipRegistrationExpirationDelaySeconds));
  sink.Key(cfgkey::kFailoverActivationDelay, ConfigValue::Number(o.failoverActivationDelay));
  sink.Key(cfgkey::kFailoverAutomaticFailbackType,
           ConfigValue::Word(WordOrInvalid(kFailbackTypeWords, o.failoverAutomaticFailbackType)));
  // Written whatever failback type is chosen, so the time is kept while another type is in use.
  sink.Key(cfgkey::kFailoverAutomaticFailbackTime,
           ConfigValue::HoursMinutes(o.failoverAutomaticFailbackHours, o.failoverAutomaticFailbackMinutes));
  sink.Key(cfgkey::kConfigurationArchiveInterval, ConfigValue::Number(o.configurationArchiveIntervalHours));
  // One line for each set bit, none for a clear one: batteryMessages 5 (binary 000101) gives the
  // lines of entries 0 and 2. Bits above the sixth are not looked at.
  for (int bit = 0; bit < 6; ++bit) {
    // The code does not know which kind of sink it has; the KeyUse mark passes that choice to the
    // sink.
    if (o.batteryMessages & (1u << bit)) sink.Key(cfgkey::kBatteryLevelMessages[bit], ConfigValue::Switch(true), KeyUse::FileOnly);
  }
  sink.Key(cfgkey::kAllowAssignmentOfSelectorForSelf,
           ConfigValue::Switch(TestFlag(o.flags, kAllowAssignmentOfSelectorForSelf)));
  // The file's layout reads these and never writes them; the JSON view shows them.
  sink.Key(cfgkey::kClientConnectSoundId, ConfigValue::Number(o.clientConnectSoundId), KeyUse::FileOmits);
  sink.Key(cfgkey::kClientDisconnectSoundId, ConfigValue::Number(o.clientDisconnectSoundId), KeyUse::FileOmits);
}

// RTS slot 31 also names this system on reading: the local system's own
// section would only repeat it.
bool CSystemSectionsWriter::IsNamedByRtsSlot31(int category, int index) const {
  // The category and index are tested first, so the names are compared for local system 0 alone.
  // If its name differs from that of RTS slot 31, it keeps its own section.
  return category == kSystemLocal && index == 0 &&
         m_config.GetSystemName(kSystemRts, 31) == m_config.GetSystemName(kSystemLocal, 0);
}

void CSystemSectionsWriter::WriteExternalSystems(IConfigurationSink& sink) const {
  const int count = m_config.SystemListCount();
  const tagSystemListItem* records = m_config.SystemListRecords();
  // The loops set the order of the sections by category and then index, whatever the order of the
  // records: local 2, RTS 5, RTS 1 come out as RTS 1, RTS 5, local 2. Records of another category
  // or with an index outside the range get no section.
  for (const int category : {kSystemRts, kSystemLocal, kSystemDelec}) {
    for (int index = 0; index < kMaxLocalSystems; ++index) {
      for (int slot = 0; slot < count; ++slot) {
        const tagSystemListItem& item = records[slot];
        if (item.category != category || item.index != index) continue;
        const auto name = CopyWideField(item.name);
        // The break leaves only the search through the records and goes on with the next index.
        // The first match decides, so a later record with the same category and index is not
        // tried, even when this one has no name.
        if (name.length == 0 || IsNamedByRtsSlot31(category, index)) break;
        // "[~name~]": the name between the two marks.
        char16_t header[sizeof item.name / sizeof(char16_t) + 2];
        // The buffer has room for a name that fills its field plus the two marks. It gets no
        // terminating zero, since the view carries the length: the name AB gives ~AB~ with length
        // 4.
        header[0] = u'~';
        // memcpy counts bytes, while name.length counts UTF-16 units.
        std::memcpy(header + 1, name.text, name.length * sizeof(char16_t));
        header[name.length + 1] = u'~';
        sink.BeginSection(std::u16string_view(header, name.length + 2));
        sink.Key(cfgkey::kSystemType, ConfigValue::Word(WordOrInvalid(kSystemTypeWords, category)));
        sink.Key(cfgkey::kSystemIndex, ConfigValue::Number(index));
        sink.Key(cfgkey::kSystemName, ConfigValue::Quoted(name.View()));
        sink.EndSection();
        // One section for each category and index: duplicates after the first match are passed
        // over.
        break;
      }
    }
  }
}

// Colours and spacings are written without comparing them with defaults; only the file names can
// be missing from the section.
void CSystemSectionsWriter::WriteUserInterfaceSettings(IConfigurationSink& sink) const {
  const tagUserInterfaceSettings& ui = m_config.System().UserInterface();
  sink.BeginSection(cfgkey::kUserInterfaceSettings);
  sink.Key(cfgkey::kUiTopBorderBackgroundColor, ConfigValue::Colour(ui.topBorderBackgroundColor));
  sink.Key(cfgkey::kUiBottomBorderBackgroundColor, ConfigValue::Colour(ui.bottomBorderBackgroundColor));
  sink.Key(cfgkey::kUiSelectorWindowBackgroundColor, ConfigValue::Colour(ui.selectorWindowBackgroundColor));
  sink.Key(cfgkey::kUiNormalTextForegroundColor, ConfigValue::Colour(ui.normalTextForegroundColor));
  sink.Key(cfgkey::kUiNormalTextBackgroundColor, ConfigValue::Colour(ui.normalTextBackgroundColor));
  sink.Key(cfgkey::kUiIlluminatedTextForegroundColor, ConfigValue::Colour(ui.illuminatedTextForegroundColor));
  sink.Key(cfgkey::kUiIlluminatedTextBackgroundColor, ConfigValue::Colour(ui.illuminatedTextBackgroundColor));
  sink.Key(cfgkey::kUiDisabledTextForegroundColor, ConfigValue::Colour(ui.disabledTextForegroundColor));
  sink.Key(cfgkey::kUiDisabledTextBackgroundColor, ConfigValue::Colour(ui.disabledTextBackgroundColor));
  sink.Key(cfgkey::kUiSelectorVerticalSpacing, ConfigValue::Number(ui.selectorVerticalSpacing));
  sink.Key(cfgkey::kUiSelectorHorizontalSpacing, ConfigValue::Number(ui.selectorHorizontalSpacing));
  // The same index picks the file and its key, so kUiFileNames must keep the order of ui.files and
  // have an entry for each of them.
  for (int file = 0; file < kUserInterfaceFileCount; ++file) {
    const auto name = CopyWideField(ui.files[file].fileName);
    if (name.length > 0) sink.Key(cfgkey::kUiFileNames[file], ConfigValue::Plain(name.View()));
  }
  sink.EndSection();
}

}  // namespace orun
