#pragma once
// What the application thread needs of the configuration object: reading and
// writing its file, the scheduled save, the archive request and a few system
// options. The configuration store implements it; CMemoryConfiguration
// stands in until then.
//
// Threads: created, used and destroyed by the application thread; other
// threads reach the configuration through the store's own interfaces.
#include <cstdint>
#include <string>

namespace orun {

class IServerConfiguration {
 public:
  virtual ~IServerConfiguration() = default;

  virtual void SetFileName(const std::string& path) = 0;
  virtual const std::string& FileName() const = 0;
  virtual void SetArchiveFolder(const std::string& folder) = 0;
  // Reads the file; false when it is missing or cannot be read.
  [[nodiscard]] virtual bool ReadFile() = 0;
  // Writes a new file from the built-in defaults.
  [[nodiscard]] virtual bool WriteDefaultFile() = 0;
  // Writes the current configuration (and archives it when an archive is requested).
  [[nodiscard]] virtual bool WriteFile() = 0;

  // The scheduled save: pending flag and due time on the process clock.
  virtual bool IsSavePending() const = 0;
  virtual std::uint64_t SaveDueMs() const = 0;
  virtual void ClearSavePending() = 0;
  virtual void RequestArchive() = 0;

  // CONFIGURATION_ARCHIVE_INTERVAL_TIME_IN_HOURS
  virtual std::uint32_t ArchiveIntervalHours() const = 0;
  virtual int ConfiguredUserCount() const = 0;
  // AUDIO_MIX_SAMPLE_RATE_IN_HZ
  virtual std::uint32_t AudioSampleRateHz() const = 0;
  // IP_ADDRESS_FOR_PRIMARY_SERVER; storing it schedules a save.
  virtual std::string PrimaryServerAddress() const = 0;
  virtual void SetPrimaryServerAddress(const std::string& address) = 0;
  // IP_PORT_FOR_PRIMARY_SERVER_DATA or IP_PORT_FOR_SECONDARY_SERVER_DATA.
  virtual std::uint16_t DataPort(bool primary) const = 0;
  // IP_PORT_FOR_PRIMARY_SERVER_AUDIO or IP_PORT_FOR_SECONDARY_SERVER_AUDIO.
  virtual std::uint16_t AudioPort(bool primary) const = 0;
};

}  // namespace orun
