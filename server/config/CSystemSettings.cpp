/*
 * Keeps the system options and the user-interface record, and derives the values that hang on
 * another field: the address text, the default ports and the sound checksums. The constructor
 * fills both records with defaults, then runs the sound setters so that the checksums belong to
 * the default ids. Colour and file calls go on to the record helpers, whose bool result is
 * returned unchanged. Storing a sound id or the primary address straight through Options() leaves
 * its derived value as it was.
 */
#include "server/config/CSystemSettings.h"

#include <cstdio>

#include "common/records/RecordDefaults.h"
#include "common/records/RecordFields.h"
#include "common/records/UserInterfaceColors.h"
#include "server/config/FileChecksum.h"
#include "server/config/SystemSounds.h"

namespace orun {

CSystemSettings::CSystemSettings(std::string soundFolder) : m_soundFolder(std::move(soundFolder)) {
  SetDefaultSystemOptions(m_options);
  // Must follow SetDefaultSystemOptions: both sound calls read the default ids it has just stored.
  SetClientConnectSound(m_options.clientConnectSoundId);
  SetClientDisconnectSound(m_options.clientDisconnectSoundId);
  orun::ResetUserInterfaceSettings(m_userInterface);
}

void CSystemSettings::SetPrimaryServerIpAddress(std::uint32_t address) {
  m_options.primaryServerAddress = address;
  std::snprintf(m_primaryAddressText, sizeof m_primaryAddressText, "%s", Ipv4FieldToText(address).c_str());
}

void CSystemSettings::SetTelexTifMasterAddress(bool backup, std::uint32_t address, std::uint16_t port) {
  if (port == 0) port = kTelexDefaultPort;
  if (backup) {
    m_options.telexTifMasterBackupAddress = address;
    m_options.telexTifMasterBackupPort = port;
  } else {
    m_options.telexTifMasterAddress = address;
    m_options.telexTifMasterPort = port;
  }
}

void CSystemSettings::GetTelexTifMasterAddress(bool backup, std::uint32_t& address, std::uint16_t& port) const {
  address = backup ? m_options.telexTifMasterBackupAddress : m_options.telexTifMasterAddress;
  port = backup ? m_options.telexTifMasterBackupPort : m_options.telexTifMasterPort;
}

void CSystemSettings::SetGeoMappingServerAddress(std::uint32_t address, std::uint16_t port) {
  m_options.geoMappingServerAddress = address;
  m_options.geoMappingServerPort = port == 0 ? kGeoMappingDefaultPort : port;
}

void CSystemSettings::SetGeoMappingMissionName(std::string_view name) {
  SetNarrowField(m_options.geoMappingMissionName, name);
}

void CSystemSettings::SetSipDomainName(std::string_view name) { SetNarrowField(m_options.sipDomainName, name); }

std::uint16_t CSystemSettings::SoundChecksum(std::uint16_t soundId) const {
  // The sum is taken when a sound setter runs, so after a sound file is replaced the stored
  // checksum stays old until the id is set again.
  return FileByteSum16(m_soundFolder, GetSystemSoundFileName(soundId));
}

void CSystemSettings::SetClientConnectSound(std::uint16_t soundId) {
  m_options.clientConnectSoundId = soundId;
  m_options.clientConnectSoundChecksum = SoundChecksum(soundId);
}

void CSystemSettings::SetClientDisconnectSound(std::uint16_t soundId) {
  m_options.clientDisconnectSoundId = soundId;
  m_options.clientDisconnectSoundChecksum = SoundChecksum(soundId);
}

bool CSystemSettings::GetUserInterfaceColor(int colour, std::uint32_t& argb) const {
  return orun::GetUserInterfaceColor(m_userInterface, colour, argb);
}

bool CSystemSettings::SetUserInterfaceColor(int colour, std::uint32_t argb) {
  return orun::SetUserInterfaceColor(m_userInterface, colour, argb);
}

bool CSystemSettings::SetUserInterfaceFile(int file, std::string_view name, std::uint16_t checksum) {
  return orun::SetUserInterfaceFile(m_userInterface, file, name, checksum);
}

// The orun:: is needed: without it the name would find this member first, and it would call itself
// without end.
void CSystemSettings::ResetUserInterfaceSettings() { orun::ResetUserInterfaceSettings(m_userInterface); }

}  // namespace orun
