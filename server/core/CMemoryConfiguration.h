/*
 * Answers configuration calls from a script of preset values and counts the requests made. Reads
 * and writes touch no disk: they raise a counter and return the scripted outcome. Setting the
 * primary address changes the script itself and schedules a save, which stays pending until
 * ClearSavePending is called, since WriteFile does not clear it.
 */
#pragma once
// A configuration held only in memory: the built-in defaults, no file. It
// stands in for the configuration store and lets tests script the outcome
// of reads, writes and scheduled saves.
#include <cstdint>
#include <string>

#include "server/core/IServerConfiguration.h"

namespace orun {

// What the configuration reports (tests script reads, writes and options).
struct MemoryConfigurationScript {
  bool readSucceeds = true;
  // Decides the result of both WriteFile and WriteDefaultFile.
  bool writeSucceeds = true;
  std::uint32_t archiveIntervalHours = 0;
  int configuredUsers = 0;
  std::uint32_t sampleRateHz = 48000;
  std::string primaryAddress = "127.0.0.1";
  std::uint16_t primaryDataPort = 7000;
  std::uint16_t secondaryDataPort = 7000;
  std::uint16_t primaryAudioPort = 0;  // 0: the system chooses (tests)
  std::uint16_t secondaryAudioPort = 0;
};

class CMemoryConfiguration : public IServerConfiguration {
 public:
  using Script = MemoryConfigurationScript;
  // What it was asked.
  struct Counts {
    // Calls are counted whether or not the script lets them succeed.
    int reads = 0;
    int defaultWrites = 0;
    int writes = 0;
    int archiveRequests = 0;
  };

  CMemoryConfiguration() = default;
  explicit CMemoryConfiguration(Script script) : m_script(std::move(script)) {}

  void SetFileName(const std::string& path) override { m_fileName = path; }
  const std::string& FileName() const override { return m_fileName; }
  void SetArchiveFolder(const std::string& folder) override { m_archiveFolder = folder; }
  // Not part of IServerConfiguration, so it can be reached only through the concrete type.
  const std::string& ArchiveFolder() const { return m_archiveFolder; }
  bool ReadFile() override;
  bool WriteDefaultFile() override;
  bool WriteFile() override;

  bool IsSavePending() const override { return m_savePending; }
  std::uint64_t SaveDueMs() const override { return m_saveDueMs; }
  // The due time keeps its old value, so SaveDueMs means something only while IsSavePending is
  // true.
  void ClearSavePending() override { m_savePending = false; }
  // Takes a point in time, not a delay. A later call replaces the earlier one: changes at 1000 and
  // 4000 ms, each with a delay of 10000, leave one save due at 14000.
  void ScheduleSave(std::uint64_t dueMs) {
    m_savePending = true;
    m_saveDueMs = dueMs;
  }
  void RequestArchive() override { ++m_counts.archiveRequests; }

  std::uint32_t ArchiveIntervalHours() const override { return m_script.archiveIntervalHours; }
  int ConfiguredUserCount() const override { return m_script.configuredUsers; }
  std::uint32_t AudioSampleRateHz() const override { return m_script.sampleRateHz; }
  std::string PrimaryServerAddress() const override { return m_script.primaryAddress; }
  void SetPrimaryServerAddress(const std::string& address) override;
  std::uint16_t AudioPort(bool primary) const override {
    return primary ? m_script.primaryAudioPort : m_script.secondaryAudioPort;
  }
  std::uint16_t DataPort(bool primary) const override {
    return primary ? m_script.primaryDataPort : m_script.secondaryDataPort;
  }

  // Refers to the live counters, so a kept reference also shows later calls.
  const Counts& GetCounts() const { return m_counts; }

 private:
  Script m_script;
  Counts m_counts;
  std::string m_fileName;
  std::string m_archiveFolder;
  bool m_savePending = false;
  std::uint64_t m_saveDueMs = 0;
};

}  // namespace orun
