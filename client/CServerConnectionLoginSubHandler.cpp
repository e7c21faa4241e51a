/*
 * Takes the messages a server sends to a panel and puts their contents into the client tables, the
 * session or the profile, then tells the main window what changed. OnMessage gives each message to
 * ReadMessage with this object as the target, and the On specialisation for that id does the work.
 * A typical handler copies a fixed structure out of the payload, or has Tables() store the bytes,
 * and ends with Notify or NotifyAfterLogin. The handlers share the session pointer, which may be
 * null, so each use of it is guarded. The peer's version decides both the client type in the login
 * request and how restore sets are read.
 */
#include "client/CServerConnectionLoginSubHandler.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/ILoginSession.h"
#include "client/LoginRequest.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/DataFile.h"
#include "common/base/LittleEndian.h"
#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"
#include "common/net/MessageDispatch.h"
#include "common/net/MessageParsers.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
// Label bit sets are indexed by id - kFirstLabelId.
constexpr int kLabelBits = 20000;

// Codes 1 to 5 have their own text; 0 and everything above 5 share the general one, so a code
// added by a newer server still gives a readable message. The results are string literals, so
// callers may keep the pointer and must not free it.
const char* PanelRejectionText(std::uint8_t reason) {
  switch (reason) {
    case 1: return "Provided login name and/or password is invalid!";
    case 2: return "User is already logged on to the system!";
    case 3: return "Software version is not compatible with Server!";
    case 4: return "Login privelege has been disabled!";
    case 5: return "User name can only be used with a Portlink!";
    default: return "Login rejected!";
  }
}

// Going through CSoftwareVersion lets callers write the limit as four version parts, such as 4, 0,
// 0, 202, without knowing how the parts are packed into the number.
bool IsServerOlderThan(std::uint32_t packed, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  CSoftwareVersion version;
  version.SetPacked(packed);
  return version.IsOlderThan(a, b, c, d);
}

}  // namespace

// The profile goes to the base and is also kept here, because BuildRequest and the credential
// handlers use it directly, while the tables are reached through Tables(). The session starts as
// null and stays so until SetSession.
CServerConnectionLoginSubHandler::CServerConnectionLoginSubHandler(CClientConfigurationData& tables,
                                                                   CProfileSettings& profile, std::uint8_t clientType,
                                                                   std::string dataFolder)
    : CServerConnectionLoginCore(tables, profile),
      m_profile(profile),
      m_clientType(clientType),
      m_dataFolder(std::move(dataFolder)) {}

// The pointer is held here for the message handlers and handed to the base as its link session.
// Set both together, or the login steps and the reader would work with different sessions. With
// null, the handlers here drop their session updates and notifications.
void CServerConnectionLoginSubHandler::SetSession(ILoginSession* session) {
  m_session = session;
  SetLinkSession(session);
}

const char* CServerConnectionLoginSubHandler::RejectionText(std::uint8_t reason) const {
  return PanelRejectionText(reason);
}

// Depends on its two arguments alone. Type 21 becomes 20 for a 4.0.0-201 server but stays 21 from
// 4.0.0-202 on; type 10 passes unchanged whatever the server's version.
std::uint8_t CServerConnectionLoginSubHandler::ClientTypeForServer(std::uint8_t clientType,
                                                                   std::uint32_t serverPackedVersion) {
  // Servers before 4.0.0-202 know the newer panel models only as model 20.
  if ((clientType == 21 || clientType == 22) && IsServerOlderThan(serverPackedVersion, 4, 0, 0, 202)) return 20;
  return clientType;
}

// The type is worked out from the peer's version at the time of the call, so that version must be
// known before the login step asks for a request. m_clientType itself keeps the configured model.
// The result of BuildLoginRequest is passed on unchanged.
bool CServerConnectionLoginSubHandler::BuildRequest(LoginRequestPayload& request) {
  const std::uint8_t type = ClientTypeForServer(m_clientType, GetPeerVersion());
  return BuildLoginRequest(type, LoginName(), LoginPassword(), m_profile.GetUseDomainAuthentication(),
                           GetLocalPort(), request);
}

// --- The reader --------------------------------------------------------------------------

void CServerConnectionLoginSubHandler::OnMessage(std::uint16_t id, std::uint16_t parameter,
                                                 const std::uint8_t* payload, int length) {
  // The numeric id is matched to a template argument at run time. Handlers that copy a fixed
  // structure or read the first bytes do not test the length themselves, so they need a payload of
  // at least that size when they are called.
  ReadMessage(*this, id, parameter, payload, length);
}

// Without a session the notification is dropped, not queued, so a session set later does not hear
// about earlier events.
void CServerConnectionLoginSubHandler::Notify(int id, std::int32_t value) {
  if (m_session) m_session->NotifyMainWindow(static_cast<PanelNotification>(id), value);
}

// Used where the main window needs no news while the login is still filling the tables. An early
// event is dropped rather than delayed, but the callers have stored their data by then, so only
// the event is lost.
void CServerConnectionLoginSubHandler::NotifyAfterLogin(int id, std::int32_t value) {
  if (IsLoginFinished()) Notify(id, value);
}

// Every message the reader does not act on.
template <MessageId kId>
void CServerConnectionLoginSubHandler::On(std::uint16_t, const std::uint8_t*, std::size_t bytes) {
  // To handle another message, add an explicit specialisation below. Until then its id and size
  // are logged and its payload is left unread.
  TraceNotRecognized(Id(kId), bytes);
}

// The client index is checked before AcceptLogin, so an index of kMaxClients or more never reaches
// the login steps and the message has no effect beyond the trace. The credentials are saved only
// after this check, which means that a name and password the server refused are not written to the
// profile from here.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_LOGIN_ACCEPTED>(std::uint16_t, const std::uint8_t* payload,
                                                                            std::size_t) {
  LoginAcceptedPayload accepted;
  // Copied instead of cast, because a byte pointer promises no alignment and reading it through a
  // structure pointer would break the aliasing rules. The other fixed payloads are read the same
  // way.
  std::memcpy(&accepted, payload, sizeof accepted);
  if (accepted.clientIndex >= kMaxClients) {
    TraceError(kCode, "[%s] ***ERROR*** CLIENT_LOGIN_ACCEPTED with client index %u dropped", Name(),
               static_cast<unsigned>(accepted.clientIndex));
    return;
  }
  AcceptLogin(accepted);
  (void)m_profile.SetLoginCredentials(LoginName(), LoginPassword());
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_LOGIN_COMPLETE>(std::uint16_t, const std::uint8_t*,
                                                                            std::size_t) {
  CompleteLogin();
}

// The reason code is the first payload byte, so the message must carry at least one byte.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_LOGIN_REJECTED>(std::uint16_t, const std::uint8_t* payload,
                                                                            std::size_t) {
  Reject(payload[0]);
}

// The words are unpacked into a local array of kMaxDebugFilterWords entries, and count says how
// many of them are filled. A message that fails the parse returns before SetFilters, so the
// filters in force stay as they were.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_DEBUG_FILTER>(std::uint16_t parameter,
                                                                          const std::uint8_t* payload,
                                                                          std::size_t bytes) {
  std::uint32_t words[kMaxDebugFilterWords];
  std::uint16_t count = 0;
  if (ParseDebugFilter(parameter, payload, bytes, words, count) != PayloadCheck::Ok) return;
  TraceInfo(kCode, "[%s] Processing CLIENT_DEBUG_FILTER ... # of filters: %d", Name(), count);
  DebugFilter().SetFilters(count, words, true);
}

// The two counters only go to the session. No notification is sent from here, unlike most handlers
// below.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_STATUS_RESPONSE>(std::uint16_t,
                                                                             const std::uint8_t* payload,
                                                                             std::size_t) {
  StatusResponsePayload response;
  std::memcpy(&response, payload, sizeof response);
  if (m_session) m_session->SetStatusResponse(response.packetsReceived, response.packetsLost);
}

// Only the label id travels with the notification; the client index is used for the trace alone.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::RELEASE_REMOTE_TALK_REQUEST>(std::uint16_t,
                                                                                  const std::uint8_t* payload,
                                                                                  std::size_t) {
  ReleaseRemoteTalkPayload release;
  std::memcpy(&release, payload, sizeof release);
  TraceInfo(kCode, "{%s}: : Processing RELEASE_REMOTE_TALK_REQUEST (Client: %d, Label: %d)", Name(),
            release.clientIndex, release.labelId);
  Notify(static_cast<int>(PanelNotification::ReleaseRemoteTalk), release.labelId);
}

// Packs two fields into the single 32-bit value a notification can carry: the label in the low 16
// bits and the state from bit 16 up. Label 1005 with state 1 gives 1005 + 65536 = 66541.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::LABEL_VOICE_ACTIVITY_INDICATION>(std::uint16_t,
                                                                                      const std::uint8_t* payload,
                                                                                      std::size_t) {
  LabelVoiceActivityPayload activity;
  std::memcpy(&activity, payload, sizeof activity);
  Notify(static_cast<int>(PanelNotification::LabelVoiceActivity),
         static_cast<std::int32_t>(activity.labelId | (static_cast<std::uint32_t>(activity.state) << 16)));
}

// Label 1000, status 2 and state 1 give 1000 + 131072 + 16777216 = 16909288. The parts are added,
// not or-ed, so a label with its top bit set counts as negative and borrows from the status: label
// 0xFFFF with status 2 and state 0 gives 0x0001FFFF. A receiver has to take the low 16 bits as
// signed and subtract them before it reads the upper fields.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::SELECTOR_STATUS_INDICATION>(std::uint16_t,
                                                                                 const std::uint8_t* payload,
                                                                                 std::size_t) {
  SelectorStatusPayload status;
  std::memcpy(&status, payload, sizeof status);
  TraceInfo(kCode, "{%s}: Processing SELECTOR_STATUS_INDICATION ... Label: '%d', Status: %u, State: %d", Name(),
            status.labelId, status.status, status.state);
  // The label id sign-extended, then the status and the state above it.
  const std::uint32_t value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(status.labelId))) +
                              (status.status << 16) + (static_cast<std::uint32_t>(status.state) << 24);
  Notify(static_cast<int>(PanelNotification::SelectorStatus), static_cast<std::int32_t>(value));
}

// The result is dropped because nothing here depends on it: no notification is sent whether the
// settings were stored or refused.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_AUDIO_SETTINGS>(std::uint16_t, const std::uint8_t* payload,
                                                                            std::size_t bytes) {
  (void)StoreAudioSettings(payload, bytes);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS>(std::uint16_t parameter,
                                                                                        const std::uint8_t* payload,
                                                                                        std::size_t bytes) {
  // Both ids carry the same settings, so one path stores them. The specialisation called here must
  // stay above this one, because C++ wants a specialisation declared before the first use that
  // would instantiate it.
  On<MessageId::CLIENT_AUDIO_SETTINGS>(parameter, payload, bytes);
}

// The tables judge the record, and a refused one ends here without any notification. Several
// configuration handlers below follow the same order of store, return if refused, then notify;
// notifying first would send the main window to old data.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS>(
    std::uint16_t, const std::uint8_t* payload, std::size_t bytes) {
  if (!Tables().SetSelectorAssignmentsRecord(payload, bytes)) return;
  NotifyAfterLogin(static_cast<int>(PanelNotification::SelectorAssignments), 0);
}

// The options are stored under this client's own index, so the index has to be assigned before
// this message can land in the right entry.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS>(std::uint16_t,
                                                                                        const std::uint8_t* payload,
                                                                                        std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_CLIENT_OPTIONS (Size: %d)", Name(), static_cast<int>(bytes));
  if (!Tables().SetClientOptions(ClientIndex(), payload, bytes)) return;
  NotifyAfterLogin(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

// Uses Notify, not NotifyAfterLogin, so stored system options are announced even while the login
// is still running.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS>(std::uint16_t,
                                                                                        const std::uint8_t* payload,
                                                                                        std::size_t bytes) {
  if (StoreSystemOptions(payload, bytes)) Notify(static_cast<int>(PanelNotification::SystemOptions), 0);
}

// The server can replace the saved login this way. The wide-character fields are converted to
// UTF-8 for the profile, and the trace gives the message name alone, so neither name nor password
// reaches the log here.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS>(std::uint16_t,
                                                                                            const std::uint8_t* payload,
                                                                                            std::size_t) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_CLIENT_CREDENTIALS", Name());
  tagClientCredentials credentials;
  std::memcpy(&credentials, payload, sizeof credentials);
  (void)m_profile.SetLoginCredentials(WideFieldToUtf8(credentials.loginName),
                                      WideFieldToUtf8(credentials.loginPassword));
}

// One record is stored per message and announced at once, during the login too. The index tables
// are rebuilt in the handler for CONFIGURATION_DATA_LABEL_LIST_COMPLETE.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE>(std::uint16_t parameter,
                                                                                           const std::uint8_t* payload,
                                                                                           std::size_t bytes) {
  if (!Tables().SetLabelRecord(parameter, payload, bytes)) return;
  Notify(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

// The message parameter is the number of systems and the payload holds their records. No
// notification follows, whether the list is taken or refused.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SYSTEM_LIST>(std::uint16_t parameter,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  TraceInfo(kCode, "[Failover]: Processing CONFIGURATION_DATA_SYSTEM_LIST (iSize: %d) ... # of Systems: %d",
            static_cast<int>(bytes), parameter);
  (void)Tables().SetSystemList(parameter, payload, bytes);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE>(std::uint16_t,
                                                                                             const std::uint8_t*,
                                                                                             std::size_t) {
  // The rebuild comes before the session is told, so whatever the session does in response finds
  // indexes that match the new labels. It also runs when no session is set.
  Tables().RebuildIndexTables();
  if (m_session) m_session->OnLabelListComplete();
}

// Shares its notification with CLIENT_USER_INTERFACE_FILE_RESPONSE, but stays quiet until the
// login is finished, while the file response does not wait.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS>(
    std::uint16_t, const std::uint8_t* payload, std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_USER_INTERFACE_SETTINGS", Name());
  if (!Tables().SetUserInterfaceSettings(payload, bytes)) return;
  NotifyAfterLogin(static_cast<int>(PanelNotification::UserInterfaceSettings), 0);
}

// The payload goes to the session as raw bits together with its byte length. The notification is
// the general ConfigurationChanged with value 0, so it does not say which client changed.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_CONNECTION_STATE_CHANGE>(std::uint16_t,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CLIENT_CONNECTION_STATE_CHANGE (Size: %d)", Name(), static_cast<int>(bytes));
  if (m_session) m_session->SetBitSet(SessionBitSet::ClientConnectionState, payload, bytes);
  NotifyAfterLogin(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

// Follows the client set above; its own SessionBitSet value keeps the two sets apart.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::SYSTEM_CONNECTION_STATE_CHANGE>(std::uint16_t,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing SYSTEM_CONNECTION_STATE_CHANGE (Size: %d)", Name(), static_cast<int>(bytes));
  if (m_session) m_session->SetBitSet(SessionBitSet::SystemConnectionState, payload, bytes);
  NotifyAfterLogin(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

namespace {

// A restore set from a server before 4.0.0-0: a 300-bit set of the old
// indexes, turned into the labels they stand for.
void StoreLegacyRestoreSet(ILoginSession& session, SessionBitSet set, const CClientConfigurationData& tables,
                           const std::uint8_t* payload, std::size_t bytes) {
  // The loop below only sets bits, so without this the labels of an earlier restore message would
  // remain in the set.
  session.ClearBitSet(set);
  // Walks every bit of the payload, low bit of each byte first: bit 10 is payload[1] with mask 4.
  // A 300-bit set needs 38 bytes, so the loop looks at 304 bits, and spare bits that are zero are
  // skipped.
  for (std::size_t bit = 0; bit < bytes * 8; ++bit) {
    if ((payload[bit / 8] & (1u << (bit % 8))) == 0) continue;
    const int label = tables.LabelFromLegacyIndex(static_cast<int>(bit));
    // Keeps the bit number inside the set: kFirstLabelId becomes bit 0 and kFirstLabelId + 19999
    // becomes bit 19999, the last one. An old index that maps to a label outside this range is
    // skipped.
    if (label >= kFirstLabelId && label < kFirstLabelId + kLabelBits) session.SetBit(set, label - kFirstLabelId);
  }
}

}  // namespace

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_TALK_STATE>(std::uint16_t,
                                                                                const std::uint8_t* payload,
                                                                                std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_TALK_STATE (Size: %d)", Name(), static_cast<int>(bytes));
  // The session is the only place this state is kept, so there is nothing to do without one.
  if (!m_session) return;
  // From 4.0.0-0 on the payload is already indexed by label and is passed through whole; older
  // servers need each index translated first. The peer's version must be known by now, or the
  // wrong layout would be chosen.
  if (IsServerOlderThan(GetPeerVersion(), 4, 0, 0, 0))
    StoreLegacyRestoreSet(*m_session, SessionBitSet::TalkRestore, Tables(), payload, bytes);
  else
    m_session->SetBitSet(SessionBitSet::TalkRestore, payload, bytes);
}

// The listen counterpart of the handler above. The version limit stands in both, so change them
// together.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_LISTEN_STATE>(std::uint16_t,
                                                                                  const std::uint8_t* payload,
                                                                                  std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_LISTEN_STATE (Size: %d)", Name(), static_cast<int>(bytes));
  if (!m_session) return;
  if (IsServerOlderThan(GetPeerVersion(), 4, 0, 0, 0))
    StoreLegacyRestoreSet(*m_session, SessionBitSet::ListenRestore, Tables(), payload, bytes);
  else
    m_session->SetBitSet(SessionBitSet::ListenRestore, payload, bytes);
}

// Adds one label to the talk set and clears nothing, unlike a whole set from an old server, which
// starts from an empty one. The label id arrives as such, so no version test is needed. It is read
// low byte first: bytes E9 03 give 1001.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_TALK_SELECTOR>(std::uint16_t,
                                                                                   const std::uint8_t* payload,
                                                                                   std::size_t bytes) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_TALK_SELECTOR (Size: %d) ... Label ID: %d", Name(),
            static_cast<int>(bytes), label);
  if (m_session && label >= kFirstLabelId && label < kFirstLabelId + kLabelBits)
    m_session->SetBit(SessionBitSet::TalkRestore, label - kFirstLabelId);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_LISTEN_SELECTOR>(std::uint16_t,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_LISTEN_SELECTOR (Size: %d) ... Label ID: %d", Name(),
            static_cast<int>(bytes), label);
  // The same range test as for the legacy sets; a label outside it is traced above and otherwise
  // ignored.
  if (m_session && label >= kFirstLabelId && label < kFirstLabelId + kLabelBits)
    m_session->SetBit(SessionBitSet::ListenRestore, label - kFirstLabelId);
}

// The 16-bit number is passed on as it came, 0 to 65535. It indexes nothing here, so it is not
// range-checked.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::DESKSET_CALL_NOTIFICATION_ON>(std::uint16_t,
                                                                                   const std::uint8_t* payload,
                                                                                   std::size_t) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing DESKSET_CALL_NOTIFICATION_ON from Client %d ", Name(), label);
  Notify(static_cast<int>(PanelNotification::CallNotificationOn), label);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::DESKSET_CALL_NOTIFICATION_OFF>(std::uint16_t,
                                                                                    const std::uint8_t* payload,
                                                                                    std::size_t) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing DESKSET_CALL_NOTIFICATION_OFF from Client %d ", Name(), label);
  Notify(static_cast<int>(PanelNotification::CallNotificationOff), label);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE>(std::uint16_t,
                                                                                          const std::uint8_t* payload,
                                                                                          std::size_t bytes) {
  FileTransferView file;
  // A response that fails the parse neither writes a file nor notifies the main window.
  if (ParseUserInterfaceFileResponse(payload, bytes, file) != PayloadCheck::Ok) return;
  if (file.bytes != 0) {
    const std::string name = FieldToUtf8(file.fileName, 21);
    // The name comes from the server: one plain component, or nothing is written.
    if (!WriteDataFile(name, m_dataFolder, file.bytes, file.data))
      TraceError(kCode, "{%s}: ERROR: Unable to write the user interface file '%s'", Name(), name.c_str());
  }
  // Sent for an empty file and after a failed write as well, so each well-formed response is
  // answered with a notification.
  Notify(static_cast<int>(PanelNotification::UserInterfaceSettings), 0);
}

// An oversized message is dropped whole, with no notification; exactly kPartyLineBufferBytes still
// passes. The buffer is stored before the notification because that carries only 0, and the
// receiver has to fetch the data from the session.
template <>
void CServerConnectionLoginSubHandler::On<MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE>(std::uint16_t,
                                                                                           const std::uint8_t* payload,
                                                                                           std::size_t bytes) {
  TraceInfo(kCode, "{-}: Processing ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE");
  // A cut payload would leave its count running past the buffer.
  if (bytes > kPartyLineBufferBytes) {
    TraceError(kCode, "{%s}: ***ERROR*** ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE of %d bytes dropped", Name(),
               static_cast<int>(bytes));
    return;
  }
  if (m_session) m_session->SetPartyLineBuffer(payload, bytes);
  Notify(static_cast<int>(PanelNotification::PartyLineMembership), 0);
}

}  // namespace orun
