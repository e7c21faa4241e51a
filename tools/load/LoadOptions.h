#pragma once
// The load harness's command lines.
//
//   orun-load config --stations N --port P --audio-port A [--codec C]
//                    [--rate HZ] [--mix-rate HZ] [--group G]
//                    [--sip-port S --sip-devices D --sip-trunks T [--rtp-port-base R]]
//                    [--web-port H]
//     [--listeners L]
//     prints a configuration file of N desktop panels "st0001".. (password
//     "pw"), in groups of G (default 10): each talks to the others of its
//     group, and to the L stations after them (default 0), which only
//     listen: all of a group's listeners hear one mix. The stations code at --rate; the mixer runs at --mix-rate (by
//     default the same, which markers need to pass unchanged). With a SIP
//     port, D softphone labels "sp0001".. (password "pw") for devices to
//     register as, and T direct IP trunk labels "tr0001".. at PCMU in pairs
//     that hear each other (forced listens: a call into each trunk of a pair carries
//     audio both ways; the calls' RTP ports count up from R, else each is
//     picked at random); --stations may then be 0. A web port opens the REST
//     API to the administrator "admin" (password "pw").
//
//   orun-load run --port P --stations N --seconds S [--mode audio|control]
//                 [--host A.B.C.D] [--group G] [--crossbar-pid PID]
//                 [--connecting N] [--threads N] [--clock-ppm P] [--first F]
//                 [--status-per-second R] [--listeners L]
//                 [--max-lost-percent X] [--max-p99-ms M] [--busy-percent B]
//     logs N stations in, from station F on (default 0; whole groups, so two
//     harnesses can share one configuration and one can stop before the
//     other: a load that falls), at most --connecting at a time (default 50); in
//     audio mode each proves its path and talks to the others of its group
//     with marker frames; in idle mode each proves its path and then only
//     keeps its link alive; with --listeners (as the configuration was made)
//     each group of G talkers is followed by L stations that prove their path
//     and only listen to the group's talkers; in every mode each sends R status reports a
//     second (default 1, as a panel does; control mode: nothing else), at a
//     phase of its own, and every report is timed to its answer. Each station
//     speaks at a phase of its own and by a clock of its own, off by up to
//     --clock-ppm parts per million (default 100, as sound cards are; 0:
//     every clock exact). After S seconds of steady load it prints the report.
//     The stations are spread over --threads threads (by default one per
//     core the harness may run on), whole groups to a thread. With bounds
//     (a test's short run) the report prints them beside the goal, and a
//     run that lost more than X % of its markers or whose p99 passed M ms
//     fails (exit code 5). A processor figure whose reads do not stand for
//     the stretch asked is refused with the reason (exit code 6). --busy-percent
//     (a test's) has each thread also spin B % of every 1 ms tick: at 100 a
//     harness that fills its cores.
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

enum class LoadMode : std::uint8_t { Audio, Control, Idle };

// "audio", "control" or "idle".
const char* LoadModeName(LoadMode mode);

// Stations come in blocks: a group of talkers that hear each other, then
// the listeners that only hear them.
struct LoadGroupOptions {
  int group = 10;
  int listeners = 0;

  int Block() const { return group + listeners; }
  // The first station of index's block.
  int BlockOf(int index) const { return index / Block() * Block(); }
  bool Talks(int index) const { return index % Block() < group; }
};

struct LoadConfigOptions : LoadGroupOptions {
  int stations = 0;
  std::uint16_t port = 0;
  std::uint16_t audioPort = 0;
  int codec = 9;  // PCM @ 5 ms
  int rateHz = 32000;
  int mixRateHz = 0;  // 0: rateHz
  std::uint16_t sipPort = 0;
  int sipDevices = 0;
  int sipTrunks = 0;
  std::uint16_t rtpPortBase = 0;
  std::uint16_t webPort = 0;
};

struct LoadRunOptions : LoadGroupOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  int stations = 0;
  int seconds = 10;
  LoadMode mode = LoadMode::Audio;
  int crossbarPid = 0;  // 0: no processor figure
  int connecting = 50;
  int threads = 0;  // 0: one per core of the harness's affinity mask
  int clockPpm = 100;  // the most a station's clock is off
  int first = 0;  // the first station's number: a group's first

  // One past the last station.
  int End() const { return first + stations; }
  int statusPerSecond = 1;  // status reports a second per station
  // Bounds of a run that must pass (a test's short run): beyond either the
  // run fails. The p99 is the markers' in audio mode, the status answers'
  // otherwise.
  double maxLostPercent = -1;  // -1: no bound
  int maxP99Ms = 0;            // 0: no bound
  int busyPercent = 0;         // of each tick each shard spins
};

[[nodiscard]] bool ParseLoadConfigOptions(const std::vector<std::string>& arguments, LoadConfigOptions& options,
                                          std::string& error);
[[nodiscard]] bool ParseLoadRunOptions(const std::vector<std::string>& arguments, LoadRunOptions& options,
                                       std::string& error);

}  // namespace orun
