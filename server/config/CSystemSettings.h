#pragma once
// The system-wide records: system options and the panels' user-interface
// settings, with the setters that do more than store a field. Plain fields
// are written through Options() and UserInterface(); nothing here marks
// changes or asks for a save (the configuration object does where needed).
//
// Threads: guarded by the configuration store's lock (contract at the top of
// CConfigurationData.h): changed under its edit lock, read under its read lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/SystemRecords.h"

namespace orun {

class CSystemSettings {
 public:
  // What a port of 0 stands for.
  static constexpr std::uint16_t kTelexDefaultPort = 27415;       // Telex trunk and TIF masters
  static constexpr std::uint16_t kGeoMappingDefaultPort = 8090;
  static constexpr std::uint16_t kDelecOratisDefaultPort = 6551;

  // soundFolder: where the connect and disconnect sounds are summed.
  explicit CSystemSettings(std::string soundFolder);

  tagSystemOptions& Options() { return m_options; }
  const tagSystemOptions& Options() const { return m_options; }
  tagUserInterfaceSettings& UserInterface() { return m_userInterface; }
  const tagUserInterfaceSettings& UserInterface() const { return m_userInterface; }

  // Stores the address and rewrites its text ("%d.%d.%d.%d", lowest byte first).
  void SetPrimaryServerIpAddress(std::uint32_t address);
  std::string PrimaryServerAddressText() const { return m_primaryAddressText; }
  // Main (backup false) or backup pair; a port of 0 is stored as 27415.
  void SetTelexTifMasterAddress(bool backup, std::uint32_t address, std::uint16_t port);
  void GetTelexTifMasterAddress(bool backup, std::uint32_t& address, std::uint16_t& port) const;
  // A port of 0 is stored as 8090.
  void SetGeoMappingServerAddress(std::uint32_t address, std::uint16_t port);
  // At most 10 characters.
  void SetGeoMappingMissionName(std::string_view name);
  // Clears the field, then stores at most 50 characters.
  void SetSipDomainName(std::string_view name);
  // Stores the sound id and the byte sum of its file in the sound folder.
  void SetClientConnectSound(std::uint16_t soundId);
  void SetClientDisconnectSound(std::uint16_t soundId);

  // Colours 0..7 and files 0..2 as the panels number them; false otherwise.
  bool GetUserInterfaceColor(int colour, std::uint32_t& argb) const;
  bool SetUserInterfaceColor(int colour, std::uint32_t argb);
  bool SetUserInterfaceFile(int file, std::string_view name, std::uint16_t checksum);
  // Clears the record and writes the defaults.
  void ResetUserInterfaceSettings();

 private:
  std::uint16_t SoundChecksum(std::uint16_t soundId) const;

  std::string m_soundFolder;
  tagSystemOptions m_options;
  tagUserInterfaceSettings m_userInterface;
  char m_primaryAddressText[16] = "0.0.0.0";
};

}  // namespace orun
