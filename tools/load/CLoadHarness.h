#pragma once
// The load harness: N stations in one process on one epoll loop. Stations
// connect a few at a time (--connecting), log in, prove their path and
// talk (audio mode) or report their status (control mode); a 5 ms timer
// paces the marker frames, a 1 s timer the keep-alives, path retries and
// status reports. Once every station is running (or has dropped), the
// measured stretch of --seconds begins; a second more lets the last markers
// arrive; the report follows.
//
// Threads: Run's caller only.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/load/CLoadMeasure.h"
#include "tools/load/CLoadStation.h"
#include "tools/load/LoadOptions.h"

namespace orun {

struct LoadReport {
  int stations = 0;
  int running = 0;
  int proven = 0;
  int dropped = 0;
  double seconds = 0;           // the measured stretch
  double crossbarCores = -1;    // -1: not known
  double latencyMedianMs = 0;
  double latencyP99Ms = 0;
  std::uint64_t markers = 0;
  std::uint64_t lost = 0;       // of the markers expected: sent in the stretch, once per listener
  std::uint64_t expected = 0;
  std::uint64_t garbled = 0;
  double statusMedianMs = 0;
  double statusP99Ms = 0;
  std::uint64_t statusAnswers = 0;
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
  bool Watch(int fd, std::uint64_t key, std::uint32_t events, int op);
  void ConnectMore();
  void Handle(std::uint64_t key, std::uint32_t events);
  void UpdateInterest(std::size_t index);
  bool Settled() const;

  const LoadRunOptions& m_options;
  std::vector<std::unique_ptr<CLoadStation>> m_stations;
  std::vector<bool> m_wantsOutput;
  CLoadMeasure m_measure;
  int m_epoll = -1;
  int m_blockTimer = -1;
  int m_secondTimer = -1;
  std::size_t m_nextToConnect = 0;
  std::uint64_t m_tick = 0;
};

// The report as a few lines.
void PrintLoadReport(const LoadReport& report, const LoadRunOptions& options, std::FILE* out);

}  // namespace orun
