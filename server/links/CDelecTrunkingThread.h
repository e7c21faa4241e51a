#pragma once
// Supervision of the Delec links: finds the local address, builds the
// channel table from the panel clients 0..383 and starts a channel handler
// per associated client on every configured link; then follows whether any
// channel is established (on-line), logs a loss only after 10 s, and
// rebuilds everything when a link's address or port changes while no
// channel is up. It sleeps until a channel comes or goes, the loss delay
// ends, or (while it waits for a channel) the next check of the settings.
//
// Threads: the object's thread; GetTrunkingStatus and Figures from any
// thread (atomics). Created, started, stopped and deleted by the
// application thread.
#include <atomic>
#include <cstdint>

#include "common/base/CThread.h"
#include "common/base/CTimeout.h"
#include "platform/CWakeSignal.h"
#include "server/services/TrunkingStatus.h"

namespace orun {

class CDelecChannelTable;
struct SessionEnvironment;

inline constexpr std::uint32_t kDelecLossDelayMs = 10000;
inline constexpr std::uint32_t kDelecSettingsCheckMs = 1000;

class CDelecTrunkingThread final : public CThread {
 public:
  CDelecTrunkingThread();  // the process's environment and channel table
  CDelecTrunkingThread(const SessionEnvironment& environment, CDelecChannelTable& table);
  ~CDelecTrunkingThread() override;

  // 1 while link 1 has no address, else 3 on-line, else 2.
  int GetTrunkingStatus() const;
  // The status view: state, established connections and running channel threads (at most 255 each).
  TrunkingFigures Figures() const;
  int State() const { return m_state.load(std::memory_order_acquire); }
  // Before Start, for tests: the channels' receive time-out (10,000 ms).
  void SetReceiveTimeoutMs(std::uint32_t ms) { m_receiveTimeoutMs = ms; }

 protected:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

 private:
  struct LinkSettings {
    std::uint32_t address[6] = {};  // as stored (network order)
    std::uint16_t port[6] = {};     // 0 stands for the default port
    std::uint32_t interfaceAddress = 0;
    std::uint32_t primaryAddress = 0;
    bool SameLinks(const LinkSettings& other) const;
  };
  LinkSettings ReadSettings();
  // Milliseconds until the next pass is due (-1: until woken).
  int Pass();
  bool StartChannels(const LinkSettings& settings);
  void BuildChannelTable();
  void StartConnectionThreads(const LinkSettings& settings, std::uint32_t localAddressHost);
  void StopChannels();

  const SessionEnvironment& m_environment;
  CDelecChannelTable& m_table;
  CWakeSignal m_wake;
  CTimeout m_lossDelay;  // inactive while no loss is pending
  LinkSettings m_snapshot;
  std::atomic<int> m_state{0};
  std::atomic<bool> m_link1Set{false};
  std::uint32_t m_receiveTimeoutMs = 0;  // 0: the handlers' own
};

// The process's running Delec trunking thread, null while stopped: the
// server's thread set publishes it, the status reports read its figures.
std::atomic<CDelecTrunkingThread*>& DelecTrunkingThread();

}  // namespace orun
