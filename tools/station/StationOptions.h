#pragma once
// What one run of the test station does, read from its command line:
//   --port N          data port of the Crossbar (required, 1..65535)
//   --host A.B.C.D    its address (default 127.0.0.1)
//   --name S          login name (required, at most 20 characters)
//   --password S      login password (at most 20 characters; default empty)
//   --talk LABEL      talk on, then off, to this label id (10000..29999)
//   --timeout-ms N    bound of every wait (100..600000; default 10000)
//   --audio           prove the UDP audio path after login and keep audio running
//   --audio-port N    Crossbar's audio port (implies --audio; default: the
//                     port its system options name)
//   --path-tries N    accepted for older command lines: the login proves the
//                     path itself (3 tries of 2 s)
//   --wav FILE        what "send" speaks: a 16-bit mono WAV at the stream's rate
//   --tone HZ         ... or a sine tone of this frequency (default 440 Hz)
//   --record FILE     every frame heard, written as a WAV file at logout
//   --version A.B.C-D the version this Deskset claims (default 4.3.3-1)
//   --update ANSWER   what the operator answers an offered update: accept
//                     (download, then start the installer), decline, or
//                     cancel (the download after its first block); default decline
//   --stay            after login (and --talk), stay logged in and follow
//                     commands from standard input (StationCommand.h) until
//                     "quit" or SIGINT/SIGTERM (after the input's end, until
//                     the signal); then log out
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

enum class StationUpdateAnswer { Decline, Accept, Cancel };

struct StationOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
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
  std::uint16_t version[4] = {4, 3, 3, 1};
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
