#pragma once
// One thread of the load harness: a range of stations on an epoll set of its
// own. Stations connect a few at a time, log in, prove their path and talk
// (audio mode), report their status (control mode) or only stay logged in
// (idle mode); a 1 ms timer looks at the stations' own clocks for status
// reports and marker frames due and reads the mixed datagrams every 5 ms, a
// 1 s timer paces the keep-alives and path retries. The shard says once when all
// its stations run (or have dropped); the harness then hands it the measured
// stretch, and the shard ends a second after it, when the last markers have
// had time to arrive.
//
// The stations' UDP sockets are not in the set the loop sleeps on: each
// 5 ms tick reads them without waiting; nor are a running station's
// control links (for input), which a second set holds for each 1 ms tick. Over loopback
// a datagram's delivery, and the wake-up of a thread sleeping on its
// socket, run inside the sender's call, so a loop woken by every mixed
// datagram made Crossbar's send workers pay for our wake-ups (a tenth of
// their time at 1,000 stations). The latency stays exact: every datagram is
// dated by the kernel's receive stamp, not by when the loop reads it.
//
// Threads: the harness's thread constructs, Opens, Starts, Joins and, once
// joined, reads the results; the shard's own thread runs the loop and owns
// the stations and the measure meanwhile. SetStretch may be called from any
// thread; the settled callback runs on the shard's thread.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tools/load/CLoadMeasure.h"
#include "tools/load/CLoadStation.h"
#include "tools/load/LoadOptions.h"
#include "tools/load/LoadShards.h"

namespace orun {

class CLoadShard {
 public:
  // connecting: how many of this shard's stations may log in at once.
  CLoadShard(StationRange range, int connecting, const LoadRunOptions& options, std::function<void()> settled);
  ~CLoadShard();
  CLoadShard(const CLoadShard&) = delete;
  CLoadShard& operator=(const CLoadShard&) = delete;

  // Creates the epoll set and timers; false when it cannot.
  [[nodiscard]] bool Open();
  void Start();
  void Join();
  // The measured stretch on the monotonic clock; set once, ahead of fromNs.
  void SetStretch(std::uint64_t fromNs, std::uint64_t untilNs);

  // After Join.
  bool Failed() const { return m_failed; }
  const CLoadMeasure& Measure() const { return m_measure; }
  int RunningCount() const;
  void ListDropped(std::FILE* out) const;

 private:
  void Loop();
  // set: the loop's own (-1) or another.
  bool Watch(int fd, std::uint64_t key, std::uint32_t events, int op, int set = -1);
  // Every running station's answers waiting on its control link, taken at
  // the 1 ms tick from a set the loop does not sleep on (as the datagrams
  // are, and for the same reason: over loopback the wake-up of a loop
  // sleeping on the link runs inside Crossbar's send, a quarter of its
  // time at 200 k answers a second). The answers are dated by the kernel's
  // receive stamp, so reading them at the tick changes no figure.
  void ReadAnswers();
  // Every datagram waiting on the stations' UDP sockets, each socket read in
  // turn: they are in no epoll set, since over loopback a datagram into a
  // socket of a set runs the set's callback, under the set's lock, inside
  // Crossbar's send call (two send workers delivering into one shard's set
  // spun on that lock), and every station hears a block at every tick anyway.
  void ReadDatagrams();
  void ConnectMore();
  void Handle(std::uint64_t key, std::uint32_t events);
  void UpdateInterest(std::size_t index);
  bool AllSettled() const;

  const StationRange m_range;
  const int m_connecting;
  const LoadRunOptions& m_options;
  const std::function<void()> m_settled;
  std::vector<std::unique_ptr<CLoadStation>> m_stations;
  std::vector<std::uint32_t> m_interest;  // each station's events in the loop's set
  std::vector<bool> m_quiet;              // its control link is in m_answers
  CLoadMeasure m_measure;
  int m_epoll = -1;
  int m_answers = -1;  // running stations' control links, read at the ticks
  int m_blockTimer = -1;
  int m_secondTimer = -1;
  std::size_t m_nextToConnect = 0;
  std::uint64_t m_nextReadNs = 0;
  bool m_failed = false;
  // The stretch: until is stored before from, from with release, so a
  // shard that sees from sees until too. 0: not set yet.
  std::atomic<std::uint64_t> m_stretchFromNs{0};
  std::atomic<std::uint64_t> m_stretchUntilNs{0};
  std::thread m_thread;
};

}  // namespace orun
