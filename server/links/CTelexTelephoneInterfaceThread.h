#pragma once
// "Telex Telephone Interface": connects to the Master Controller from the
// configured interface, follows whether a link is up (on-line), and while
// on-line arbitrates the links and sends the SIP lines' changed statuses
// every 10 ms. A link lost for 10 s stops the change tracking of the lines'
// labels; changed Master Controller settings restart the links. It is also
// the SIP clients' telephone interface: their line statuses come through it.
//
// Threads: the object's thread; SetSIPPortStatus and IsTelephoneInterfaceUp
// from the SIP clients' threads. It starts, stops and arbitrates the links
// outside the store's lock (those take the task lock). Created, started,
// stopped and deleted by the application thread.
#include <atomic>
#include <cstdint>

#include "common/base/CThread.h"
#include "server/links/CDualLinkSet.h"
#include "common/base/CTimeout.h"
#include "platform/CWakeSignal.h"
#include "server/services/ISipPortStatus.h"

namespace orun {

struct SessionEnvironment;
class ITelephoneLines;

class CTelexTelephoneInterfaceThread final : public CThread, public ISipPortStatus {
 public:
  static constexpr std::uint32_t kRetryMs = 5000;
  static constexpr std::uint32_t kLossDelayMs = 10000;
  static constexpr std::uint32_t kPassMs = 10;

  CTelexTelephoneInterfaceThread();  // the process's environment and lines
  CTelexTelephoneInterfaceThread(const SessionEnvironment& environment, ITelephoneLines& lines);
  ~CTelexTelephoneInterfaceThread() override;

  int State() const { return m_state.load(std::memory_order_acquire); }
  // For tests: the reliable-UDP task's own port (0 any) instead of the default.
  void SetLocalPort(std::uint16_t port) { m_localPort = port; }
  // Before Start, for tests: the loss delay.
  void SetLossDelayMs(std::uint32_t ms) { m_lossDelayMs = ms; }

  bool IsTelephoneInterfaceUp() const override { return State() == 2; }
  void SetSIPPortStatus(int client, SipPortStatus status) override;

 protected:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

 private:
  using MasterSettings = LinkMasters;
  MasterSettings ReadSettings() const;
  std::uint32_t Connect();
  std::uint32_t ConnectingOrLost();
  std::uint32_t OnLine();
  void Observe(bool on);

  const SessionEnvironment& m_environment;
  ITelephoneLines& m_lines;
  CWakeSignal m_wake;
  CTimeout m_lossDelay;  // inactive while no loss is pending
  MasterSettings m_snapshot;
  void SetState(int state);

  std::atomic<int> m_state{0};
  std::uint16_t m_localPort;
  const bool m_isProcessThread;
  std::uint32_t m_lossDelayMs = kLossDelayMs;
};

// The SIP clients' telephone interface: up while the process's thread is
// on-line; statuses go to the process's lines. Lives for the whole process,
// so no SIP thread ever reaches a deleted thread object.
ISipPortStatus& TelephoneInterfacePortStatus();

}  // namespace orun
