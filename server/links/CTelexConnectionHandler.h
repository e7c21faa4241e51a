#pragma once
// One reliable-UDP link to a Trunk Master (link 0 the main one, 1 the
// backup): the start-up steps, the role this link plays, the transmit pump
// and the senders of the messages this server originates. Received messages
// are decoded and applied by its CTelexReceiver.
//
// Threads: the events, ProcessState, ProcessStateless and every received
// message run on the reliable-UDP task thread under the task lock; UpdateRole
// takes the task lock itself. The outgoing queue is filled from any thread
// (the senders only queue) and emptied under the task lock. Start-up step
// and role are atomics, so the trunking thread and the senders' threads read
// them without the task lock.
#include <atomic>
#include <cstdint>
#include <string>

#include "server/links/CDualLinkHandler.h"
#include "server/links/CTelexReceiver.h"

namespace orun {

class CWakeSignal;
class ITelexTrunking;
struct SessionEnvironment;

// What a link reaches outside itself.
struct TelexLinkServices {
  ITelexTrunking* trunking = nullptr;
  const SessionEnvironment* sessions = nullptr;  // dial requests for SIP clients; none: ignored
  std::string challengeText;                     // empty: challenges stay unanswered
  CWakeSignal* wake = nullptr;                   // the trunking thread's: link events and received messages
};

enum TelexRole : std::uint32_t { kTelexPrimary = 1, kTelexSecondary = 2 };

class CTelexConnectionHandler : public CDualLinkHandler {
 public:
  // Start-up steps.
  enum : std::uint32_t {
    kStepLinkDown = 0,
    kStepSendLinkState = 1,
    kStepLinkStateSent = 2,
    kStepConfirmedPrimary = 3,
    kStepSendIdentification = 4,
    kStepComplete = 5,
  };

  CTelexConnectionHandler(std::uint32_t linkNumber, const TelexLinkServices& services);
  ~CTelexConnectionHandler() override;

  void ProcessState() override;
  bool IsPrimary() const override { return Role() == kTelexPrimary; }

  // Senders: any thread. Indexes are 0-based (-1 none); the wire offsets are added here.
  void SendTrunkAllocationRequest(int trunkNumber, int localType, int localIndex, int matrix, int remoteType,
                                  int remoteIndex, bool talk, bool listen);
  void SendTrunkDeallocationRequest(int trunkNumber, int localType, int localIndex, int matrix, int remoteType,
                                    int remoteIndex);
  void SendDialRequestToRemoteMatrices(int localIndex, int matrix, int remoteType, int remoteIndex, int trunkNumber,
                                       const char* digits);
  // One checksum message per block of the type's range, or the end marker for 255.
  void SendLocalAlphasCrc(std::uint8_t type);
  // count records of slot 31 from first (types 0 and 1 only).
  void SendLocalAlphas(std::uint8_t type, int first, int count);
  void SendTrunkQuery(std::uint16_t portNumber);
  void SendFunctionActive(int type, int index, bool active);
  // Queues one message; a refused push is traced unless the link is down.
  void Queue(std::uint8_t id, const std::uint8_t* body, std::uint32_t size);

  // The arbitration of this link given the other link's remote link state.
  void UpdateRole(std::uint32_t otherRemoteLinkState) override;

  std::uint32_t StartupStep() const override { return m_startupStep.load(std::memory_order_acquire); }
  std::uint32_t Role() const { return m_role.load(std::memory_order_acquire); }
  // Task lock held.
  std::uint32_t RemoteLinkState() const { return m_remoteLinkState; }
  std::uint32_t RemoteStatus() const override { return m_remoteLinkState; }

  // The receiver's effects on the link (task thread).
  void OnLinkStateAnswer(std::uint8_t computerState, std::uint8_t linkState);
  void OnTrunkMasterOptions() { m_startupStep.store(kStepSendIdentification, std::memory_order_release); }
  std::uint8_t* OwnMatrixName() { return m_ownMatrixName; }
  std::uint8_t* TalkingBitmap() { return m_talkingBitmap; }
  const TelexLinkServices& Services() const { return m_services; }

 private:
  void OnLinkDown() override;
  void OnLinkUp() override;
  void Dispatch(const std::uint8_t* payload, std::uint32_t length) override;
  void WakeTrunking();

  std::uint8_t m_ownMatrixName[4] = {' ', ' ', ' ', ' '};
  std::uint8_t m_talkingBitmap[4] = {};
  std::atomic<std::uint32_t> m_startupStep{kStepLinkDown};
  std::atomic<std::uint32_t> m_role;
  std::uint32_t m_remoteLinkState = 0;  // 0 unknown, 1 reported primary, 2 anything else
  const TelexLinkServices& m_services;
  CTelexReceiver m_receiver;
};

}  // namespace orun
