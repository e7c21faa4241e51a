/*
 * Applies a message from the failover partner to the configuration, the session tables or the
 * debug filter. Handle admits the ids it knows and traces refusals; Store picks the setter under
 * the store's edit lock. Work that reads folders or changes the failover settings is only noted
 * under the lock and done once it is released. That later step can send file requests back to the
 * partner through the record queue.
 */
#include "server/failover/CFailoverRecordStore.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/base/DataFile.h"
#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "common/records/ClientTypes.h"
#include "common/records/SystemRecords.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "server/config/CAdoptedRecordsScope.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/CLabelEditor.h"
#include "server/config/CListenSetEditor.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/FileChecksum.h"
#include "server/failover/CFailoverRecordQueue.h"
#include "server/failover/CFailoverService.h"
#include "server/failover/CFailoverState.h"
#include "server/failover/FailoverMessages.h"
#include "server/session/CSessionTables.h"

namespace orun {

namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
constexpr std::uint16_t kDefaults = 0xFFFF;
constexpr std::uint16_t kSipDefaults = 0xFFFE;

// Which default records a message may address. PanelAndSip serves the client options, the one
// message here with a second default.
enum class Defaults { None, Panel, PanelAndSip };

// The record index a parameter names: a client, or the defaults where the
// message has them; -3 when it names none.
int IndexOf(std::uint16_t parameter, Defaults defaults) {
  if (IsClientIndex(parameter)) return parameter;
  if (parameter == kDefaults && defaults != Defaults::None) return kDefaultRecord;
  if (parameter == kSipDefaults && defaults == Defaults::PanelAndSip) return kSipDefaultOptions;
  // Below both default indexes, so one comparison in the caller rejects it: 0xFFFE under Panel
  // ends here and fails the test index < kDefaultRecord.
  return -3;
}

}  // namespace

// Keep this list in step with the switch in Store. Its default branch takes whatever has no case
// of its own for a listen list, so an id added here alone would be stored as forced listens.
bool CFailoverRecordStore::IsStoreId(std::uint16_t id) {
  switch (id) {
    case Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS):
    case Id(MessageId::CONFIGURATION_DATA_FIXED_GROUP_MEMBERSHIP):
    case Id(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS):
    case Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS):
    case Id(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS):
    case Id(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST):
    case Id(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS):
    case Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE):
    case Id(MessageId::CONFIGURATION_DATA_SYSTEM_LIST):
    case Id(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS):
    case Id(MessageId::CONFIGURATION_DATA_CLIENT_STATISTICS):
    case Id(MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS):
    case Id(MessageId::CLIENT_RESTORE_TALK_STATE):
    case Id(MessageId::CLIENT_RESTORE_LISTEN_STATE):
    case Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE):
    case Id(FailoverMessageId::FAILOVER_BLOCKED_LISTEN_UPDATE):
    case Id(FailoverMessageId::FAILOVER_FORCED_LISTEN_UPDATE): return true;
    default: return false;
  }
}

namespace {

// What a configuration file holds of the store's ids: not the restore rows
// (the sessions'), not the debug filter (the process's).
bool IsArchivedId(std::uint16_t id) {
  return id != Id(MessageId::CLIENT_RESTORE_TALK_STATE) && id != Id(MessageId::CLIENT_RESTORE_LISTEN_STATE) &&
         id != Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE);
}

// Puts the low byte first whatever the alignment: bytes 0x34 0x12 give 0x1234. The caller must
// have two bytes to read.
std::uint16_t Le16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

// The result says whose message it was, not whether it was stored: a refused record still returns
// true, so the caller does not offer it elsewhere.
bool CFailoverRecordStore::Handle(const std::string& peer, std::uint16_t id, std::uint16_t parameter,
                                  const std::uint8_t* payload, int length) {
  if (!IsStoreId(id)) return false;
  m_peer = &peer;
  // A negative length counts as an empty payload, instead of turning into a huge unsigned size.
  const auto size = static_cast<std::size_t>(length < 0 ? 0 : length);
  // The partner's records: its time of last change comes with them, not the clock's.
  const CAdoptedRecordsScope adopted;
  if (Store(id, parameter, payload, size)) {
    m_stored = true;
  } else {
    TraceError(kTrace, "[%s] [Failover] ***ERROR*** %s (Size: %d, Parameter: %u) refused", peer.c_str(),
               FailoverMessageName(id), length, static_cast<unsigned>(parameter));
  }
  return true;
}

// False means refused. Cases that return directly are finished under the lock; the three that
// break (client options, system options, user interface) have follow-up work below, after the
// lock's block has ended.
bool CFailoverRecordStore::Store(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                 std::size_t length) {
  int sipClient = -1;
  bool graphics = false;
  bool options = false;
  FailoverStart start;
  // True, because leaving out an id that does not belong in a file is no refusal and must not be
  // traced as one.
  if (m_archiveOnly && !IsArchivedId(id)) return true;
  {
    const CConfigurationEditLock store(m_config);
    switch (static_cast<MessageId>(id)) {
      case MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS: {
        const int index = IndexOf(parameter, Defaults::Panel);
        if (index < kDefaultRecord) return false;
        CClientRecordEditor editor(m_config);
        // For a client this step must succeed before the record is written; the default record
        // goes straight to the setter.
        if (index >= 0 && !editor.InitSelectorAssignments(index, true)) return false;
        return editor.SetSelectorAssignments(index, payload, length, false);
      }
      case MessageId::CONFIGURATION_DATA_FIXED_GROUP_MEMBERSHIP:
        return parameter < kMaxFixedGroups && CSystemRecordEditor(m_config).SetFixedGroupMembers(parameter, payload, length);
      case MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS: {
        const int index = IndexOf(parameter, Defaults::PanelAndSip);
        // The bound is one lower than in the other cases, so that the SIP default passes while -3
        // still fails.
        if (index < kSipDefaultOptions) return false;
        if (!CClientRecordEditor(m_config).SetClientOptions(index, payload, length, false)) return false;
        // The type is looked up under the lock, and only the index is kept for the sound check
        // afterwards. Default records belong to no client and ask for no sounds.
        if (index >= 0 && IsSipType(m_config.ClientTypeOf(index))) sipClient = index;
        break;
      }
      case MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS:
        if (!CSystemRecordEditor(m_config).SetSystemOptions(payload, length)) return false;
        // Copied from the store rather than the payload, so the failover settings follow what the
        // setter actually kept.
        start.options = m_config.System().Options();
        options = true;
        break;
      case MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS: {
        const int index = IndexOf(parameter, Defaults::Panel);
        if (index < kDefaultRecord) return false;
        // Starting from the default record lets a shorter payload through: its bytes replace the
        // front and the remaining fields keep their defaults. A longer one is cut at the record's
        // size.
        tagAudioSettings record = m_config.AudioSettings().Default();
        std::memcpy(&record, payload, std::min(length, sizeof record));
        return CClientRecordEditor(m_config).SetAudioSettings(index, &record, sizeof record, false);
      }
      case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST:
        // The parameter is the number of records here, not an index, so it bypasses IndexOf.
        return CCredentialsEditor(m_config).SetClientCredentialsList(parameter, payload, length);
      case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS: {
        const int index = IndexOf(parameter, Defaults::Panel);
        return index >= kDefaultRecord && CCredentialsEditor(m_config).SetClientCredentials(index, payload, length);
      }
      case MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE: {
        CLabelEditor editor(m_config);
        // The list start must come without payload. It is tested before the signed conversion
        // below, which would turn 0xFFFF into -1.
        if (parameter == kDefaults) return length == 0 && editor.SetLabelRecord(kNoLabel, nullptr, 0);
        // Read as signed 16 bits, so 0xFFF0 becomes -16 and not 65520.
        const int label = static_cast<std::int16_t>(parameter);
        if (label < kFirstLabelId) return false;  // a label id, never a client index
        // Deleting a label this side does not have counts as success, so a repeated deletion is
        // not traced as an error.
        if (length == 0) return m_config.GetLabelRecord(label) == nullptr || editor.DeleteLabelAndReferences(label);
        return editor.SetLabelRecord(label, payload, length);
      }
      case MessageId::CONFIGURATION_DATA_SYSTEM_LIST:
        TracePrint("[Failover]: Processing CONFIGURATION_DATA_SYSTEM_LIST (iSize: %d) ... # of Systems",
                   static_cast<int>(length));
        return m_config.SetSystemList(parameter, payload, length);
      case MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS:
        TracePrint("[Failover]: Processing CONFIGURATION_DATA_USER_INTERFACE_SETTINGS (iSize: %d)",
                   static_cast<int>(length));
        if (!CSystemRecordEditor(m_config).SetUserInterfaceSettings(payload, length)) return false;
        graphics = true;
        break;
      case MessageId::CONFIGURATION_DATA_CLIENT_STATISTICS: {
        const int index = IndexOf(parameter, Defaults::Panel);
        // -1 passes and stands for all clients, in which case the payload is the whole table of
        // times.
        if (index < kDefaultRecord) return false;
        if (index < 0)
          TracePrint("[Failover]: Processing CONFIGURATION_DATA_CLIENT_STATISTICS (Size: %d) for ALL",
                     static_cast<int>(length));
        else
          TracePrint("[Failover]: Processing CONFIGURATION_DATA_CLIENT_STATISTICS (Size: %d) for %s",
                     static_cast<int>(length), m_config.GetLabelText(m_config.ResolveLabelId(index), 0, true).c_str());
        return m_config.SetLastConnectTimes(index, payload, length);
      }
      case MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS:
        return IsClientIndex(parameter) && m_config.SetSelectorVolumeGainList(parameter, payload, length);
      case MessageId::CLIENT_RESTORE_TALK_STATE:
      case MessageId::CLIENT_RESTORE_LISTEN_STATE:
        return StoreRestoreRow(id == Id(MessageId::CLIENT_RESTORE_TALK_STATE), parameter, payload, length);
      case MessageId::ADMIN_DEBUG_FILTER_UPDATE: return StoreDebugFilter(parameter, payload);
      default: {
        // The two listen ids are FailoverMessageId values and have no case above; IsStoreId lets
        // no other id get this far.
        const bool blocked = id == Id(FailoverMessageId::FAILOVER_BLOCKED_LISTEN_UPDATE);
        TracePrint(blocked ? "[Failover]: Processing FAILOVER_BLOCKED_LISTEN_UPDATE (iSize: %d) .... # of Entries: %d"
                           : "[Failover]: Processing FAILOVER_FORCED_LISTEN_UPDATE (iSize: %d) .... # of Entries: %d",
                   static_cast<int>(length), Le16(payload));
        CListenSetEditor editor(m_config);
        return blocked ? editor.SetBlockedListenList(payload, length) : editor.SetForcedListenList(payload, length);
      }
    }
  }
  // A configuration meant for a file must not change this server's failover settings or fetch
  // files.
  if (m_archiveOnly) return true;
  if (options) {
    // The pushed options are this server's from now on, failback included.
    start.primary = m_state.IsPrimary();
    FailoverSettings settings = CFailoverService::SettingsFrom(start);
    // SettingsFrom copied the address from start, where it was never filled in. SetSettings
    // replaces the whole set, so the running address has to be put back first.
    settings.serverAddress = m_state.Settings().serverAddress;
    m_state.SetSettings(settings);
  }
  // File checks outside the store's lock: they read the folders.
  if (sipClient >= 0) RequestMissingSounds(sipClient);
  if (graphics) RequestChangedGraphics();
  return true;
}

// Overwrites one client's talk or listen row. Bit n is taken from byte n / 8, lowest bit first:
// bit 10 is bit 2 of byte 1. Without session tables the row is refused.
bool CFailoverRecordStore::StoreRestoreRow(bool talk, std::uint16_t parameter, const std::uint8_t* payload,
                                           std::size_t length) {
  // The link carries whole label rows; the short form is older clients' own.
  if (m_tables == nullptr || !IsClientIndex(parameter) || length != kLabelBitSetBytes) return false;
  CSelectorStateTable& states = talk ? m_tables->TalkStates() : m_tables->ListenStates();
  CBitSet* row = states.Row(parameter);
  if (row == nullptr) return false;
  // Bit by bit: data processing tests these bits while they change.
  for (std::size_t bit = 0; bit < row->GetBitCount(); ++bit)
    row->SetBitValue(static_cast<std::uint16_t>(bit), (payload[bit / 8] >> (bit % 8)) & 1u);
  // Marked after the last bit, so the change is announced with the whole row in place.
  states.MarkChanged(parameter);
  return true;
}

// Bounds the count by the local array, but not by the payload: the caller must already have
// checked that count 32-bit words are there.
bool CFailoverRecordStore::StoreDebugFilter(std::uint16_t count, const std::uint8_t* payload) {
  if (count > CDebugFilter::kMaxWords) return false;
  TracePrint("[Failover]: Processing ADMIN_DEBUG_FILTER_UPDATE ... # of filters: %d", count);
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  // Copied bytewise because the payload need not be aligned for 32-bit words. With a count of 0 it
  // is not touched, so it may then be null.
  if (count > 0) std::memcpy(words.data(), payload, count * sizeof(std::uint32_t));
  DebugFilter().SetFilters(count, words.data(), true);
  // The filter ends a full transfer: this side is configured now. A server
  // that serves keeps serving with the newer configuration it was sent.
  if (m_state.Local() != FailoverState::Active) m_state.SetLocal(FailoverState::Standby);
  return true;
}

// Takes both names under a read lock and looks in the folder after releasing it. Store's edit lock
// is gone by now, so the client may have lost its SIP options in between; then there is nothing to
// request.
void CFailoverRecordStore::RequestMissingSounds(int client) {
  // The names sit at odd offsets of the packed record: copied out first.
  char16_t names[2][kFailoverFileNameChars] = {};
  {
    const CConfigurationReadLock store(m_config);
    const tagSipClientOptions* stored = m_config.ClientOptions().Sip(client);
    if (stored == nullptr) return;
    std::memcpy(names[0], reinterpret_cast<const std::uint8_t*>(stored) + offsetof(tagSipClientOptions, ringToneFileName),
                sizeof names[0]);
    std::memcpy(names[1],
                reinterpret_cast<const std::uint8_t*>(stored) + offsetof(tagSipClientOptions, answerSoundFileName),
                sizeof names[1]);
  }
  const std::string folder = SoundFolderIn(CrossbarDataFolder());
  for (const char16_t* name : names) {
    const std::string text = FieldToUtf8(name, kFailoverFileNameChars);
    // Presence alone decides: unlike the graphics, a sound that exists under this name is not
    // compared. An unused name field is empty and skipped.
    if (!text.empty() && !IsFileInFolder(folder, text)) m_requests.FileRequest(true, name, kFailoverFileNameChars);
  }
}

// Works on a copy of the settings, so the files are read and summed without holding the store's
// lock.
void CFailoverRecordStore::RequestChangedGraphics() {
  tagUserInterfaceSettings settings{};
  {
    const CConfigurationReadLock store(m_config);
    settings = m_config.System().UserInterface();
  }
  const std::string folder = GraphicsFolderIn(CrossbarDataFolder());
  for (const int file : {1, 0, 2}) {
    char16_t name[kFailoverFileNameChars];
    std::memcpy(name, &settings.files[file].fileName, sizeof name);
    const std::string text = FieldToUtf8(name, kFailoverFileNameChars);
    if (text.empty()) continue;
    // The order matters: the sum is only computed for a file that exists. A file whose sum differs
    // from the stored checksum is requested again under the same name.
    if (!IsFileInFolder(folder, text) || FileByteSum16(folder, text) != settings.files[file].checksum)
      m_requests.FileRequest(false, name, kFailoverFileNameChars);
  }
}

}  // namespace orun
