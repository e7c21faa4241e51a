// orun-station: logs in to a running Crossbar as a Deskset, reads its initial
// configuration, optionally talks on and off to a label, and logs out; one
// line per step. Exit code 0 on success, else a StationResult.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/station/StationOptions.h"
#include "tools/station/StationRun.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orun::StationOptions options;
  std::string error;
  if (!orun::ParseStationOptions(arguments, options, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: orun-station --port N --name S [--password S] [--host A.B.C.D] [--talk LABEL] "
                 "[--timeout-ms N]\n");
    return static_cast<int>(orun::StationResult::UsageError);
  }
  return static_cast<int>(orun::RunStation(options, stdout, stderr));
}
