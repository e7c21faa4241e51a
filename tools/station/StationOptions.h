#pragma once
// What one run of the test station does, read from its command line:
//   --port N          data port of the Crossbar (required, 1..65535)
//   --host A.B.C.D    its address (default 127.0.0.1)
//   --secondary-host A.B.C.D, --secondary-port N
//                     the system's secondary server, tried when nothing
//                     answers at --host and --port (both or neither)
//   --local A.B.C.D   the station's own address (default: 127.0.0.1 towards
//                     a loopback server, else what the profile holds)
//   --profile S       the registry profile the panel's settings are kept in
//                     (at most 50 characters; default "Station <name>")
//   --name S          login name (required, at most 20 characters)
//   --password S      login password (at most 20 characters; default empty)
//   --talk LABEL      talk on, then off, to this label id (10000..29999)
//   --timeout-ms N    bound of every wait (100..600000; default 10000)
//   --audio           prove the UDP audio path after login and keep audio running
//   --audio-port N    Crossbar's audio port (implies --audio; default: the
//                     port its system options name for the server logged
//                     in to, primary or secondary)
//   --path-tries N    accepted for older command lines: the login proves the
//                     path itself (3 tries of 2 s)
//   --input-device D, --output-device D
//                     run the panel's own audio engine on these sound-server
//                     devices (descriptions; both or neither; imply --audio):
//                     the microphone is sent while talking, the headset
//                     plays what Crossbar sends ("send", "codec" and
//                     "save" are for the UDP audio station without them)
//   --wav FILE        what "send" speaks: a 16-bit mono WAV at the stream's rate
//   --tone HZ         ... or a sine tone of this frequency (default 440 Hz)
//   --record FILE     every frame heard, written as a WAV file at logout
//   --version A.B.C-D the version this Deskset claims (default 4.3.3-1)
//   --client-type N   the client type it logs in as (1..255; default 10, a
//                     desktop panel; 50..99 a Portlink device)
//   --update ANSWER   what the operator answers an offered update: accept
//                     (download, then start the installer), decline, or
//                     cancel (the download after its first block); default decline
//   --secondary       the server at --host and --port is the system's
//                     secondary (no primary is tried): the login proves the
//                     path to the secondary's audio port of the system options
//   --stay            after login (and --talk), stay logged in and follow
//                     commands from standard input (StationCommand.h) until
//                     "quit" or SIGINT/SIGTERM (after the input's end, until
//                     the signal); then log out
//   --reconnect       while staying, a lost link is logged in again as a
//                     panel does: three tries (at once, 5,000 ms after the
//                     first failure, at once), one line each ("link lost",
//                     "reconnect try N: logged in" or "... failed: REASON"),
//                     and the audio resumes on the server logged in to;
//                     without a login the station ends (exit code 2)
#include <cstdint>
#include <string>
#include <vector>

#include "tools/station/StationIdentity.h"

namespace orun {

enum class StationUpdateAnswer { Decline, Accept, Cancel };

struct StationOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  std::string secondaryHost;  // empty: none given
  std::uint16_t secondaryPort = 0;
  std::string localAddress;   // empty: see --local
  std::string profile;        // empty: "Station <name>"
  std::string inputDevice;    // empty: the UDP audio station
  std::string outputDevice;
  std::string name;
  std::string password;
  std::int32_t talkLabel = 0;  // 0: no talk
  int timeoutMs = 10000;
  bool audio = false;
  std::uint16_t audioPort = 0;  // 0: from the system options
  int pathTries = 5;
  std::string wavFile;
  int toneHz = 440;
  std::string recordFile;
  bool stay = false;
  bool reconnect = false;
  bool secondary = false;
  std::uint16_t version[4] = {4, 3, 3, 1};
  std::uint8_t clientType = kStationClientType;
  StationUpdateAnswer update = StationUpdateAnswer::Decline;
  // The station's own command line as an installer receives it (main's
  // arguments without the password); not read from the options.
  std::vector<std::string> commandLine;
};

// False with a one-line reason in error for anything it cannot use; options
// is then unspecified.
[[nodiscard]] bool ParseStationOptions(const std::vector<std::string>& arguments, StationOptions& options,
                                       std::string& error);

}  // namespace orun
