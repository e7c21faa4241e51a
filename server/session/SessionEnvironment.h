#pragma once
// Everything a client session reaches outside itself: the configuration,
// the process-wide tables, the other sessions and the external links. The
// process has one (ProcessSessionEnvironment); tests build their own.
//
// Threads: the application thread fills it before the sessions are made and
// the server threads started (thread start orders the stores before every
// use); afterwards it is only read.
#include <cstdint>
#include <string>

namespace orun {

class CConfigurationData;
class CPreRecordedAudioSourceList;
class CSessionTables;
class CClientSessionTable;
class ITelexTrunkLink;
class IDelecLink;
class IPresenceLinks;

struct SessionEnvironment {
  CConfigurationData* configuration = nullptr;  // none: sessions do nothing that needs it
  CSessionTables* tables = nullptr;
  CClientSessionTable* sessions = nullptr;
  ITelexTrunkLink* telex = nullptr;
  IDelecLink* delec = nullptr;
  IPresenceLinks* presence = nullptr;
  // Recorded prompts: the mixer's list (none: nothing is played), the sound
  // folder and the system sample rate the files are converted to.
  CPreRecordedAudioSourceList* prompts = nullptr;
  std::string soundFolder;
  std::uint32_t systemRateHz = 48000;
};

// The process's environment: its tables, session table and link stand-ins;
// the configuration is set by whoever loads the store, the links by the
// application that builds them.
SessionEnvironment& ProcessSessionEnvironment();

}  // namespace orun
