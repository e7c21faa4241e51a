/*
 * Runs a load over several shard threads and turns what they measured into one printed report. The
 * constructor divides the stations among the shards; Run opens and starts them, waits until they
 * settle or a limit passes, and hands all of them the same stretch. It reads processor times at
 * both ends of that stretch, joins the threads and merges their measures. While the threads run,
 * they report back through a counter guarded by a mutex; the measures themselves are read without
 * a lock, so only after the join.
 */
#include "tools/load/CLoadHarness.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/Clock.h"
#include "platform/CpuTimes.h"
#include "tools/load/CpuStretch.h"
#include "tools/load/LoadConfiguration.h"

namespace orun {
namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000ull;
constexpr std::uint64_t kSettleLimitNs = 120 * kNsPerSecond;  // logins that take longer are reported as they stand
// Every shard's loop wakes at least every 5 ms; the stretch is handed over
// this long before it begins, so even a shard well behind has taken it.
constexpr std::uint64_t kStretchLeadNs = 200000000ull;

// The calling thread, whose scheduling the shards' threads inherited, goes
// a step above them: a real-time thread one priority higher (at the class's
// highest, it stays level and its reads' stamps show what it missed), any
// other five nice steps less nice where that is permitted.
void StepAboveShards() {
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return;
  if (policy == SCHED_FIFO || policy == SCHED_RR) {
    if (param.sched_priority >= sched_get_priority_max(policy)) return;
    ++param.sched_priority;
    (void)pthread_setschedparam(pthread_self(), policy, &param);
    return;
  }
  constexpr int kNiceStep = 5;
  // On Linux a nice value belongs to a single thread, so the thread's own id is needed here; the
  // process id would name the main thread, whichever thread called.
  const auto self = static_cast<id_t>(gettid());
  // -1 is also a valid nice value, so only errno tells a failure from it, and it must be cleared
  // before the call.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, self);
  if (nice == -1 && errno != 0) return;
  (void)setpriority(PRIO_PROCESS, self, std::max(-20, nice - kNiceStep));
}

// The first total % parts shares get one more: 10 over 4 parts gives 3, 3, 2, 2. The floor of 1
// keeps every shard connecting, so 2 over 4 parts gives 1 each, which adds up to more than the
// total. parts must not be 0.
int ShareOf(int total, int parts, int index) { return std::max(1, total / parts + (index < total % parts ? 1 : 0)); }

// The report of the shards' merged measure (dropped stations listed on err).
LoadReport MakeLoadReport(const std::vector<std::unique_ptr<CLoadShard>>& shards, int stations, double seconds,
                          std::FILE* err) {
  // Made for no stations: it only takes up the shards' sums, and Merge leaves the send times
  // behind.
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

// The options are kept by reference, so the caller's object must outlive the harness. A thread
// count of 0 or less means one for each usable core.
CLoadHarness::CLoadHarness(const LoadRunOptions& options) : m_options(options) {
  const int threads = options.threads > 0 ? options.threads : UsableCores();
  std::vector<StationRange> ranges = SplitIntoShards(options.stations, options.Block(), threads);
  // The split numbers stations from 0; the shift turns that into real station numbers. With first
  // = 100, the range 0 to 50 becomes 100 to 150, the end itself left out.
  for (StationRange& range : ranges) {
    range.first += options.first;
    range.end += options.first;
  }
  // The ranges decide how many shards there are, so the connecting limit is shared over them and
  // not over the threads asked for.
  const int count = static_cast<int>(ranges.size());
  for (int i = 0; i < count; ++i) {
    m_shards.push_back(std::make_unique<CLoadShard>(ranges[static_cast<std::size_t>(i)],
                                                    ShareOf(options.connecting, count, i), options,
                                                    [this] { OnShardSettled(); }));
  }
}

// The threads call OnShardSettled, which needs the mutex and the condition variable. Members are
// destroyed in reverse order, so these two would go before m_shards; joining here ends the threads
// while both still exist.
CLoadHarness::~CLoadHarness() {
  for (auto& shard : m_shards) shard->Join();
}

// Runs on a shard's thread. The lock is released before the notify, so the woken waiter need not
// block on it again.
void CLoadHarness::OnShardSettled() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_settledShards;
  }
  m_settledChanged.notify_one();
}

void CLoadHarness::WaitSettled(std::uint64_t deadlineNs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // A wake-up may be spurious or stand for one shard of several, so both conditions are looked at
  // again each time. The count is checked before the first wait, so shards that settled earlier
  // are not missed.
  for (;;) {
    if (m_settledShards >= m_shards.size()) return;
    const std::uint64_t now = MonotonicNs();
    if (now >= deadlineNs) return;
    // MonotonicNs and steady_clock both read CLOCK_MONOTONIC.
    m_settledChanged.wait_for(lock, std::chrono::nanoseconds(deadlineNs - now));
  }
}

bool CLoadHarness::Run(LoadReport& report, std::FILE* err) {
  // All shards are opened before any is started: a failure here then leaves no thread running that
  // would wait for a stretch that never comes.
  for (auto& shard : m_shards) {
    if (!shard->Open()) {
      std::fprintf(err, "error: cannot set up the event loops\n");
      return false;
    }
  }
  const std::uint64_t started = MonotonicNs();
  for (auto& shard : m_shards) shard->Start();
  // Only after the shards' threads exist, since a thread created later would inherit the raised
  // scheduling and be level with this one again.
  StepAboveShards();
  // The result is not asked for: past the limit the stretch begins anyway, with stations still
  // logging in.
  WaitSettled(started + kSettleLimitNs);

  // Both ends are fixed in advance on the monotonic clock, so the shards and the processor reads
  // work to the same times without further signals.
  const std::uint64_t from = MonotonicNs() + kStretchLeadNs;
  const std::uint64_t until = from + static_cast<std::uint64_t>(m_options.seconds) * kNsPerSecond;
  for (auto& shard : m_shards) shard->SetStretch(from, until);
  const int self = static_cast<int>(getpid());
  SleepUntilMonotonicNs(from);
  const bool crossbar = m_options.crossbarPid != 0;
  // Without a pid the empty reads only fill the variables; they are not looked at below.
  const StampedCpuRead crossbarFrom = crossbar ? ReadStampedCpu(m_options.crossbarPid) : StampedCpuRead{};
  const StampedCpuRead ownFrom = ReadStampedCpu(self);
  SleepUntilMonotonicNs(until);
  const StampedCpuRead crossbarTo = crossbar ? ReadStampedCpu(m_options.crossbarPid) : StampedCpuRead{};
  const StampedCpuRead ownTo = ReadStampedCpu(self);
  // Each thread goes on for a second past the end to hear the last markers, then leaves its loop.
  // From here on its measure, its stations and its failure flag can be read without a lock.
  for (auto& shard : m_shards) shard->Join();

  bool failed = false;
  // One failed loop voids the run, since its stations' figures stop part way; report is then left
  // untouched.
  for (const auto& shard : m_shards) failed = failed || shard->Failed();
  if (failed) {
    std::fprintf(err, "error: an event loop failed\n");
    return false;
  }
  // This replaces the whole report, so the processor figures have to be filled in after it.
  report = MakeLoadReport(m_shards, m_options.stations, static_cast<double>(until - from) / 1e9, err);
  report.harnessCoresGiven = UsableCores();
  const CpuOverStretch own = CoresOverStretch(ownFrom, ownTo, from, until);
  report.harnessCores = own.cores;
  // A negative figure marks a refused one, and the reason goes with it into the report.
  if (own.cores < 0) report.cpuRefused = "the harness's own: " + own.why;
  if (crossbar) {
    const CpuOverStretch figure = CoresOverStretch(crossbarFrom, crossbarTo, from, until);
    report.crossbarCores = figure.cores;
    report.cpuSeconds = figure.seconds;
    report.cpuFromSeconds = figure.fromSeconds;
    report.cpuUntilSeconds = figure.untilSeconds;
    if (figure.cores < 0) report.cpuRefused = figure.why;
  }
  return true;
}

void PrintLoadReport(const LoadReport& report, const LoadRunOptions& options, std::FILE* out) {
  std::fprintf(out, "stations: %d, %d running, %d links dropped (%s mode, %.1f s measured, %d threads)\n",
               report.stations, report.running, report.dropped, LoadModeName(options.mode), report.seconds,
               report.threads);
  // The figure stays at -1 when it was refused or no pid was given; the two branches below tell
  // these apart.
  if (report.crossbarCores >= 0) {
    // The cost per station is spread over the running ones only: 0.5 cores with 200 running gives
    // 2.50 milli-cores each. With none running it prints 0.
    std::fprintf(out, "crossbar cpu: %.3f cores, %.2f milli-cores per station, over %.3f s read (monotonic clock %.6f to %.6f s)\n",
                 report.crossbarCores, report.running > 0 ? 1000.0 * report.crossbarCores / report.running : 0.0,
                 report.cpuSeconds, report.cpuFromSeconds, report.cpuUntilSeconds);
  } else if (options.crossbarPid == 0) {
    std::fprintf(out, "crossbar cpu: not measured (no --crossbar-pid)\n");
  } else {
    std::fprintf(out, "crossbar cpu: not measured\n");
  }
  if (!report.cpuRefused.empty())
    std::fprintf(out, "error: processor time not measured over the stretch asked: %s\n", report.cpuRefused.c_str());
  // Near a whole core for each it may use, or with frames skipped, the
  // harness itself fell behind.
  const int busiest = std::min(report.threads, report.harnessCoresGiven);
  if (report.harnessCores >= 0)
    std::fprintf(out, "harness cpu: %.3f of its %d cores (%d threads), %llu frames skipped late\n", report.harnessCores,
                 report.harnessCoresGiven, report.threads, static_cast<unsigned long long>(report.skippedFrames));
  else
    std::fprintf(out, "harness cpu: not measured, of its %d cores (%d threads), %llu frames skipped late\n",
                 report.harnessCoresGiven, report.threads, static_cast<unsigned long long>(report.skippedFrames));
  // An unmeasured harness figure is -1 and cannot set off the second test, so only skipped frames
  // warn then.
  if (report.skippedFrames > 0 || report.harnessCores > 0.9 * busiest)
    std::fprintf(out, "warning: the harness fell behind (give it more cores): the latency and losses are not "
                      "Crossbar's alone\n");
  if (options.mode == LoadMode::Audio) {
    const auto expected = static_cast<double>(report.expected);
    std::fprintf(out, "paths proven: %d\n", report.proven);
    std::fprintf(out, "latency (datagram in to mixed datagram out): median %.1f ms, p99 %.1f ms over %llu markers%s\n",
                 report.latencyMedianMs, report.latencyP99Ms, static_cast<unsigned long long>(report.markers),
                 report.toneStations > 0 ? " (tone bursts)" : "");
    // 3 lost of 1,200 prints 0.250 %; with none expected the share is printed as 0 instead of
    // dividing by zero.
    std::fprintf(out, "losses: %llu of %llu markers (%.3f %%), %llu garbled, %llu heard again\n",
                 static_cast<unsigned long long>(report.lost), static_cast<unsigned long long>(report.expected),
                 expected > 0 ? 100.0 * static_cast<double>(report.lost) / expected : 0.0,
                 static_cast<unsigned long long>(report.garbled), static_cast<unsigned long long>(report.repeated));
    // LostCount answers 0 when more was heard than sent, so the line above would then look like a
    // perfect run; this one says that it is not.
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
  // Output to a pipe or a file is held in a buffer, so the report is pushed out at once.
  std::fflush(out);
}

}  // namespace orun
