#pragma once
// "Telex Trunking": connects to the Trunk Master from the configured
// interface, follows whether a link is up (on-line), and while on-line
// arbitrates the links, sends changed local alphas, imports remote alphas,
// re-applies trunk ports that came back, follows their voice activity,
// the monitored functions' activity and the matrices' disconnect delays.
// On-line it sleeps until a link event, a message from the Trunk Master, a
// change of the configuration's labels or the next import or disconnect
// delay, except that it samples every 10 ms while a trunk is defined (its
// port's voice activity and session) or a function is monitored.
// A lost link marks every request busy at once; only 10 s later are the
// remote selectors released and the trunks dropped. While not connected it
// retries every 5 s and restarts the links when their addresses change.
//
// Threads: the object's thread; the parts' own contracts for the rest. It
// starts, stops and arbitrates the links outside the store's and the
// trunking locks (those take the task lock). Created, started, stopped and
// deleted by the application thread.
#include <cstdint>

#include "common/base/CThread.h"
#include "server/links/CDualLinkSet.h"
#include "common/base/CTimeout.h"
#include "platform/CWakeSignal.h"
#include "server/links/CTelexAlphasImport.h"

namespace orun {

struct SessionEnvironment;
struct TelexTrunkingParts;
class CTelexAlphas;
class IClock;

inline constexpr std::uint32_t kTelexRetryMs = 5000;
inline constexpr std::uint32_t kTelexLossDelayMs = 10000;
inline constexpr std::uint32_t kTelexPassMs = 10;
inline constexpr std::uint32_t kTelexUntilWoken = UINT32_MAX;  // a pass's wait: until signalled

class CTelexTrunkingThread final : public CThread {
 public:
  CTelexTrunkingThread();  // the process's parts, environment and alphas store
  CTelexTrunkingThread(TelexTrunkingParts& parts, const SessionEnvironment& environment, CTelexAlphas& alphas,
                       const IClock& clock);
  ~CTelexTrunkingThread() override;

  int State() const;
  // For tests: the reliable-UDP task's own port (0 any) instead of the default.
  void SetLocalPort(std::uint16_t port) { m_localPort = port; }
  // Before Start, for tests: the loss delay (10,000 ms).
  void SetLossDelayMs(std::uint32_t ms) { m_lossDelayMs = ms; }

 protected:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

 private:
  using MasterSettings = LinkMasters;
  MasterSettings ReadSettings();
  // Milliseconds until the next pass is due (kTelexUntilWoken: until signalled).
  std::uint32_t Pass();
  std::uint32_t Connect();
  std::uint32_t ConnectingOrLost();
  std::uint32_t OnLine();
  // Under the entry lock, after an on-line pass: the sampling period while
  // something is sampled, else the time to the next deadline.
  std::uint32_t OnLineWait() const;
  void ReleaseEverything();
  void SetState(int state);

  TelexTrunkingParts& m_parts;
  const SessionEnvironment& m_environment;
  CTelexAlphas& m_alphas;
  CTelexAlphasImport m_import;
  CWakeSignal m_wake;
  CTimeout m_lossDelay;  // inactive while no loss is pending
  MasterSettings m_snapshot;
  std::uint16_t m_localPort;
  std::uint32_t m_lossDelayMs = kTelexLossDelayMs;
};

}  // namespace orun
