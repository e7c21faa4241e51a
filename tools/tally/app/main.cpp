// orun-tally-display --port P [--host A] [--version M.m.t-b] [--keepalives]
// Links to Crossbar as a tally display and prints every frame it receives
// until the server closes the link or the program is interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/CSoftwareVersion.h"
#include "tools/tally/CTallyDisplay.h"
#include "tools/tally/TallyFrameText.h"

namespace {

// A volatile sig_atomic_t is a type that a signal handler may portably write while the main loop
// reads it.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

// Gives exit code 2 for a bad command line, apart from 1 for a failed connection.
int Usage() {
  std::fprintf(stderr, "usage: orun-tally-display --port P [--host A] [--version M.m.t-b] [--keepalives]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  orun::TallyDisplayOptions options;
  // Used as they stand when --version is not given: 4.1.0-1.
  unsigned major = 4, minor = 1, third = 0, fourth = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch and ends in the usage text.
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      options.port = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--host" && hasValue) {
      options.host = argv[++i];
    } else if (arg == "--version" && hasValue) {
      // All four parts must be read; "4.1.0" yields three and is refused.
      if (std::sscanf(argv[++i], "%u.%u.%u-%u", &major, &minor, &third, &fourth) != 4) return Usage();
    } else if (arg == "--keepalives") {
      options.keepAlives = true;
    } else {
      return Usage();
    }
  }
  // Catches both a missing --port and one whose text has no leading digits, for which strtoul
  // returns 0.
  if (options.port == 0) return Usage();
  options.packedVersion = orun::CSoftwareVersion(static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor),
                                                 static_cast<std::uint16_t>(third), static_cast<std::uint16_t>(fourth),
                                                 orun::SoftwarePlatform::WindowsX86)
                              .GetPacked();
  // Runs on the display's reader thread and captures nothing, so it shares no state with main.
  options.onFrame = [](const orun::TallyFrame& frame) {
    std::printf("%s\n",
                orun::TallyFrameText(frame.id, frame.parameter, frame.payload.data(), frame.payload.size()).c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush lines would appear
    // late.
    std::fflush(stdout);
  };
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Works on its own copy of the options, so host and port remain usable in the message below.
  orun::CTallyDisplay display(options);
  if (!display.Connect()) {
    std::fprintf(stderr, "orun-tally-display: cannot connect to %s:%u\n", options.host.c_str(), options.port);
    return 1;
  }
  // The wait in the condition does the pausing. A signal handler cannot notify the condition
  // variable, so the 200 ms limit bounds how long an interrupt goes unnoticed.
  while (!g_stop && !display.WaitClosed(200)) {
  }
  std::printf("closed\n");
  // Leaving main destroys the display, which stops and joins the reader.
  return 0;
}
