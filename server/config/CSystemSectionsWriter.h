#pragma once
// The writers of the system-wide sections of SystemConfiguration.txt:
// [FILE_INFORMATION], [SYSTEM_SETTINGS], one "[~name~]" section per known
// system and [USER_INTERFACE_SETTINGS]. Each writes its section into a sink
// with the keys, conditions and order of the file.
//
// Threads: reads the configuration in place; call from the thread that
// writes the configuration file.
#include "server/config/IConfigurationSink.h"

namespace orun {

class CConfigurationData;

class CSystemSectionsWriter {
 public:
  explicit CSystemSectionsWriter(const CConfigurationData& config) : m_config(config) {}

  void WriteFileInformation(IConfigurationSink& sink) const;
  // The keys only (the JSON view fills an object with them); WriteSystemSettings
  // wraps them in their section.
  void WriteSystemSettingsKeys(IConfigurationSink& sink) const;
  void WriteSystemSettings(IConfigurationSink& sink) const;
  // One section per named system: RTS systems first (the layout readers have
  // always known), then the systems of this product, then Delec systems, so
  // the local system's own name is read last and wins over the older rule
  // that RTS system 31 names it. The local system's section is left out when
  // RTS system 31 already carries its name.
  void WriteExternalSystems(IConfigurationSink& sink) const;
  void WriteUserInterfaceSettings(IConfigurationSink& sink) const;

 private:
  bool IsNamedByRtsSlot31(int category, int index) const;

  const CConfigurationData& m_config;
};

}  // namespace orun
