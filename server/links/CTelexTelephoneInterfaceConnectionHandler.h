#pragma once
// One reliable-UDP link to a Master Controller (link 0 the main one, 1 the
// backup) for which this server plays the telephone interface of its SIP
// lines: the role arbitration, the primary's start-up (line numbers, names,
// statuses), the per-line dial state, name changes, the alpha poll and the
// received messages.
//
// Threads: the events, ProcessState and every received message run on the
// reliable-UDP task thread under the task lock; UpdateRole takes the task
// lock itself; CheckPortStatusUpdate runs on the telephone interface thread
// and only queues. Step and role are atomics.
#include <atomic>
#include <cstdint>

#include "server/links/CDualLinkHandler.h"
#include "server/links/CTelephoneLineDialer.h"
#include "server/links/TelephoneInterfaceProtocol.h"

namespace orun {

class CTelexTelephoneInterfaceConnectionHandler final : public CDualLinkHandler, private ITifQueue {
 public:
  enum : std::uint32_t { kStepLinkDown = 0, kStepLinkUp = 1, kStepCompletePrimary = 2, kStepNormal = 3 };
  enum : std::uint32_t { kRoleUnknown = 0, kRolePrimary = 1, kRoleSecondary = 2 };
  static constexpr std::uint32_t kAlphaPollMs = 500;

  // Building the main link's handler clears the process-wide tables.
  CTelexTelephoneInterfaceConnectionHandler(std::uint32_t linkNumber, ITelephoneLines& lines);
  ~CTelexTelephoneInterfaceConnectionHandler() override;

  void ProcessState() override;
  bool IsPrimary() const override { return Role() == kRolePrimary; }

  // The arbitration of this link given the other link's remote status.
  void UpdateRole(std::uint32_t otherRemoteStatus) override;
  // Sends the lines whose status changed since the last check.
  void CheckPortStatusUpdate();
  void SendQueryAlphas(std::uint8_t type, std::uint16_t index);

  std::uint32_t StartupStep() const override { return m_startupStep.load(std::memory_order_acquire); }
  std::uint32_t Role() const { return m_role.load(std::memory_order_acquire); }
  // Task lock held.
  std::uint32_t RemoteStatus() const override { return m_remoteStatus; }

 private:
  void OnLinkDown() override;
  void OnLinkUp() override;
  void Dispatch(const std::uint8_t* payload, std::uint32_t length) override;
  void OnMessagePendingWhileDown() override;
  void Queue(std::uint8_t id, const std::uint8_t* body, std::uint32_t size) override;

  void CompletePrimaryStartup();
  void SendNamesMessage();
  void SendChangedNames();
  void ProcessAlphaChangeCounters(const std::uint8_t* body, std::uint32_t size);
  void ProcessAlphas(const std::uint8_t* body, std::uint32_t size);
  bool AlphasSupported() const;
  std::uint8_t AlphaSizes() const;
  void Malformed(std::uint8_t id, std::uint32_t size);

  ITelephoneLines& m_lines;
  std::atomic<std::uint32_t> m_startupStep{kStepLinkDown};
  std::atomic<std::uint32_t> m_role{kRoleUnknown};
  std::uint32_t m_remoteStatus = 0;  // 0 none, 1 reported status 1, 2 reported status 0
  CTelephoneLineDialer m_dialer;
  CTimeout m_alphaPoll;
};

}  // namespace orun
