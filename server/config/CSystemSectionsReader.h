#pragma once
// The reader of the sections of SystemConfiguration.txt that are not about
// single labels: [FILE_INFORMATION], [SYSTEM_SETTINGS], the external-system
// sections "[~name~]" and [USER_INTERFACE_SETTINGS]; the other direction of
// CSystemSectionsWriter. Each call reads the key lines of one section, up
// to the next header; unknown keys are skipped.
//
// Threads: the thread that reads the configuration file.
#include <cstdint>
#include <string>

#include "server/config/CConfigurationLines.h"

namespace orun {

class CConfigurationData;

class CSystemSectionsReader {
 public:
  // graphicsFolder: where the panels' picture files are looked up.
  CSystemSectionsReader(CConfigurationData& config, std::string graphicsFolder)
      : m_config(config), m_graphicsFolder(std::move(graphicsFolder)) {}

  // What [FILE_INFORMATION] says beyond the version.
  struct FileHistory {
    std::uint64_t lastChangeMs = 0;  // "LAST_CHANGE_TIME"
    std::uint64_t lineage = 0;       // "CONFIGURATION_LINEAGE"
    bool hasLineage = false;         // the section named a lineage (not 0)
  };
  // The last "FILE_VERSION" of the section; version keeps its value when
  // the section has none. history, when given, takes the last of each of
  // its keys (each keeps its value when the section has none).
  static void ReadFileInformation(CConfigurationLines& lines, int& version, FileHistory* history = nullptr);
  // version 1 first gives the master administrator its old built-in login.
  void ReadSystemSettings(CConfigurationLines& lines, int version);
  void ReadExternalSystem(CConfigurationLines& lines);
  void ReadUserInterfaceSettings(CConfigurationLines& lines);

 private:
  CConfigurationData& m_config;
  std::string m_graphicsFolder;
};

}  // namespace orun
