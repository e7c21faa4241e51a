// orun-station: logs in to a running Crossbar as a Deskset, reads its initial
// configuration, optionally proves its UDP audio path, talks on and off to a
// label, stays and follows commands from standard input, and logs out; one
// line per step. Exit code 0 on success, else a StationResult.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/CWakeFd.h"
#include "tools/station/StationOptions.h"
#include "tools/station/StationRun.h"

namespace {

orun::CWakeFd* g_stop = nullptr;

// Only the eventfd write: safe in a signal handler.
void OnStopSignal(int) {
  if (g_stop) g_stop->Signal();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orun::StationOptions options;
  std::string error;
  if (!orun::ParseStationOptions(arguments, options, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: orun-station --port N --name S [--password S] [--host A.B.C.D] [--talk LABEL] "
                 "[--timeout-ms N] [--audio] [--audio-port N] [--path-tries N] [--wav FILE | --tone HZ] "
                 "[--record FILE] [--stay] [--version A.B.C-D] [--update accept|decline|cancel]\n");
    return static_cast<int>(orun::StationResult::UsageError);
  }
  // An installer that asks for the command line gets it without the password.
  options.commandLine.push_back(argv[0]);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--password") {
      ++i;
      continue;
    }
    options.commandLine.push_back(arguments[i]);
  }
  orun::CWakeFd stop;
  g_stop = &stop;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const orun::StationResult result = orun::RunStation(options, stdout, stderr, &stop);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  g_stop = nullptr;
  return static_cast<int>(result);
}
