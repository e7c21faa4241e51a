#pragma once
// The reader of a client's audio settings and options (the audio, panel,
// SIP and RTSP option tables of SystemConfiguration.txt); the other
// direction of CClientSettingsWriter. A client's options are written into
// the layout of its client type only: a panel key in a SIP client's section
// (or the other way round) is skipped, never stored over another layout's
// field. In the defaults section (index -1) the audio keys fill the default
// audio settings, the panel keys the panel default and the SIP keys the SIP
// default; keys that belong to single clients are skipped there. A value
// that cannot be served (a codec this build cannot create) is refused: the
// record keeps what it held, and the caller says so. A number outside its
// setting's range (SettingRanges.h) is never narrowed into the field: the
// nearest valid value is stored instead, and the caller says so.
//
// Threads: the thread that reads the configuration file.
#include <string>
#include <string_view>

namespace orun {

class CConfigurationData;

enum class SettingOutcome {
  NotMine,  // the key belongs to none of these tables
  Taken,
  Refused,   // the value cannot be served; nothing changed
  Replaced,  // the value lies outside its range: the nearest valid one was taken (see Note())
};

class CClientSettingsReader {
 public:
  // soundFolder: where ring-tone and answer sound files must exist.
  CClientSettingsReader(CConfigurationData& config, std::string soundFolder)
      : m_config(config), m_soundFolder(std::move(soundFolder)) {}

  // Applies one key line (its values split at commas) to a client 0..999 or
  // to the defaults (-1).
  SettingOutcome Apply(std::u16string_view key, const std::u16string_view* values, int count, int index);
  // Why the last Apply refused or replaced its value: "AUDIO_FRAMES_PER_PACKET
  // -3 is outside 1 to 5; 1 is used instead", "AUDIO_CODEC 3 (iLBC) cannot
  // be created here".
  const std::string& Note() const { return m_note; }

 private:
  CConfigurationData& m_config;
  std::string m_soundFolder;
  std::string m_note;
};

}  // namespace orun
