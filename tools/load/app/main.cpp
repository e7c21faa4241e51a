// orun-load: "config" prints the configuration file of a load run; "run"
// puts N stations on a running Crossbar and prints a short report.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/load/CLoadHarness.h"
#include "tools/load/LoadBounds.h"
#include "tools/load/LoadConfiguration.h"
#include "tools/load/LoadOptions.h"

namespace {

// Returns the exit code for a bad command line, so main can report and leave in one statement. The
// text goes to stderr and stays out of a redirected configuration.
int Usage(const std::string& error) {
  if (!error.empty()) std::fprintf(stderr, "error: %s\n", error.c_str());
  std::fprintf(stderr,
               "usage: orun-load config --stations N --port P --audio-port A [--codec C] [--rate HZ] [--mix-rate HZ] [--group G]\n"
               "                        [--sip-port S --sip-devices D --sip-trunks T [--rtp-port-base R]] [--web-port H]\n"
               "       orun-load run --port P --stations N [--seconds S] [--mode audio|control|idle] [--host A.B.C.D]\n"
               "                     [--group G] [--crossbar-pid PID] [--connecting N] [--threads N] [--clock-ppm P]\n"
               "                     [--status-per-second R] [--listeners L] [--max-lost-percent X] [--max-p99-ms M]\n"
               "                     [--busy-percent B]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("");
  const std::string verb = argv[1];
  // Starts after the verb; with no further arguments the list is empty and the parser decides
  // whether that will do.
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  std::string error;
  if (verb == "config") {
    orun::LoadConfigOptions options;
    if (!orun::ParseLoadConfigOptions(arguments, options, error)) return Usage(error);
    std::fputs(orun::BuildLoadConfiguration(options).c_str(), stdout);
    return 0;
  }
  if (verb == "run") {
    orun::LoadRunOptions options;
    if (!orun::ParseLoadRunOptions(arguments, options, error)) return Usage(error);
    orun::CLoadHarness harness(options);
    orun::LoadReport report;
    // Exit code 2 means the run itself failed, and no report is printed. The harness gets stderr,
    // which keeps stdout for the report.
    if (!harness.Run(report, stderr)) return 2;
    orun::PrintLoadReport(report, options, stdout);
    orun::PrintLoadBounds(report, options, stdout);
    // The report is already printed, so a failing run still shows its figures. The order of these
    // checks picks the code when several apply: impossible counts (4) come before dropped or
    // missing stations (3), then a refused processor figure (6), and the bounds (5) are judged
    // last.
    if (report.impossible) return 4;
    if (report.dropped != 0 || report.running != report.stations) return 3;
    if (!report.cpuRefused.empty()) return 6;
    return orun::WithinLoadBounds(report, options) ? 0 : 5;
  }
  return Usage("unknown command " + verb);
}
