#pragma once
// The writers of a client's audio settings and options (the audio table and
// the panel, SIP and RTSP option tables of SystemConfiguration.txt).
//
// For a client, a value equal to the default of its kind is passed to the
// sink as KeyUse::FileOmits: the file leaves it out (the reader starts every
// client from the defaults), the JSON view still shows it. For the defaults
// section (index -1) every key is written, except the keys that belong to
// single clients only (ports, targets, file names, digits).
//
// Threads: reads the configuration in place; call from the thread that
// writes the configuration file.
#include "server/config/IConfigurationSink.h"

namespace orun {

class CConfigurationData;

class CClientSettingsWriter {
 public:
  explicit CClientSettingsWriter(const CConfigurationData& config) : m_config(config) {}

  // Client 0..999, or -1 for the default audio settings.
  void WriteAudioSettings(IConfigurationSink& sink, int index) const;
  // The options table that fits the client's type.
  void WriteClientOptions(IConfigurationSink& sink, int client) const;
  // Client, or -1 for the panel default.
  void WritePanelOptions(IConfigurationSink& sink, int index) const;
  // Client, or -1 for the SIP default.
  void WriteSipOptions(IConfigurationSink& sink, int index) const;
  // Always written in full: RTSP sources have no defaults to compare with.
  void WriteRtspOptions(IConfigurationSink& sink, int client) const;

 private:
  const CConfigurationData& m_config;
};

}  // namespace orun
