/*
 * Answers the trunk code's questions about clients and labels and passes its orders on to the
 * client sessions. The methods reach the configuration, the sessions or the shared tables through
 * Environment() and test the part they need for null, so before an environment is set the queries
 * give a fixed default and the orders do nothing. Labels and client indexes are different numbers:
 * where a label's session is needed, the configuration first turns the label into a client number.
 */
#include "server/links/CTelexSessions.h"

#include "common/net/ClientServerMessages.h"
#include "server/config/CConfigurationData.h"
#include "server/config/LocalClients.h"
#include "server/links/TelexFunctions.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"
#include "server/session/SessionMessages.h"

namespace orun {

namespace {

constexpr std::uint32_t kSelectorStatusBusy = 2;

}  // namespace

const SessionEnvironment& CTelexSessions::Environment() const {
  // An empty environment stands in for a missing one, so callers test its parts and never the
  // environment itself. The acquire load pairs with the release store in SetEnvironment: a thread
  // that sees the pointer also sees what was filled in before it was set.
  static const SessionEnvironment none;
  const SessionEnvironment* environment = m_environment.load(std::memory_order_acquire);
  return environment ? *environment : none;
}

CClientSession* CTelexSessions::Session(int client) const {
  return Environment().sessions ? Environment().sessions->Find(client) : nullptr;
}

CClientSession* CTelexSessions::SessionOfLabel(int label) const {
  const CConfigurationData* config = Environment().configuration;
  return config ? Session(LocalClientNumber(*config, label)) : nullptr;
}

bool CTelexSessions::IsOnline(int client) const {
  return Environment().tables && Environment().tables->IsOnline(client);
}

bool CTelexSessions::IsRtsTrunkPort(int client) const {
  const CConfigurationData* config = Environment().configuration;
  // The index is checked before the configuration is asked, so a number that is no client index
  // gives false without a lookup.
  return config && IsClientIndex(client) && config->IsRtsTrunkClient(client);
}

ITelexSessions::CallTarget CTelexSessions::CallTargetOf(int client) const {
  const CConfigurationData* config = Environment().configuration;
  if (!config || !IsClientIndex(client)) return CallTarget::Other;
  if (config->IsPanelClient(client)) return CallTarget::Panel;
  // SIP trunks and two-way radios are handled alike. A client that is none of these kinds ends up
  // as Other, as does a bad index or a missing configuration.
  if (config->IsSipTrunkClient(client) || config->IsTwoWayRadioClient(client)) return CallTarget::Interface;
  return CallTarget::Other;
}

void CTelexSessions::SetTalkListen(int client, TalkListenAction action, int label) {
  if (CClientSession* session = Session(client)) (void)session->SetTalkListen(action, label);
}

void CTelexSessions::SendCallNotification(int localLabel, int remoteLabel, bool on) {
  if (CClientSession* session = SessionOfLabel(localLabel)) session->SendCallNotification(remoteLabel, on);
}

void CTelexSessions::SetInterfaceActivationRequest(int localLabel, int remoteLabel, bool on) {
  if (CClientSession* session = SessionOfLabel(localLabel)) session->SetInterfaceActivationRequest(remoteLabel, on);
}

void CTelexSessions::SetLabelVoiceActivity(int label, bool on) {
  if (Environment().tables) Environment().tables->SetLabelVoiceActivity(label, on);
}

bool CTelexSessions::IsClientVoiceActive(int client) const {
  return Environment().tables && Environment().tables->IsClientVoiceActive(client);
}

// Leans towards active: without a configuration, for an unknown label and for kinds other than
// client and party line the answer is true. A client is active while its session has any talk
// request or remote talk set, and inactive when it has no session.
bool CTelexSessions::IsFunctionActive(int label) const {
  const CConfigurationData* config = Environment().configuration;
  LabelIdentity identity;
  if (!config || !config->GetLabelIdentity(label, identity)) return true;
  if (identity.kind == kKindClient) {
    CClientSession* session = Session(identity.number);
    return session && (session->Requests().TalkRequests().IsAnySet() || session->Requests().RemoteTalks().IsAnySet());
  }
  if (identity.kind == kKindPartyLine) {
    CBitSet* talkers = Environment().tables ? Environment().tables->Talkers().Row(kPartyLineRowBase + identity.number)
                                            : nullptr;
    return talkers && talkers->IsAnySet();
  }
  return true;
}

void CTelexSessions::SetRemotePartyLineListen(int listener, int talker, bool on) {
  if (CClientSession* session = Session(listener)) session->SetRemotePartyLineListen(talker, on);
}

bool CTelexSessions::IsRemotePartyLine(int label) const {
  const CConfigurationData* config = Environment().configuration;
  LabelIdentity identity;
  return config && config->GetLabelIdentity(label, identity) && identity.category == kSystemRts &&
         identity.kind == kKindPartyLine;
}

int CTelexSessions::LocalLabel(int type, int index) const {
  const CConfigurationData* config = Environment().configuration;
  // Without a configuration the result is -1, so a caller has to test it before using it as a
  // label.
  return config ? GetLabelOfRemoteFunction(*config, type, kTelexLocalMatrix, index) : -1;
}

std::string CTelexSessions::LabelName(int label) const {
  const CConfigurationData* config = Environment().configuration;
  return config ? config->GetLabelText(label, 0, true) : std::string();
}

TelexFunction CTelexSessions::RemoteFunctionOfLabel(int label) const {
  const CConfigurationData* config = Environment().configuration;
  return config ? GetRemoteFunctionOfLabel(*config, label) : TelexFunction{};
}

int CTelexSessions::LabelOfRemoteFunction(int type, int matrix, int index) const {
  const CConfigurationData* config = Environment().configuration;
  return config ? GetLabelOfRemoteFunction(*config, type, matrix, index) : -1;
}

void CTelexSessions::SendSelectorStatus(int client, int label, bool busy) {
  CClientSession* session = Session(client);
  if (!session) return;
  // Zeroed first, so that fields not set below go out as 0. The status field names the indication
  // (busy) and state says whether it is on (1) or off (0).
  SelectorStatusPayload payload{};
  payload.labelId = static_cast<std::uint16_t>(label);
  payload.status = kSelectorStatusBusy;
  payload.state = busy ? 1 : 0;
  (void)session->SendToClient<MessageId::SELECTOR_STATUS_INDICATION>(0, payload);
}

void CTelexSessions::SendReleaseRemoteTalk(int client, int label) {
  CClientSession* session = Session(client);
  if (!session) return;
  ReleaseRemoteTalkPayload payload{};
  payload.clientIndex = static_cast<std::uint16_t>(client);
  payload.labelId = static_cast<std::uint16_t>(label);
  payload.reason = session_message::kReleaseReasonServer;
  (void)session->SendToClient<MessageId::RELEASE_REMOTE_TALK_REQUEST>(0, payload);
}

}  // namespace orun
