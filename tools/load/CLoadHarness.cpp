#include "tools/load/CLoadHarness.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/Clock.h"
#include "platform/CpuTimes.h"
#include "tools/load/LoadConfiguration.h"
#include "tools/load/ProcStat.h"

namespace orun {
namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000ull;
constexpr std::uint64_t kSettleLimitNs = 120 * kNsPerSecond;  // logins that take longer are reported as they stand
// Every shard's loop wakes at least every 5 ms; the stretch is handed over
// this long before it begins, so even a shard well behind has taken it.
constexpr std::uint64_t kStretchLeadNs = 200000000ull;

int ShareOf(int total, int parts, int index) { return std::max(1, total / parts + (index < total % parts ? 1 : 0)); }

// The report of the shards' merged measure (dropped stations listed on err).
LoadReport MakeLoadReport(const std::vector<std::unique_ptr<CLoadShard>>& shards, int stations, double seconds,
                          std::FILE* err) {
  CLoadMeasure merged(0, 0);
  LoadReport report;
  for (const auto& shard : shards) {
    merged.Merge(shard->Measure());
    report.running += shard->RunningCount();
    shard->ListDropped(err);
  }
  report.stations = stations;
  report.threads = static_cast<int>(shards.size());
  report.seconds = seconds;
  report.proven = merged.ProvenCount();
  report.dropped = merged.DroppedCount();
  report.markers = merged.Latency().Count();
  report.latencyMedianMs = merged.Latency().PercentileMs(0.5);
  report.latencyP99Ms = merged.Latency().PercentileMs(0.99);
  report.lost = merged.LostCount();
  report.expected = merged.ExpectedCount();
  report.garbled = merged.GarbledCount();
  report.skippedFrames = merged.SkippedFrameCount();
  report.repeated = merged.RepeatedCount();
  report.impossible = merged.Impossible();
  report.toneStations = merged.ToneStationCount();
  report.statusAnswers = merged.Status().Count();
  report.statusSent = merged.StatusSentCount();
  report.statusMedianMs = merged.Status().PercentileMs(0.5);
  report.statusP99Ms = merged.Status().PercentileMs(0.99);
  report.crossbarSilenceMs = static_cast<double>(merged.CrossbarSilenceNs()) / 1e6;
  report.silentStation = merged.SilentStation();
  report.harnessStallMs = static_cast<double>(merged.HarnessStallNs()) / 1e6;
  return report;
}

}  // namespace

CLoadHarness::CLoadHarness(const LoadRunOptions& options) : m_options(options) {
  const int threads = options.threads > 0 ? options.threads : UsableCores();
  std::vector<StationRange> ranges = SplitIntoShards(options.stations, options.Block(), threads);
  for (StationRange& range : ranges) {
    range.first += options.first;
    range.end += options.first;
  }
  const int count = static_cast<int>(ranges.size());
  for (int i = 0; i < count; ++i) {
    m_shards.push_back(std::make_unique<CLoadShard>(ranges[static_cast<std::size_t>(i)],
                                                    ShareOf(options.connecting, count, i), options,
                                                    [this] { OnShardSettled(); }));
  }
}

CLoadHarness::~CLoadHarness() {
  for (auto& shard : m_shards) shard->Join();
}

void CLoadHarness::OnShardSettled() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_settledShards;
  }
  m_settledChanged.notify_one();
}

void CLoadHarness::WaitSettled(std::uint64_t deadlineNs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_settledShards >= m_shards.size()) return;
    const std::uint64_t now = MonotonicNs();
    if (now >= deadlineNs) return;
    // MonotonicNs and steady_clock both read CLOCK_MONOTONIC.
    m_settledChanged.wait_for(lock, std::chrono::nanoseconds(deadlineNs - now));
  }
}

bool CLoadHarness::Run(LoadReport& report, std::FILE* err) {
  for (auto& shard : m_shards) {
    if (!shard->Open()) {
      std::fprintf(err, "error: cannot set up the event loops\n");
      return false;
    }
  }
  const std::uint64_t started = MonotonicNs();
  for (auto& shard : m_shards) shard->Start();
  WaitSettled(started + kSettleLimitNs);

  const std::uint64_t from = MonotonicNs() + kStretchLeadNs;
  const std::uint64_t until = from + static_cast<std::uint64_t>(m_options.seconds) * kNsPerSecond;
  for (auto& shard : m_shards) shard->SetStretch(from, until);
  double cpuFrom = 0;
  double cpuTo = 0;
  SleepUntilMonotonicNs(from);
  bool haveCpu = m_options.crossbarPid != 0 && ReadProcessCpuSeconds(m_options.crossbarPid, cpuFrom);
  double ownFrom = 0;
  double ownTo = 0;
  const bool haveOwn = ReadProcessCpuSeconds(static_cast<int>(getpid()), ownFrom);
  const std::uint64_t cpuFromNs = MonotonicNs();
  SleepUntilMonotonicNs(until);
  haveCpu = haveCpu && ReadProcessCpuSeconds(m_options.crossbarPid, cpuTo);
  const bool haveOwnTo = haveOwn && ReadProcessCpuSeconds(static_cast<int>(getpid()), ownTo);
  const std::uint64_t cpuToNs = MonotonicNs();
  for (auto& shard : m_shards) shard->Join();

  bool failed = false;
  for (const auto& shard : m_shards) failed = failed || shard->Failed();
  if (failed) {
    std::fprintf(err, "error: an event loop failed\n");
    return false;
  }
  const double measuredSeconds = static_cast<double>(cpuToNs - cpuFromNs) / 1e9;
  report = MakeLoadReport(m_shards, m_options.stations, static_cast<double>(until - from) / 1e9, err);
  if (haveCpu && measuredSeconds > 0) report.crossbarCores = (cpuTo - cpuFrom) / measuredSeconds;
  if (haveOwnTo && measuredSeconds > 0) report.harnessCores = (ownTo - ownFrom) / measuredSeconds;
  return true;
}

void PrintLoadReport(const LoadReport& report, const LoadRunOptions& options, std::FILE* out) {
  std::fprintf(out, "stations: %d, %d running, %d links dropped (%s mode, %.1f s measured, %d threads)\n",
               report.stations, report.running, report.dropped, LoadModeName(options.mode), report.seconds,
               report.threads);
  if (report.crossbarCores >= 0) {
    std::fprintf(out, "crossbar cpu: %.3f cores, %.2f milli-cores per station\n", report.crossbarCores,
                 report.running > 0 ? 1000.0 * report.crossbarCores / report.running : 0.0);
  } else {
    std::fprintf(out, "crossbar cpu: not measured (no --crossbar-pid)\n");
  }
  // Near a whole core per thread, or with frames skipped, the harness itself
  // fell behind.
  if (report.harnessCores >= 0) {
    std::fprintf(out, "harness cpu: %.3f cores over %d threads, %llu frames skipped late\n", report.harnessCores,
                 report.threads, static_cast<unsigned long long>(report.skippedFrames));
    if (report.skippedFrames > 0 || report.harnessCores > 0.9 * report.threads)
      std::fprintf(out, "warning: the harness fell behind (give it more cores): the figures are not Crossbar's alone\n");
  }
  if (options.mode == LoadMode::Audio) {
    const auto expected = static_cast<double>(report.expected);
    std::fprintf(out, "paths proven: %d\n", report.proven);
    std::fprintf(out, "latency (datagram in to mixed datagram out): median %.1f ms, p99 %.1f ms over %llu markers%s\n",
                 report.latencyMedianMs, report.latencyP99Ms, static_cast<unsigned long long>(report.markers),
                 report.toneStations > 0 ? " (tone bursts)" : "");
    std::fprintf(out, "losses: %llu of %llu markers (%.3f %%), %llu garbled, %llu heard again\n",
                 static_cast<unsigned long long>(report.lost), static_cast<unsigned long long>(report.expected),
                 expected > 0 ? 100.0 * static_cast<double>(report.lost) / expected : 0.0,
                 static_cast<unsigned long long>(report.garbled), static_cast<unsigned long long>(report.repeated));
    if (report.impossible)
      std::fprintf(out, "error: %llu markers heard of %llu sent: the counts are impossible\n",
                   static_cast<unsigned long long>(report.markers), static_cast<unsigned long long>(report.expected));
  } else if (options.mode == LoadMode::Idle) {
    std::fprintf(out, "paths proven: %d\n", report.proven);
  }
  // Every report is timed to its own answer; one still unanswered a second
  // after the stretch counts as not answered.
  std::fprintf(out, "status answers: %llu of %llu reports (%d a second per station), median %.1f ms, p99 %.1f ms\n",
               static_cast<unsigned long long>(report.statusAnswers), static_cast<unsigned long long>(report.statusSent),
               options.statusPerSecond, report.statusMedianMs, report.statusP99Ms);
  // Crossbar keeps every link busy at least every 1,250 ms; a longer silence
  // beside a short stall of the harness was Crossbar's own.
  std::fprintf(out, "control links: crossbar's longest silence %.0f ms (%s), the harness's longest stall %.0f ms\n",
               report.crossbarSilenceMs,
               report.silentStation >= 0 ? LoadStationName(report.silentStation).c_str() : "none",
               report.harnessStallMs);
  std::fflush(out);
}

}  // namespace orun
