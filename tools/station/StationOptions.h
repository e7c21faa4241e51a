#pragma once
// What one run of the test station does, read from its command line:
//   --port N          data port of the Crossbar (required, 1..65535)
//   --host A.B.C.D    its address (default 127.0.0.1)
//   --name S          login name (required, at most 20 characters)
//   --password S      login password (at most 20 characters; default empty)
//   --talk LABEL      talk on, then off, to this label id (10000..29999)
//   --timeout-ms N    bound of every wait (100..600000; default 10000)
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

struct StationOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  std::string name;
  std::string password;
  std::int32_t talkLabel = 0;  // 0: no talk
  int timeoutMs = 10000;
};

// False with a one-line reason in error for anything it cannot use; options
// is then unspecified.
[[nodiscard]] bool ParseStationOptions(const std::vector<std::string>& arguments, StationOptions& options,
                                       std::string& error);

}  // namespace orun
