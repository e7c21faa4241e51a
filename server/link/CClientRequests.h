#pragma once
// The requests of a logged-in client that change more than one flag: each
// takes a payload the message catalogue has already checked for size and
// counts, checks what the catalogue cannot (label ids, client indexes, file
// names, rights), and changes the session, the configuration or the links.
//
// Requests that Deskset offers only to privileged operators are checked here
// too, because any program can send them:
//   DISABLE_REQUEST                       the client's administrator privileges
//   ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE    the client's party-line assignment button
//   DISCONNECT_REQUEST                    a panel client, for a SIP device or a
//                                         Telex client label (what the panel offers)
// A refused request is traced and changes nothing.
//
// Threads: the client's connection thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/link/CPartyLineMembershipSteps.h"
#include "server/link/CClientRecordQueue.h"
#include "server/link/ClientHandlerContext.h"
#include "server/session/TalkListenAction.h"

namespace orun {

class CClientRequests {
 public:
  explicit CClientRequests(ClientHandlerContext& context) : m_context(context), m_records(context) {}

  // Returns true when this report was the first of the connection.
  bool StatusReport(const std::uint8_t* payload, std::size_t bytes);
  // After the first report, a report only reads the store (the first one
  // also brings the client online).
  bool FirstReportSeen() const { return m_firstReportSeen; }
  void SelectorAssignments(const std::uint8_t* payload, std::size_t bytes);
  void ClientOptions(const std::uint8_t* payload, std::size_t bytes);
  void AudioSettings(const std::uint8_t* payload, std::size_t bytes);
  void LabelListFiltered(const std::uint8_t* payload);
  void TalkListen(TalkListenAction action, std::uint16_t labelId);
  void UserInterfaceFile(const std::uint8_t* payload);
  void SelectorVolumeGain(const std::uint8_t* payload, std::size_t bytes);
  void SoundResource(std::uint16_t soundId);
  void PartyLineMembershipRequest(std::uint16_t partyLine);
  void PartyLineMembershipUpdate(std::uint16_t partyLine, const std::uint8_t* payload, std::size_t bytes);
  void Disable(const std::uint8_t* payload);
  void Disconnect(std::uint16_t labelId);
  void ReleaseRemoteTalk(const std::uint8_t* payload);
  void DeviceStatus(const std::uint8_t* payload);
  void DialSequence(const std::uint8_t* payload);

  // Delayed voice-activity states for old panels: OnIdle asks.
  bool IsVoiceActivityDelayed() const { return m_voiceActivityDelayed; }
  void ClearVoiceActivityDelay() { m_voiceActivityDelayed = false; }
  void ResetForConnection();

 private:
  // Reads a file a peer asked for (at most the transfer limit) into data;
  // nothing when it cannot be read (traced).
  std::optional<std::size_t> ReadRequestedFile(const std::string& name, const std::string& folder,
                                               std::unique_ptr<std::uint8_t[]>& data);
  CConfigurationData& Config() const { return m_context.Config(); }
  int Client() const { return m_context.client; }
  bool HasAdministratorPrivileges() const;
  bool HasPartyLineAssignmentRight() const;
  void FoldGainsFromSelectorBlock();
  CPartyLineMembershipSteps MembershipSteps() const;

  ClientHandlerContext& m_context;
  CClientRecordQueue m_records;
  bool m_firstReportSeen = false;
  bool m_voiceActivityDelayed = false;
};

}  // namespace orun
