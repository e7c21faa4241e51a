#pragma once
// The load harness: N stations in one process, spread over --threads
// shards (CLoadShard), each on an epoll set of its own, so the harness keeps
// pace with Crossbar and its own lateness does not show up as Crossbar's.
// Once every shard's stations run (or have dropped), the measured stretch of
// --seconds begins, the same for every shard; Crossbar's processor time and
// the harness's own are read at its two ends (CpuStretch.h: a figure whose
// reads do not stand for the stretch asked is refused); a second more lets
// the last markers arrive; the shards' measures are merged into one report.
//
// Threads: Run's caller coordinates and reads the processor times, a step
// above the shards' scheduling (they inherit its own), so that shards
// filling the harness's cores cannot keep it from its reads; each shard runs
// its own thread, which reaches the harness only through OnShardSettled.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/load/CLoadShard.h"
#include "tools/load/LoadOptions.h"

namespace orun {

struct LoadReport {
  int stations = 0;
  int threads = 0;
  int running = 0;
  int proven = 0;
  int dropped = 0;
  double seconds = 0;           // the measured stretch
  double crossbarCores = -1;    // -1: not known
  double harnessCores = -1;     // the harness's own processor time; -1: not known
  int harnessCoresGiven = 0;    // the cores the harness may run on
  double cpuSeconds = 0;        // the stretch the processor figures cover, as read
  double cpuFromSeconds = 0;    // its ends on the monotonic clock
  double cpuUntilSeconds = 0;
  std::string cpuRefused;       // why a processor figure was refused; empty: none was
  std::uint64_t skippedFrames = 0;  // frames a late shard left out
  double latencyMedianMs = 0;
  double latencyP99Ms = 0;
  std::uint64_t markers = 0;
  std::uint64_t lost = 0;       // of the markers expected: sent in the stretch, once per listener
  std::uint64_t expected = 0;
  std::uint64_t garbled = 0;
  std::uint64_t repeated = 0;   // markers a listener heard again
  bool impossible = false;      // more heard than sent: the run is void
  int toneStations = 0;         // stations that used tone markers
  double statusMedianMs = 0;
  double statusP99Ms = 0;
  std::uint64_t statusAnswers = 0;  // of the reports sent in the stretch
  std::uint64_t statusSent = 0;
  double crossbarSilenceMs = 0;  // the longest a control link heard nothing from Crossbar
  int silentStation = -1;        // on which station's link; -1: none
  double harnessStallMs = 0;     // the longest a harness thread went between two looks
};

class CLoadHarness {
 public:
  explicit CLoadHarness(const LoadRunOptions& options);
  ~CLoadHarness();
  CLoadHarness(const CLoadHarness&) = delete;
  CLoadHarness& operator=(const CLoadHarness&) = delete;

  // Runs the whole load; false (with a reason on err) when it cannot start.
  [[nodiscard]] bool Run(LoadReport& report, std::FILE* err);

 private:
  void OnShardSettled();
  // Waits until every shard has settled or deadlineNs has passed.
  void WaitSettled(std::uint64_t deadlineNs);

  const LoadRunOptions& m_options;
  std::vector<std::unique_ptr<CLoadShard>> m_shards;
  std::mutex m_mutex;  // guards m_settledShards
  std::condition_variable m_settledChanged;
  std::size_t m_settledShards = 0;
};

// The report as a few lines.
void PrintLoadReport(const LoadReport& report, const LoadRunOptions& options, std::FILE* out);

}  // namespace orun
