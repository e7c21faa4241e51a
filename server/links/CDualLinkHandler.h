#pragma once
// One of the two reliable-UDP links (0 main, 1 backup) to a controller on
// the other side, the Trunk Master's or the Master Controller's: the link
// events with their trace lines, the outgoing queue of 1,000 messages
// (enabled only while the link is up) and the transmit pump that sends one
// queued message per task pass. Each message is one DATA payload: the id
// byte, then the body.
//
// Threads: the events, ProcessState, ProcessStateless and every received
// message run on the reliable-UDP task thread under the task lock. The
// queue is filled from any thread and emptied under the task lock. A most
// derived class calls Destroy_Link in its destructor, so the task never
// reaches a half-destroyed handler.
#include <cstdint>

#include "common/base/CTimeout.h"
#include "common/net/CMessageFifo.h"
#include "common/rudp/RudpLink.h"

namespace orun {

class CDualLinkHandler : public RUDP<3> {
 public:
  CDualLinkHandler(std::uint32_t linkNumber, std::uint32_t traceCode) : m_linkNumber(linkNumber), m_traceCode(traceCode) {}

  void Link_Down_Event() override;
  void Link_Up_Event() override;
  void Receive_Ready_Event() override;
  bool Receive_Window_None_Event() override;
  void Transmit_Ready_Event() override;
  bool Transmit_Window_None_Event() override;
  void ProcessStateless() override;

  std::uint32_t LinkNumber() const { return m_linkNumber; }
  // The link the set reaches first when several are up.
  virtual bool IsPrimary() const = 0;
  // Step 0 is link down.
  virtual std::uint32_t StartupStep() const = 0;
  // What the controller reported of this link (1: it takes it as primary); task lock held.
  virtual std::uint32_t RemoteStatus() const = 0;
  // The arbitration of this link given the other link's remote status; takes the task lock.
  virtual void UpdateRole(std::uint32_t otherRemoteStatus) = 0;

 protected:
  // Under the task lock, after the base's own work.
  virtual void OnLinkDown() = 0;
  virtual void OnLinkUp() = 0;
  virtual void Dispatch(const std::uint8_t* payload, std::uint32_t length) = 0;
  // The pump found messages while the link is down.
  virtual void OnMessagePendingWhileDown() {}
  // Queues one message; false when the queue is disabled or full.
  bool Push(std::uint8_t id, const std::uint8_t* body, std::uint32_t size);
  bool IsQueueEnabled() const { return m_outgoing.IsEnabled(); }

  const std::uint32_t m_linkNumber;
  const std::uint32_t m_traceCode;

 private:
  const std::uint32_t m_processingDelayMs = 0;  // dispatch at once
  RUDP_Buffer* m_pReceivedMessage = nullptr;    // taken and not yet released
  CTimeout m_processingTimeout;
  CMessageFifo m_outgoing{kTrunkQueueCapacity};
};

}  // namespace orun
