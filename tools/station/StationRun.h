#pragma once
// One run of the test station: connect, handshake as a Deskset, log in and
// read the initial configuration to its end (the panels' login part, which
// also proves the UDP audio path), optionally start its audio, optionally talk on and off to a label, optionally
// stay and follow commands from standard input, log out. Prints one line
// per step on out ("handshake: compatible", "login: accepted client 3",
// "configuration: 15 messages", "audio path: proven on try 1 (port 40000)",
// "talk on 10004: sent", "talk off 10004: sent", "logout: done") and a
// line "error: ..." on err when a step fails.
#include <cstdio>

#include "platform/CWakeFd.h"
#include "tools/station/StationOptions.h"

namespace orun {

enum class StationResult : int {
  Ok = 0,
  UsageError = 1,     // the command line (main's own), or a bad command
  LinkFailed = 2,     // no connection, or the link ended early
  Incompatible = 3,   // Crossbar refused this Deskset version
  LoginRejected = 4,  // with the reason Crossbar gave
  ProtocolError = 5,  // a malformed or missing answer within the time-out
  AudioFailed = 6,    // no audio path, or a stream the codec layer cannot make
  SettingsError = 7,  // a key setting of its profile cannot be used
};

// stop, when given, ends a staying station as "quit" does.
[[nodiscard]] StationResult RunStation(const StationOptions& options, std::FILE* out, std::FILE* err,
                                       const CWakeFd* stop = nullptr);

}  // namespace orun
