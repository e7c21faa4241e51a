/*
 * Carries out the messages an administration console sends and queues the answers. Dispatch finds
 * the id in kRequests, has the payload checked, sees to the store's lock, tests the session's
 * privilege and calls the handler; handlers rely on that check when they copy fixed-size records
 * out of the payload. They change the store through short-lived editor objects, or queue copies of
 * its records on m_out. Dispatch sets m_session and m_id beforehand, which tell a handler whose
 * request it is and which of the ids sharing it arrived. The log readers and the membership base
 * live on between messages.
 */
#include "server/admin/CAdministrationRequests.h"

#include "server/admin/AdministrationFiles.h"
#include "server/admin/ProcessServerStatus.h"
#include "server/admin/SystemStatusPayload.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/base/DataFile.h"
#include "common/net/AdministrationMessages.h"
#include "common/log/ActivityLog.h"
#include "common/log/CDebugFilter.h"
#include "common/log/CLogFile.h"
#include "common/log/DebugLog.h"
#include "common/log/Trace.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/RecordFields.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/CLabelEditor.h"
#include "server/config/CListenSetEditor.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/MasterRights.h"
#include "server/config/ServerPorts.h"
#include "server/config/SettingRanges.h"
#include "platform/LocalTime.h"
#include "server/session/LabelDeletion.h"
#include "server/admin/SystemOptionsChange.h"
#include "server/services/IApplicationControl.h"
#include "server/sip/ProcessSipService.h"
#include "server/failover/CFailoverState.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/channel/CClientStatistics.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceOverseerHandler);
constexpr std::uint16_t kLastLinkMessage = 7;
// As a message parameter this stands for the default record, which the store keeps under index -1.
constexpr std::uint16_t kDefaultsParameter = 0xFFFF;
// Accepted only with client options, where ClientIndex turns it into kSipDefaultOptions.
constexpr std::uint16_t kSipDefaultsParameter = 0xFFFE;
// The highest group number accepted; 0 to 99 are valid.
constexpr int kMaxFixedGroup = 99;
constexpr std::uint16_t kAllClients = 0xFFFF;
constexpr std::uint16_t kRestartNowMs = 0;

// The store's name of each client record a console sends or asks for.
struct ClientRecordKind {
  MessageId record;   // 2001, 2004, 2006
  MessageId request;  // 6015, 6009, 6006
  const char* what;   // in the activity line
};
constexpr ClientRecordKind kKinds[] = {
    {MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, MessageId::ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST,
     "Selector Assignments"},
    {MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, MessageId::ADMIN_CLIENT_OPTIONS_REQUEST, "Client Options"},
    {MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST, "Audio Settings"},
};

// Finds the kind by either of its ids, so a record sent and a record asked for lead to the same
// entry. Callers dereference the result untested: the ids that kRequests routes to ClientRecord
// and RecordRequest must all appear in kKinds.
const ClientRecordKind* KindOf(std::uint16_t id) {
  for (const ClientRecordKind& kind : kKinds)
    if (Id(kind.record) == id || Id(kind.request) == id) return &kind;
  return nullptr;
}

// Maps the id of a default record to the entry of the matching client record by position, so the
// order of kKinds must not change without these indices. DefaultRecord dereferences the result
// untested, and kRequests sends it just these three ids.
const ClientRecordKind* KindOfDefault(std::uint16_t id) {
  switch (static_cast<MessageId>(id)) {
    case MessageId::CONFIGURATION_DATA_DEFAULT_SELECTOR_ASSIGNMENTS: return &kKinds[0];
    case MessageId::CONFIGURATION_DATA_DEFAULT_CLIENT_OPTIONS: return &kKinds[1];
    case MessageId::CONFIGURATION_DATA_DEFAULT_AUDIO_SETTINGS: return &kKinds[2];
    default: return nullptr;
  }
}

// `refusal` says why audio settings were refused for their codec.
bool StoreRecord(CConfigurationData& config, MessageId record, int index, const std::uint8_t* payload, int length,
                 bool apply, std::string& refusal) {
  CClientRecordEditor editor(config);
  const auto size = static_cast<std::size_t>(length);
  // Audio settings take the default branch, being the remaining kind in kKinds; a fourth kind
  // would need a case of its own here and in FetchRecord. Only this branch can fill refusal, so
  // for the other two a failure shows in the return value alone.
  switch (record) {
    case MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS:
      return editor.SetSelectorAssignments(index, payload, size, apply);
    case MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS: return editor.SetClientOptions(index, payload, size, apply);
    default: return editor.SetAudioSettings(index, payload, size, apply, &refusal);
  }
}

// The counterpart of StoreRecord, with the same indices: a client number, -1 for the default or
// kSipDefaultOptions. The view may be empty, which callers test before they queue it.
RecordView FetchRecord(const CConfigurationData& config, MessageId record, int index) {
  switch (record) {
    case MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS: return config.GetSelectorAssignmentsRecord(index);
    case MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS: return config.GetClientOptionsRecord(index);
    default: return config.GetAudioSettingsRecord(index);
  }
}

}  // namespace

// Levels 2 and 3 may not make themselves master nor lock a master out: the
// system-wide switches, the master credentials and deletions stay with
// level 1, as over REST.
const CAdministrationRequests::Request CAdministrationRequests::kRequests[] = {
    {Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS), &CAdministrationRequests::ClientRecord, Rule::Any},
    {Id(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS), &CAdministrationRequests::ClientRecord, Rule::Any},
    {Id(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS), &CAdministrationRequests::ClientRecord, Rule::Any},
    {Id(MessageId::CONFIGURATION_DATA_DEFAULT_SELECTOR_ASSIGNMENTS), &CAdministrationRequests::DefaultRecord, Rule::Any},
    {Id(MessageId::CONFIGURATION_DATA_DEFAULT_CLIENT_OPTIONS), &CAdministrationRequests::DefaultRecord, Rule::Any},
    {Id(MessageId::CONFIGURATION_DATA_DEFAULT_AUDIO_SETTINGS), &CAdministrationRequests::DefaultRecord, Rule::Any},
    {Id(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS), &CAdministrationRequests::UserInterfaceSettings,
     Rule::Any},
    {Id(MessageId::ADMIN_SYSTEM_STATUS_REQUEST), &CAdministrationRequests::SystemStatus, Rule::Any},
    {Id(MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST), &CAdministrationRequests::RecordRequest, Rule::Any},
    {Id(MessageId::ADMIN_CLIENT_OPTIONS_REQUEST), &CAdministrationRequests::RecordRequest, Rule::Any},
    {Id(MessageId::ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST), &CAdministrationRequests::RecordRequest, Rule::Any},
    {Id(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_REQUEST), &CAdministrationRequests::FixedGroupRequest, Rule::Any},
    {Id(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE), &CAdministrationRequests::FixedGroupUpdate, Rule::Any},
    {Id(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE), &CAdministrationRequests::CredentialsUpdate, Rule::Credentials},
    {Id(MessageId::ADMIN_DEBUG_FILTER_REQUEST), &CAdministrationRequests::DebugFilterRequest, Rule::Any},
    {Id(MessageId::ADMIN_GRAPHICS_FILE_LIST_REQUEST), &CAdministrationRequests::FileList, Rule::Any},
    {Id(MessageId::ADMIN_SOUND_FILE_LIST_REQUEST), &CAdministrationRequests::FileList, Rule::Any},
    {Id(MessageId::ADMIN_GRAPHICS_FILE_UPLOAD), &CAdministrationRequests::FileUpload, Rule::Any},
    {Id(MessageId::ADMIN_SOUND_FILE_UPLOAD), &CAdministrationRequests::FileUpload, Rule::Any},
    {Id(MessageId::ADMIN_ACTIVITY_LOG_REQUEST), &CAdministrationRequests::LogRequest, Rule::Any},
    {Id(MessageId::ADMIN_DEBUG_LOG_REQUEST), &CAdministrationRequests::LogRequest, Rule::Any},
    {Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS), &CAdministrationRequests::SystemOptions, Rule::MasterOnly},
    {Id(MessageId::ADMIN_CLIENT_INFO_UPDATE), &CAdministrationRequests::LabelUpdate, Rule::LabelRecord},
    {Id(MessageId::ADMIN_LABEL_INFO_DELETE), &CAdministrationRequests::LabelDelete, Rule::MasterOnly, Lock::Own},
    {Id(MessageId::ADMIN_SYSTEM_RESTART_REQUEST), &CAdministrationRequests::SystemRestart, Rule::MasterOnly},
    {Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST), &CAdministrationRequests::MembershipRequest, Rule::Any},
    {Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE), &CAdministrationRequests::MembershipUpdate, Rule::Any},
    {Id(MessageId::ADMIN_CLIENT_STATISTICS_RESET), &CAdministrationRequests::StatisticsReset, Rule::Any},
    {Id(MessageId::ADMIN_CLIENT_STATISTICS_REQUEST), &CAdministrationRequests::StatisticsRequest, Rule::Any},
    {Id(MessageId::ADMIN_SIP_REGISTRATIONS_REQUEST), &CAdministrationRequests::SipRegistrations, Rule::Any},
    {Id(MessageId::ADMIN_FORCE_FAILOVER), &CAdministrationRequests::ForceFailover, Rule::MasterOnly},
    {Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE), &CAdministrationRequests::DebugFilterUpdate, Rule::Any},
    {Id(MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST), &CAdministrationRequests::ListenSetRequest, Rule::Any},
    {Id(MessageId::ADMIN_BLOCKED_LISTEN_UPDATE), &CAdministrationRequests::ListenSetUpdate, Rule::Any},
    {Id(MessageId::ADMIN_FORCED_LISTEN_REQUEST), &CAdministrationRequests::ListenSetRequest, Rule::Any},
    {Id(MessageId::ADMIN_FORCED_LISTEN_UPDATE), &CAdministrationRequests::ListenSetUpdate, Rule::Any},
};

// Runs one message to its end: table lookup, payload check, lock, privilege test, handler. The
// first table entry with the id decides, and each refusal leaves a trace warning and no reply to
// the console.
void CAdministrationRequests::Dispatch(const AdministrationSessionView& session, std::uint16_t id,
                                       std::uint16_t parameter, const std::uint8_t* payload, int length) {
  // Drops ids 1, 3, 5 and 7; an even id such as 2 goes on to the table lookup.
  if (id <= kLastLinkMessage && id % 2 == 1) return;  // answered by the connection thread
  // Both are stored before the lookup because the privilege test, the refusal trace and the
  // handlers read them from the object and not from arguments.
  m_session = session;
  m_id = id;
  for (const Request& request : kRequests) {
    if (request.id != id) continue;
    // The check has to come before the privilege test, which already copies whole records out of
    // the payload for two of the rules. A negative length counts as 0 here, since the cast would
    // otherwise turn it into a huge size.
    const PayloadCheck check =
        CheckMessagePayload(id, parameter, payload, static_cast<std::size_t>(length < 0 ? 0 : length));
    if (check != PayloadCheck::Ok) {
      TraceWarning(kTrace, "[%s]: ***WARNING*** %s refused: %s (Size of message: %d bytes)", m_session.name,
                   MessageName(id), PayloadCheckText(check), length);
      return;
    }
    // Such a handler does its own locking, so the store must not be held when it is called. The
    // privilege test runs under a read lock that is released again before the handler starts.
    if (request.lock == Lock::Own) {
      if (AllowedUnderLock(request, payload)) (this->*request.handler)(parameter, payload, length);
      return;
    }
    // One edit lock spans the privilege test and the handler, so the label or credentials that the
    // test looked at can't change before the handler acts on them.
    const CConfigurationEditLock store(m_config);
    if (!Allowed(request, payload)) {
      RefusedForPrivilege();
      return;
    }
    (this->*request.handler)(parameter, payload, length);
    return;
  }
  // Reached only when no table entry has the id; known ids have returned inside the loop.
  TraceError(kTrace, "[%s] Message ID %d not recognized (Size of message: %d bytes)", m_session.name, id, length);
}

void CAdministrationRequests::RefusedForPrivilege() const {
  TraceWarning(kTrace, "[%s]: ***WARNING*** %s refused: not allowed at privilege level %u", m_session.name,
               MessageName(m_id), static_cast<unsigned>(m_session.privilege));
}

// Tests the privilege for entries with Lock::Own. The read lock ends with this method, so the
// answer describes the store at that moment and the handler must look again at whatever it depends
// on, as LabelDelete does.
bool CAdministrationRequests::AllowedUnderLock(const Request& request, const std::uint8_t* payload) const {
  const CConfigurationReadLock store(m_config);
  if (Allowed(request, payload)) return true;
  RefusedForPrivilege();
  return false;
}

// Decides whether the session may make this request. Master privileges pass at once; for other
// levels the entry's rule decides, and two rules look into the payload and the store. The caller
// must hold a store lock and have had the payload checked.
bool CAdministrationRequests::Allowed(const Request& request, const std::uint8_t* payload) const {
  if (m_session.privilege == kMasterPrivileges) return true;
  switch (request.rule) {
    case Rule::Any: return true;
    case Rule::MasterOnly: return false;
    case Rule::Credentials: {
      tagClientCredentials record;
      // Copied instead of cast, because the payload is a plain byte buffer with no promised
      // alignment for the record.
      std::memcpy(&record, payload, sizeof record);
      if (record.index < 0) return false;  // the master credentials
      // The credentials name a client, while the rights sit on its label, so the index is resolved
      // to a label first. A client without a label has no master rights to protect and is allowed.
      const tagLabelInfo* label = m_config.GetLabelRecord(m_config.ResolveLabelId(record.index));
      return label == nullptr || !GivesMasterRights(label->overseerPrivileges);
    }
    case Rule::LabelRecord: {
      tagLabelInfo incoming;
      std::memcpy(&incoming, payload, sizeof incoming);
      // The incoming label is compared with the stored one under the id in the record; an edit
      // that leaves master rights alone passes, even on a label that has them.
      return !ChangesMasterRights(m_config.GetLabelRecord(incoming.labelId), incoming);
    }
  }
  return false;
}

// Turns a message parameter into a store index. The two flags say whether this request accepts the
// default and the SIP default; if a flag is off, the value falls through to the ordinary range
// test. On failure it traces the refusal under the name in what and leaves index unset, so callers
// must stop.
bool CAdministrationRequests::ClientIndex(std::uint16_t parameter, bool defaults, bool sipDefaults, const char* what,
                                          int& index) const {
  if (parameter == kDefaultsParameter && defaults) {
    index = -1;
    return true;
  }
  if (parameter == kSipDefaultsParameter && sipDefaults) {
    index = kSipDefaultOptions;
    return true;
  }
  if (IsClientIndex(parameter)) {
    index = parameter;
    return true;
  }
  TraceWarning(kTrace, "[%s]: ***WARNING*** %s refused: client index %u out of range", m_session.name, what,
               static_cast<unsigned>(parameter));
  return false;
}

// Empty when the client has no credentials entry, which makes it fit for trace lines but not as
// proof that a client exists.
std::string CAdministrationRequests::ClientLoginName(int client) const {
  const tagClientCredentials* credentials = m_config.Credentials().Get(client);
  return credentials ? WideFieldToUtf8(credentials->loginName) : std::string();
}

std::string CAdministrationRequests::ClientDisplayName(int client) const {
  return m_config.GetLabelText(m_config.ResolveLabelId(client), 0, true);
}

// Clears the change mark of the console's own slot after its own edit, leaving the marks of other
// slots alone. A session with a negative slot has no marks, and whether the mark was set doesn't
// matter here.
void CAdministrationRequests::ClearOwnMark(int item, int index) const {
  if (m_session.slot >= 0) (void)m_config.ChangeTracker().TestAndClear(m_session.slot, static_cast<ChangeItem>(item), index);
}

void CAdministrationRequests::SystemStatus(std::uint16_t parameter, const std::uint8_t*, int) {
  // The figures are gathered afresh for each request, and the request's parameter goes back
  // unchanged in the reply.
  const AdminSystemStatusPayload payload =
      MakeSystemStatusPayload(ReadSystemStatusFigures(ProcessSessionEnvironment(), ProcessServerStatus()));
  (void)m_out.Copy(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE, parameter, &payload, sizeof payload);
}

void CAdministrationRequests::ClientRecord(std::uint16_t parameter, const std::uint8_t* payload, int length) {
  const ClientRecordKind& kind = *KindOf(m_id);
  // Only client options may be sent with the default or SIP default parameter here. Default
  // selector assignments and audio settings arrive under message ids of their own and go to
  // DefaultRecord.
  const bool options = kind.record == MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS;
  int client = 0;
  if (!ClientIndex(parameter, options, options, MessageName(m_id), client)) return;
  TraceInfo(kTrace, "[%s for %s]: Processing %s  (iSize: %d)", m_session.name,
            client < 0 ? "DEFAULT" : ClientLoginName(client).c_str(), MessageName(m_id), length);
  std::string refusal;
  // The apply flag is false on this path; only DefaultRecord can pass it as true.
  const bool stored = StoreRecord(m_config, kind.record, client, payload, length, false, refusal);
  // A refusal text ends the request with the stored record as the answer. Without this return the
  // activity log would report an update that was turned down.
  if (!refusal.empty()) {
    AnswerRefusal(kind.record, kind.what, parameter, client, refusal);
    return;
  }
  // Negative indices are the default records, which have no client name to put in the activity
  // line.
  if (client >= 0)
    LogActivity("[%s]: System Configuration changed ... '%s' %s updated", m_session.name,
                ClientDisplayName(client).c_str(), kind.what);
  if (!stored) TraceWarning(kTrace, "[%s]: ***WARNING*** %s not stored", m_session.name, MessageName(m_id));
}

// Stores one of the three default records under index -1. The parameter is not an index here but
// holds flags: bit 0 asks for the record to be applied as well, so 1 passes apply as true, and 0
// or 2 pass it as false.
void CAdministrationRequests::DefaultRecord(std::uint16_t parameter, const std::uint8_t* payload, int length) {
  const ClientRecordKind& kind = *KindOfDefault(m_id);
  TraceInfo(kTrace, "[%s for DEFAULT]: Processing %s  (iSize: %d)", m_session.name, MessageName(Id(kind.record)),
            length);
  std::string refusal;
  if (StoreRecord(m_config, kind.record, -1, payload, length, (parameter & 1) != 0, refusal)) return;
  // The answer goes out under the client record's id with parameter 0xFFFF, the form in which
  // RecordRequest also sends a default. Echoing the received parameter would not do, as a flag
  // value of 1 would read as client 1.
  if (!refusal.empty()) AnswerRefusal(kind.record, kind.what, kDefaultsParameter, -1, refusal);
  else TraceWarning(kTrace, "[%s]: ***WARNING*** %s not stored", m_session.name, MessageName(m_id));
}

// Logs the refusal and sends the stored record back under the given parameter, which must be the
// one the console knows the record by. If the store has no such record, only the activity line
// remains.
void CAdministrationRequests::AnswerRefusal(MessageId record, const char* what, std::uint16_t parameter, int client,
                                            const std::string& refusal) {
  LogActivity("[%s]: System Configuration change refused ... '%s' %s: %s", m_session.name,
              client < 0 ? "DEFAULT" : ClientDisplayName(client).c_str(), what, refusal.c_str());
  // The console shows what it sent: the stored record puts its view right.
  const RecordView stored = FetchRecord(m_config, record, client);
  if (stored) (void)m_out.Copy(record, parameter, stored.data, static_cast<std::uint32_t>(stored.size));
}

void CAdministrationRequests::UserInterfaceSettings(std::uint16_t, const std::uint8_t* payload, int length) {
  TraceInfo(kTrace, "[%s]: Processing CONFIGURATION_DATA_USER_INTERFACE_SETTINGS (Size: %d)", m_session.name, length);
  LogActivity("[%s]: System Configuration changed ... User Interface Settings updated", m_session.name);
  (void)CSystemRecordEditor(m_config).SetUserInterfaceSettingsWithChecksums(
      payload, static_cast<std::size_t>(length), GraphicsFolderIn(CrossbarDataFolder()));
  // These settings exist once for the whole system, so their mark always has index 0.
  ClearOwnMark(static_cast<int>(ChangeItem::UserInterfaceSettings), 0);
}

void CAdministrationRequests::RecordRequest(std::uint16_t parameter, const std::uint8_t*, int) {
  const ClientRecordKind& kind = *KindOf(m_id);
  // All three kinds can be asked for with the default parameter, but only client options have a
  // SIP default as well.
  const bool sipDefaults = kind.record == MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS;
  int client = 0;
  if (!ClientIndex(parameter, true, sipDefaults, MessageName(m_id), client)) return;
  if (client < 0)
    TraceInfo(kTrace, "[%s for DEFAULT ]: Processing %s", m_session.name, MessageName(m_id));
  else
    TraceInfo(kTrace, "[%s / %s]: Processing %s", m_session.name, ClientLoginName(client).c_str(), MessageName(m_id));
  const RecordView record = FetchRecord(m_config, kind.record, client);
  // The console gets no reply when the store has no such record; the trace line above is then the
  // only sign of the request.
  if (!record) return;
  (void)m_out.Copy(kind.record, parameter, record.data, static_cast<std::uint32_t>(record.size));
}

void CAdministrationRequests::FixedGroupRequest(std::uint16_t parameter, const std::uint8_t*, int) {
  // Checked before the group number is used for the label and member lookups; group 99 passes and
  // group 100 is refused.
  if (parameter > kMaxFixedGroup) {
    TraceWarning(kTrace, "[%s]: ***WARNING*** ADMIN_FIXED_GROUP_MEMBERSHIP_REQUEST refused: group %u",
                 m_session.name, static_cast<unsigned>(parameter));
    return;
  }
  // The label serves only for the name in the trace line; the members are looked up by group
  // number.
  const std::int16_t label = m_config.GetLabelId(kSystemLocal, 0, kKindFixedGroup, parameter);
  TraceInfo(kTrace, "[%s]: Processing ADMIN_FIXED_GROUP_MEMBERSHIP_REQUEST for '%s'", m_session.name,
            m_config.GetLabelText(label, 0, true).c_str());
  const RecordView members = m_config.GetFixedGroupMembers(parameter);
  if (!members) return;
  (void)m_out.Copy(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE, parameter, members.data,
                   static_cast<std::uint32_t>(members.size));
}

void CAdministrationRequests::FixedGroupUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length) {
  if (parameter > kMaxFixedGroup) {
    TraceWarning(kTrace, "[%s]: ***WARNING*** ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE refused: group %u", m_session.name,
                 static_cast<unsigned>(parameter));
    return;
  }
  // As in FixedGroupRequest, the label is looked up for the trace only. The payload replaces the
  // member set under the group number and is not merged here with the old one.
  const std::int16_t label = m_config.GetLabelId(kSystemLocal, 0, kKindFixedGroup, parameter);
  TraceInfo(kTrace, "[%s]: Processing ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE for '%s'", m_session.name,
            m_config.GetLabelText(label, 0, true).c_str());
  (void)CSystemRecordEditor(m_config).SetFixedGroupMembers(parameter, payload, static_cast<std::size_t>(length));
}

// Stores the login of one client or of the master. The payload's own index chooses the entry and
// the message parameter is ignored, which matches the privilege test, as that also reads the index
// from the payload.
void CAdministrationRequests::CredentialsUpdate(std::uint16_t, const std::uint8_t* payload, int length) {
  tagClientCredentials record;
  std::memcpy(&record, payload, sizeof record);
  const int index = record.index;
  // -1 is the master entry and 0 to kMaxClients - 1 are clients. Allowed has already turned away
  // negative indices from consoles below master privileges.
  if (index < -1 || index >= kMaxClients) {
    TraceWarning(kTrace, "[%s]: ***WARNING*** ADMIN_CLIENT_CREDENTIALS_UPDATE refused: index %d", m_session.name,
                 index);
    return;
  }
  // Below level 1 the console was sent every password zeroed: an empty one
  // means "unchanged", not "none".
  const tagClientCredentials* stored = m_config.Credentials().Get(index);
  // The console's copy is completed in the local record, so the editor still receives one whole
  // record. At master privileges an empty password goes to the editor as it was sent, because that
  // console was shown the real one.
  if (m_session.privilege != kMasterPrivileges && record.loginPassword[0] == 0 && stored != nullptr)
    std::memcpy(record.loginPassword, stored->loginPassword, sizeof record.loginPassword);
  const std::string name = WideFieldToUtf8(record.loginName);
  if (!CCredentialsEditor(m_config).SetClientCredentials(index, &record, static_cast<std::size_t>(length))) {
    std::memset(record.loginPassword, 0, sizeof record.loginPassword);
    return;
  }
  std::memset(record.loginPassword, 0, sizeof record.loginPassword);
  // The master entry is logged under a fixed title and returns early, as index -1 is no client
  // index for the mark below.
  if (index < 0) {
    TraceInfo(kTrace, "[%s]: Processing ADMIN_CLIENT_CREDENTIALS_UPDATE for Master Overseer", m_session.name);
    LogActivity("[%s]: System Configuration changed ... Master Overseer login credentials updated", m_session.name);
    return;
  }
  TraceInfo(kTrace, "[%s]: Processing ADMIN_CLIENT_CREDENTIALS_UPDATE for {%s}", m_session.name, name.c_str());
  LogActivity("[%s]: System Configuration changed ... '%s' login credentials updated", m_session.name, name.c_str());
  ClearOwnMark(static_cast<int>(ChangeItem::ClientCredentials), index);
}

void CAdministrationRequests::DebugFilterRequest(std::uint16_t, const std::uint8_t*, int) {
  // The buffer has room for the largest filter set, but only the count words that GetFilters
  // reports are sent; that count is also the reply's parameter.
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  const std::uint16_t count = DebugFilter().GetFilters(words);
  TraceInfo(kTrace, "[%s]: Processing ADMIN_DEBUG_FILTER_REQUEST ... # of filters: %d", m_session.name, count);
  (void)m_out.Copy(MessageId::ADMIN_GET_DEBUG_FILTER_RESPONSE, count, words.data(),
                   static_cast<std::uint32_t>(count * sizeof(std::uint32_t)));
}

void CAdministrationRequests::FileList(std::uint16_t, const std::uint8_t*, int) {
  // Both list requests share this handler, and this one flag picks the folder, the entry type and
  // the reply id, so the three stay consistent.
  const bool sound = m_id == Id(MessageId::ADMIN_SOUND_FILE_LIST_REQUEST);
  const MessageId reply = sound ? MessageId::ADMIN_SOUND_FILE_LIST_RESPONSE : MessageId::ADMIN_GRAPHICS_FILE_LIST_RESPONSE;
  TraceInfo(kTrace, "[%s]: Processing %s", m_session.name, MessageName(m_id));
  const std::string folder = sound ? SoundFolderIn(CrossbarDataFolder()) : GraphicsFolderIn(CrossbarDataFolder());
  BuiltPayload list =
      BuildAdminFileList(folder, sound ? AdminFileFolder::Sound : AdminFileFolder::Graphics, m_session.name);
  // Taken before the list is moved into the queue, after which its length must not be relied on.
  const std::uint32_t size = list.length;
  // The count is worked out from the size: a head followed by three entries gives (head + 3 *
  // entry - head) / entry = 3. This holds as long as the list is one head and entries of equal
  // size.
  const auto count = static_cast<std::uint16_t>((size - kAdminFileListHeadBytes) / kAdminFileListEntryBytes);
  TraceInfo(kTrace, "[%s]: Queuing %s: File Count: %d, Size: %d", m_session.name, MessageName(Id(reply)), count,
            static_cast<int>(size));
  (void)m_out.Owned(reply, count, std::move(list));
}

void CAdministrationRequests::FileUpload(std::uint16_t, const std::uint8_t* payload, int length) {
  const bool sound = m_id == Id(MessageId::ADMIN_SOUND_FILE_UPLOAD);
  const std::string folder = sound ? SoundFolderIn(CrossbarDataFolder()) : GraphicsFolderIn(CrossbarDataFolder());
  // The head is read for the trace only after the upload has been stored; a failed one ends here
  // without an answer to the console.
  if (!StoreAdminFileUpload(folder, payload, static_cast<std::size_t>(length), m_session.name)) return;
  AdminFileUploadHead head;
  std::memcpy(&head, payload, sizeof head);
  // One unit longer than the field and zeroed, so a name that fills the whole field still ends in
  // a zero.
  char16_t name[kAdminFileNameUnits + 1] = {};
  std::memcpy(name, head.fileName, sizeof head.fileName);
  TraceInfo(kTrace, "[%s]: Queing %s ... File Size: %d, File Name: %s", m_session.name, MessageName(m_id),
            static_cast<int>(head.fileBytes), FieldToUtf8(name, kAdminFileNameUnits + 1).c_str());
}

// Closes both readers, so the next request for either log opens its file anew and starts from the
// end again.
void CAdministrationRequests::CloseLogs() {
  m_activityLog.Close();
  m_debugLog.Close();
}

void CAdministrationRequests::LogRequest(std::uint16_t, const std::uint8_t* payload, int) {
  // The command is the first 16-bit word of the payload. Values other than these two are ignored
  // without a reply.
  constexpr std::uint16_t kNextChunk = 0, kCloseFile = 1;
  const bool activity = m_id == Id(MessageId::ADMIN_ACTIVITY_LOG_REQUEST);
  // Each log has its own reader, so a console can page through both at once without one request
  // moving the position in the other.
  CAdministrationLogReader& reader = activity ? m_activityLog : m_debugLog;
  std::uint16_t command = 0;
  std::memcpy(&command, payload, sizeof command);
  if (command == kCloseFile) {
    TraceInfo(kTrace, "[%s]: Processing %s ... Closing File", m_session.name, MessageName(m_id));
    reader.Close();
    return;
  }
  if (command != kNextChunk) return;
  // Only traces; the reader opens the file itself in Next, which is why the test has to come
  // before that call.
  if (!reader.IsOpen()) TraceInfo(kTrace, "[%s]: Processing %s ... Opening File", m_session.name, MessageName(m_id));
  const std::string path = activity ? GetActivityLogFile().Path() : GetDebugLogFile().Path();
  (void)m_out.Owned(activity ? MessageId::ADMIN_ACTIVITY_LOG_RESPONSE : MessageId::ADMIN_DEBUG_LOG_RESPONSE, 0,
                    reader.Next(path));
}

void CAdministrationRequests::SystemOptions(std::uint16_t, const std::uint8_t* payload, int length) {
  {
    // A value outside its range, or a port another setting holds, is refused
    // whole; the console gets the stored record back to put its view right.
    const tagSystemOptions& held = m_config.System().Options();
    // The payload is laid over a copy of the stored options, so the checks see a complete record.
    // If it is shorter than the record, the fields past its end keep their stored values and pass
    // as unchanged.
    tagSystemOptions incoming = held;
    std::memcpy(&incoming, payload, std::min(sizeof incoming, static_cast<std::size_t>(std::max(length, 0))));
    std::string refusal = RecordRangeRefusal(SettingSection::System, &incoming, &held);
    // The port check runs only on values that are already in range, so the console is told of one
    // reason at a time.
    if (refusal.empty()) refusal = PortCollisionRefusal(incoming);
    if (!refusal.empty()) {
      LogActivity("[%s]: System Configuration change refused ... System Options: %s", m_session.name,
                  refusal.c_str());
      (void)m_out.Copy(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &held, static_cast<std::uint32_t>(sizeof held));
      return;
    }
  }
  const SessionEnvironment& environment = ProcessSessionEnvironment();
  // Collects the sessions, tables, SIP service and failover state that a changed option may have
  // to reach, since the change takes effect beyond the store.
  const SystemOptionsChangeContext context{m_config,       environment.sessions,    environment.tables,
                                           ApplicationControl(), SipService(),     PublishedFailoverState(),
                                           kTrace,         m_session.name};
  // The mark is cleared only when the change reports success; otherwise it stays set for this
  // console.
  if (ApplySystemOptionsChange(context, payload, static_cast<std::size_t>(length)))
    ClearOwnMark(static_cast<int>(ChangeItem::SystemOptions), 0);
}

void CAdministrationRequests::LabelUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length) {
  // The editor has the last word on the record. Everything after this line, including the activity
  // entry, happens only for a label that was stored.
  if (!CLabelEditor(m_config).SetLabelRecord(parameter, payload, static_cast<std::size_t>(length))) {
    TraceWarning(kTrace, "[%s]: ***WARNING*** ADMIN_CLIENT_INFO_UPDATE refused for label %u", m_session.name,
                 static_cast<unsigned>(parameter));
    return;
  }
  tagLabelInfo record;
  std::memcpy(&record, payload, sizeof record);
  // The name is read back after the store, so the trace and the activity log show the label's new
  // name and not the one it had before.
  const std::int16_t labelId = m_config.ResolveLabelId(record.labelId);
  const std::string name = m_config.GetLabelText(labelId, 0, true);
  TraceInfo(kTrace, "[%s]: Processing ADMIN_CLIENT_INFO_UPDATE for '%s'", m_session.name, name.c_str());
  LogActivity("[%s]: System Configuration changed ... '%s' updated", m_session.name, name.c_str());
  LabelIdentity identity;
  // Only a client of the local system can have a session here; labels of other kinds or systems
  // skip this step.
  if (m_config.GetLabelIdentity(labelId, identity) && identity.category == kSystemLocal && identity.systemIndex == 0 &&
      identity.kind == kKindClient) {
    CClientSessionTable* sessions = ProcessSessionEnvironment().sessions;
    CClientSession* session = sessions != nullptr ? sessions->Find(identity.number) : nullptr;
    // A client that is already connected may lack audio buffers when its label changes, so they
    // are allocated now. The test keeps buffers that exist from being allocated again.
    if (session != nullptr && !session->Audio().BuffersAllocated()) (void)session->AllocateAudioBuffers();
  }
  // Marks count labels from 0 while ids start at kFirstLabelId, so the first label has mark 0.
  ClearOwnMark(static_cast<int>(ChangeItem::Label), labelId - kFirstLabelId);
}

void CAdministrationRequests::LabelDelete(std::uint16_t parameter, const std::uint8_t*, int) {
  // Declared outside the locked block because the name is needed for the log lines after the lock
  // is released, and it must be read before the label is gone.
  std::string name;
  {
    // This entry runs with Lock::Own, so the handler takes the read lock itself. The block ends it
    // before the deletion is called, which is thus not entered with the store held by this thread.
    const CConfigurationReadLock store(m_config);
    // The label may have gone since the privilege test, whose lock has ended, so its existence is
    // tested here.
    if (m_config.GetLabelRecord(parameter) == nullptr) {
      TraceWarning(kTrace, "[%s]: ***WARNING*** ADMIN_LABEL_INFO_DELETE refused: no label %u", m_session.name,
                   static_cast<unsigned>(parameter));
      return;
    }
    name = m_config.GetLabelText(parameter, 0, true);
  }
  TraceInfo(kTrace, "[%s / %s]: Processing ADMIN_LABEL_INFO_DELETE", m_session.name, name.c_str());
  LogActivity("[%s]: System Configuration changed ... '%s' deleted", m_session.name, name.c_str());
  // On a link loop: a connected client's label goes at its logout, unawaited.
  (void)DeleteLabelAndClient({m_config, ProcessSessionEnvironment().sessions, SipService(), kTrace}, parameter);
}

void CAdministrationRequests::SystemRestart(std::uint16_t, const std::uint8_t*, int) {
  LogActivity("[%s]: System Restart requested.", m_session.name);
  // A delay of 0 ms asks for the restart without a waiting time; the activity line is written
  // first so that the request is on record.
  ApplicationControl().RequestRestart(kRestartNowMs);
}

void CAdministrationRequests::MembershipRequest(std::uint16_t parameter, const std::uint8_t*, int) {
  // The list sent here stays in m_memberships as the base for the next update, so both membership
  // handlers must use this same object.
  m_memberships.Request(m_session.name, parameter);
}

void CAdministrationRequests::MembershipUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length) {
  m_memberships.Update(m_session.name, parameter, payload, static_cast<std::size_t>(length));
}

void CAdministrationRequests::StatisticsReset(std::uint16_t, const std::uint8_t* payload, int) {
  // The client number comes from the payload and not from the message parameter, unlike in most
  // handlers here.
  std::uint16_t client = 0;
  std::memcpy(&client, payload, sizeof client);
  // 0xFFFF means every client in this message, so it must be caught before ClientIndex, which
  // would treat it as an index out of range.
  if (client == kAllClients) {
    TraceInfo(kTrace, "[%s]: Processing ADMIN_CLIENT_STATISTICS_RESET", m_session.name);
    ProcessClientStatistics().ResetAll();
    return;
  }
  int index = 0;
  if (!ClientIndex(client, false, false, "ADMIN_CLIENT_STATISTICS_RESET", index)) return;
  TraceInfo(kTrace, "[%s]: Processing ADMIN_CLIENT_STATISTICS_RESET for %s", m_session.name,
            ClientLoginName(index).c_str());
  ProcessClientStatistics().Reset(index);
}

void CAdministrationRequests::StatisticsRequest(std::uint16_t, const std::uint8_t*, int) {
  TraceInfo(kTrace, "[%s]: Processing ADMIN_CLIENT_STATISTICS_REQUEST", m_session.name);
  CClientStatistics& statistics = ProcessClientStatistics();
  // Client numbers start at 0, so a highest number of 4 gives 5 records, for clients 0 to 4. The
  // clamp turns a result of -1 into an empty list and keeps the count within kMaxClients.
  const int count = std::clamp(m_config.GetHighestLocalNumber(kKindClient) + 1, 0, kMaxClients);
  statistics.SetAdministrationTime(CalendarTimeNow());
  BuiltPayload reply;
  reply.length = static_cast<std::uint32_t>(sizeof(ClientStatisticsHead) + count * sizeof(ClientStatisticsRecord));
  // One block holds the head and all records, sized exactly; the copies below depend on the same
  // count and must not run past it.
  reply.bytes.reset(new std::uint8_t[reply.length]);
  ClientStatisticsHead head = statistics.Head();
  head.spare = static_cast<std::uint32_t>(count);  // the count in its low 16 bits
  std::memcpy(reply.bytes.get(), &head, sizeof head);
  for (int client = 0; client < count; ++client) {
    // Zeroed for each client, and the result of Copy is ignored: a client without figures still
    // takes its place. The console can then find a client by position, as client 2 starts at the
    // head's size plus two records.
    ClientStatisticsRecord record{};
    (void)statistics.Copy(client, record);
    std::memcpy(reply.bytes.get() + sizeof head + client * sizeof record, &record, sizeof record);
  }
  (void)m_out.Owned(MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE, 0, std::move(reply));
}

void CAdministrationRequests::SipRegistrations(std::uint16_t, const std::uint8_t*, int) {
  TraceInfo(kTrace, "[%s]: Processing ADMIN_SIP_REGISTRATIONS_REQUEST", m_session.name);
  (void)m_out.Owned(MessageId::ADMIN_SIP_REGISTRATIONS_RESPONSE, 0, SipService().CopyRegistrations());
}

void CAdministrationRequests::ForceFailover(std::uint16_t, const std::uint8_t*, int length) {
  TraceWarning(kTrace,
               "[%s]: Processing ADMIN_FORCE_FAILOVER (iSize: %d) ... Administrator activated Failover or Failback "
               "Pending",
               m_session.name, length);
  // Without a published failover state there is nothing to hand over, and the request ends with
  // the trace line.
  if (CFailoverState* failover = PublishedFailoverState()) failover->RequestHandOver();
}

void CAdministrationRequests::DebugFilterUpdate(std::uint16_t parameter, const std::uint8_t* payload, int) {
  TraceInfo(kTrace, "[%s]: Processing ADMIN_DEBUG_FILTER_UPDATE ... # of filters: %d", m_session.name, parameter);
  // All words start at zero, and only the first parameter words are filled from the payload.
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  std::memcpy(words.data(), payload, parameter * sizeof(std::uint32_t));  // the count was checked against both
  DebugFilter().SetFilters(parameter, words.data(), true);
  // The release order makes the new filters visible to a thread that sees the flag through an
  // acquire load, so the flag must be set after SetFilters.
  FilterChangedFlag().store(true, std::memory_order_release);
  CFailoverState* failover = PublishedFailoverState();
  // The filters are passed on only from an active server to a partner on standby; in any other
  // pairing they stay local.
  if (failover != nullptr && failover->Local() == FailoverState::Active && failover->Remote() == FailoverState::Standby)
    failover->RequestFilterPush();
}

void CAdministrationRequests::ListenSetRequest(std::uint16_t parameter, const std::uint8_t*, int) {
  const bool blocked = m_id == Id(MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST);
  int client = 0;
  // Neither default is accepted, because listen sets are looked up here by client number only.
  if (!ClientIndex(parameter, false, false, MessageName(m_id), client)) return;
  TraceInfo(kTrace, "[%s]: Processing %s for '%s'", m_session.name, MessageName(m_id),
            ClientDisplayName(client).c_str());
  const CBitSet* set = m_config.Memberships().Listen(blocked ? ListenSet::Blocked : ListenSet::Forced, client);
  if (set == nullptr) return;
  // The set is copied into a zeroed buffer of fixed size, so the reply has the same length for
  // each client.
  std::uint8_t bytes[kClientBitSetBytes] = {};
  set->CopyBytesTo(bytes, sizeof bytes);
  (void)m_out.Copy(blocked ? MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE : MessageId::ADMIN_FORCED_LISTEN_RESPONSE,
                   parameter, bytes, sizeof bytes);
}

void CAdministrationRequests::ListenSetUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length) {
  const bool blocked = m_id == Id(MessageId::ADMIN_BLOCKED_LISTEN_UPDATE);
  int client = 0;
  if (!ClientIndex(parameter, false, false, MessageName(m_id), client)) return;
  TraceInfo(kTrace, "[%s]: Processing %s for '%s'", m_session.name, MessageName(m_id),
            ClientDisplayName(client).c_str());
  // Zeroed first, so a payload shorter than the set leaves the remaining members off; the copy
  // below never takes more than the buffer holds.
  std::uint8_t wanted[kClientBitSetBytes] = {};
  std::memcpy(wanted, payload, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof wanted));
  const CBitSet* set = m_config.Memberships().Listen(blocked ? ListenSet::Blocked : ListenSet::Forced, client);
  if (set == nullptr) return;
  CListenSetEditor editor(m_config);
  // Only the members that change are set, so an unchanged set marks nothing.
  for (int member = 0; member < kMaxClients; ++member) {
    // Members are packed eight to a byte, lowest bit first: member 10 is bit 2 of byte 1, mask
    // 0x04.
    const bool on = (wanted[member / 8] >> (member % 8) & 1) != 0;
    if (set->TestBit(static_cast<std::uint16_t>(member)) == on) continue;
    (void)(blocked ? editor.SetBlockedListen(client, member, on) : editor.SetForcedListen(client, member, on));
  }
  // Asked for once after the loop, so that the edits of one update are saved together.
  m_config.ScheduleSave(kSaveDelayEditMs);
}

}  // namespace orun
