/*
 * Turns parts of the configuration store, the session tables and the debug filter into messages
 * for the failover partner. Each record method looks up one record or list, takes the message
 * parameter from its index or count, and hands both to Copy, the one way out to the paced queue. A
 * lookup that finds nothing mostly queues nothing; Label is the exception, because there an empty
 * message is itself the news. Callers get no result back.
 */
#include "server/failover/CFailoverRecordQueue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/log/CDebugFilter.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CListenSetEditor.h"
#include "server/failover/FailoverMessages.h"
#include "server/session/CSessionTables.h"

namespace orun {

namespace {
// Doubles as the "every client" parameter of LastConnectTimes.
constexpr std::uint16_t kListStart = 0xFFFF;
}  // namespace

// The parameter is cut to 16 bits here, which is how the defaults travel: index -1 goes out as
// 0xFFFF and -2 as 0xFFFE, and the partner's IndexOf turns them back.
void CFailoverRecordQueue::Copy(std::uint16_t id, int parameter, const void* payload, std::size_t length) {
  // A refusal is traced by the paced front; the rest of a transfer goes on.
  (void)m_out.Copy(static_cast<MessageId>(id), static_cast<std::uint16_t>(parameter), payload,
                   static_cast<std::uint32_t>(length));
}

void CFailoverRecordQueue::SystemOptions() {
  Copy(Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS), 0, &m_config.System().Options(), sizeof(tagSystemOptions));
}

void CFailoverRecordQueue::UserInterfaceSettings() {
  Copy(Id(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS), 0, &m_config.System().UserInterface(),
       sizeof(tagUserInterfaceSettings));
}

// The count is read once, so the parameter and the payload size cannot disagree.
void CFailoverRecordQueue::SystemList() {
  const int count = m_config.SystemListCount();
  Copy(Id(MessageId::CONFIGURATION_DATA_SYSTEM_LIST), count, m_config.SystemListRecords(),
       static_cast<std::size_t>(count) * sizeof(tagSystemListItem));
}

void CFailoverRecordQueue::Credentials(int index) {
  const RecordView record = m_config.GetClientCredentialsRecord(index);
  if (record) Copy(Id(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS), index, record.data, record.size);
}

void CFailoverRecordQueue::CredentialsList() {
  const int count = m_config.Credentials().Count();
  Copy(Id(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST), count, m_config.Credentials().Records(),
       static_cast<std::size_t>(count) * sizeof(tagClientCredentials));
}

void CFailoverRecordQueue::LabelListStart() {
  Copy(Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE), kListStart, nullptr, 0);
}

// A label that is gone still sends its id with length 0, which the receiving store takes as an
// order to delete it.
void CFailoverRecordQueue::Label(int labelId) {
  const tagLabelInfo* record = m_config.GetLabelRecord(labelId);
  Copy(Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE), labelId, record, record ? sizeof *record : 0);
}

void CFailoverRecordQueue::FixedGroup(int group) {
  const RecordView members = m_config.GetFixedGroupMembers(group);
  if (members) Copy(Id(MessageId::CONFIGURATION_DATA_FIXED_GROUP_MEMBERSHIP), group, members.data, members.size);
}

void CFailoverRecordQueue::ClientOptions(int index) {
  const RecordView record = m_config.GetClientOptionsRecord(index);
  if (record) Copy(Id(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS), index, record.data, record.size);
}

void CFailoverRecordQueue::AudioSettings(int index) {
  const RecordView record = m_config.GetAudioSettingsRecord(index);
  if (record) Copy(Id(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS), index, record.data, record.size);
}

void CFailoverRecordQueue::SelectorAssignments(int index) {
  const RecordView record = m_config.GetSelectorAssignmentsRecord(index);
  if (record) Copy(Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS), index, record.data, record.size);
}

// Both outputs start as null and zero, so a getter that leaves them alone makes the message drop
// out, whatever it returns.
void CFailoverRecordQueue::SelectorVolumeGains(int client) {
  const void* record = nullptr;
  std::size_t size = 0;
  (void)m_config.GetSelectorVolumeGainList(client, record, size);
  if (record != nullptr && size != 0) Copy(Id(MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS), client, record, size);
}

// The flag picks both the getter and the message id; the two choices must stay paired, since the
// partner tells the lists apart by id alone.
void CFailoverRecordQueue::ListenPairs(bool blocked) {
  CListenSetEditor editor(m_config);
  const std::vector<std::uint8_t> list = blocked ? editor.GetBlockedListenList() : editor.GetForcedListenList();
  const FailoverMessageId id =
      blocked ? FailoverMessageId::FAILOVER_BLOCKED_LISTEN_UPDATE : FailoverMessageId::FAILOVER_FORCED_LISTEN_UPDATE;
  Copy(Id(id), 0, list.data(), list.size());
}

// Sends the full array because the partner refuses a row of any other length. A client without a
// row sends nothing.
void CFailoverRecordQueue::RestoreRow(CSessionTables& tables, int client, bool talk) {
  const CBitSet* row = (talk ? tables.TalkStates() : tables.ListenStates()).Row(client);
  if (row == nullptr) return;
  std::array<std::uint8_t, kLabelBitSetBytes> bytes{};
  row->CopyBytesTo(bytes.data(), bytes.size());
  Copy(Id(talk ? MessageId::CLIENT_RESTORE_TALK_STATE : MessageId::CLIENT_RESTORE_LISTEN_STATE), client, bytes.data(),
       bytes.size());
}

void CFailoverRecordQueue::LastConnectTime(int client) {
  // Without this check an index of -1 would go out as 0xFFFF, the parameter that means the whole
  // table, with just one time behind it.
  if (!IsClientIndex(client)) return;
  const std::int64_t time = m_config.GetLastConnectTime(client);
  Copy(Id(MessageId::CONFIGURATION_DATA_CLIENT_STATISTICS), client, &time, sizeof time);
}

void CFailoverRecordQueue::LastConnectTimes() {
  Copy(Id(MessageId::CONFIGURATION_DATA_CLIENT_STATISTICS), kListStart, m_config.LastConnectTimes(),
       m_config.LastConnectTimesUsedBytes());
}

// Only the used words travel: 3 filters make 12 bytes. The partner may go to STANDBY on this
// message, so in a full transfer it has to follow the other records.
void CFailoverRecordQueue::DebugFilter() {
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  // The qualifier is needed because this method's own name hides the free function.
  const std::uint16_t count = orun::DebugFilter().GetFilters(words);
  Copy(Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE), count, words.data(), count * sizeof(std::uint32_t));
}

void CFailoverRecordQueue::FileRequest(bool sound, const char16_t* name, std::size_t units) {
  // The request has a fixed size: a shorter name is padded with zeros, a longer one is cut, and
  // one that fills the field carries no terminator.
  char16_t request[kFailoverFileNameChars] = {};
  std::memcpy(request, name, std::min<std::size_t>(units, kFailoverFileNameChars) * sizeof(char16_t));
  const FailoverMessageId id =
      sound ? FailoverMessageId::FAILOVER_SOUND_FILE_REQUEST : FailoverMessageId::FAILOVER_GRAPHICS_FILE_REQUEST;
  Copy(Id(id), 0, request, sizeof request);
}

}  // namespace orun
