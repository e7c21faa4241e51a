/*
 * Takes blocks of server bytes into fixed-size records and hands those records out by key. A
 * setter first turns the wire parameter into a record key or a count, then checks the length, and
 * only then copies, so a refused message leaves the old values standing. The getters return
 * pointers into the same members the setters write, so a window's local edit and a later server
 * message change the same memory. Initialize puts default values under all of this and has to run
 * before the first block of a login arrives.
 */
#include "overseer/CConsoleStore.h"

#include <algorithm>
#include <cstring>

#include "common/log/Trace.h"
#include "common/records/BlockCheck.h"
#include "common/records/RecordDefaults.h"
#include "common/records/SelectorBlock.h"
#include "common/records/UserInterfaceColors.h"

namespace orun {
namespace {

constexpr int kWireSipDefaultKey = 0xFFFE;

}  // namespace

// Running Initialize here means the constructing thread makes the first checked call, and debug
// builds then hold later callers to that thread.
CConsoleStore::CConsoleStore() { Initialize(); }

void CConsoleStore::Initialize() {
  CheckThread();
  ResetLabels();
  m_credentials.Reset();
  ResetClientSettings();
  SetDefaultSelectorAssignments(m_defaultSelectors);
  std::memset(&m_clientSelectors, 0, sizeof m_clientSelectors);
  // The defaults go in before the two sound ids are zeroed, as filling them afterwards could bring
  // the sounds back.
  SetDefaultSystemOptions(m_systemOptions);
  // The console holds no sound selection of its own: the server chooses its
  // sounds and sends them with its options.
  m_systemOptions.clientConnectSoundId = 0;
  m_systemOptions.clientDisconnectSoundId = 0;
  ResetUserInterfaceSettings();
  ResetSystemList();
}

void CConsoleStore::Destroy() {
  // Initialize has to come first: it gives the master record its default login again, and the wipe
  // below then clears that record too.
  Initialize();
  // No login of the last server stays in memory.
  std::memset(m_credentials.Get(-1), 0, sizeof(tagClientCredentials));
}

void CConsoleStore::ResetUserInterfaceSettings() { orun::ResetUserInterfaceSettings(m_userInterface); }

bool CConsoleStore::ClientKeyFromWire(const char* what, int parameter, bool sipDefault, int& key) {
  // Both the wire form and the internal form of a default key are accepted, so 0xFFFF and
  // kDefaultRecord give the same key. Key is written only on success.
  if (parameter == kWireDefaultKey || parameter == kDefaultRecord) {
    key = kDefaultRecord;
  } else if (sipDefault && (parameter == kWireSipDefaultKey || parameter == kSipDefaultOptions)) {
    // Without sipDefault, 0xFFFE falls through to the client index test and is refused, since
    // 0-999 are the only client indexes.
    key = kSipDefaultOptions;
  } else if (IsClientIndex(parameter)) {
    key = parameter;
  } else {
    TracePrint("***ERROR*** %s for client %d refused: no such client", what, parameter);
    return false;
  }
  return true;
}

// --- Filling from the server ---

bool CConsoleStore::SetSystemOptions(const void* data, std::size_t length) {
  CheckThread();
  if (!IsBlockAcceptable("System options", data, length, sizeof m_systemOptions)) return false;
  // Only the bytes received are overwritten. A 300-byte block leaves the last 100 bytes of the
  // 400-byte record as they were, and an accepted empty block changes nothing.
  if (length > 0) std::memcpy(&m_systemOptions, data, length);
  return true;
}

bool CConsoleStore::SetUserInterfaceSettings(const void* data, std::size_t length) {
  CheckThread();
  if (!IsBlockAcceptable("User interface settings", data, length, sizeof m_userInterface)) return false;
  if (length > 0) std::memcpy(&m_userInterface, data, length);
  return true;
}

bool CConsoleStore::SetClientOptions(int parameter, const void* data, std::size_t length) {
  CheckThread();
  int key = 0;
  // The key is settled before the length is looked at, so an unknown client is refused whatever
  // its payload.
  if (!ClientKeyFromWire("Client options", parameter, true, key) ||
      !IsBlockAcceptable("Client options", data, length, sizeof(tagClientOptions))) {
    return false;
  }
  if (length > 0) std::memcpy(m_options.Get(key), data, length);
  return true;
}

bool CConsoleStore::SetAudioSettings(int parameter, const void* data, std::size_t length) {
  CheckThread();
  int key = 0;
  if (!ClientKeyFromWire("Audio settings", parameter, false, key) ||
      !IsBlockAcceptable("Audio settings", data, length, sizeof(tagAudioSettings))) {
    return false;
  }
  if (length > 0) std::memcpy(m_audio.Get(key), data, length);
  return true;
}

bool CConsoleStore::SetSelectorBlock(int parameter, const void* data, std::size_t length) {
  CheckThread();
  int key = 0;
  if (!ClientKeyFromWire("Selector assignments", parameter, false, key) || !IsSelectorBlockComplete(data, length)) {
    return false;
  }
  // One client block is held, so client 3's block is replaced when client 7's arrives. Bytes past
  // the received length keep their old content; the entry count in the header tells how many
  // entries apply.
  std::memcpy(key == kDefaultRecord ? &m_defaultSelectors : &m_clientSelectors, data, length);
  return true;
}

bool CConsoleStore::SetCredentialsList(int parameter, const void* data, std::size_t length) {
  CheckThread();
  // The length is capped as size_t before the cast, so a huge length can't turn into a negative
  // int. With parameter 5 and 200 bytes, 200 / 86 gives 2, and two records are taken.
  const int count = std::min({parameter, static_cast<int>(std::min<std::size_t>(length / sizeof(tagClientCredentials),
                                                                                  kMaxClients)),
                              kMaxClients});
  // Only a negative parameter makes the count negative, as the other two bounds are zero or more.
  if (count < 0 || (count > 0 && data == nullptr)) {
    TracePrint("***ERROR*** Credentials list of %d records in %zu bytes refused", parameter, length);
    return false;
  }
  // A mismatch is traced but not refused: the whole records that did arrive are still stored.
  if (count != parameter) {
    TracePrint("Credentials list announces %d records, %zu bytes hold %d", parameter, length, count);
  }
  const auto* records = static_cast<const std::uint8_t*>(data);
  // Slots from count upwards aren't touched here; the new count set after the loop is what marks
  // the end of the list.
  for (int index = 0; index < count; ++index) {
    std::memcpy(m_credentials.Get(index), records + index * sizeof(tagClientCredentials), sizeof(tagClientCredentials));
  }
  m_credentials.SetCount(count);
  return true;
}

bool CConsoleStore::SetClientCredentials(int parameter, const void* data, std::size_t length) {
  CheckThread();
  int key = 0;
  if (!ClientKeyFromWire("Client credentials", parameter, false, key) ||
      !IsBlockAcceptable("Client credentials", data, length, sizeof(tagClientCredentials))) {
    return false;
  }
  if (length > 0) std::memcpy(m_credentials.Get(key), data, length);
  // Raising the count makes it cover the record just written: client 7 arriving at a count of 5
  // makes it 8.
  m_credentials.RaiseCount(key);
  return true;
}

bool CConsoleStore::SetLabelRecord(int parameter, const void* data, std::size_t length) {
  CheckThread();
  // Tested before the length, so this parameter empties the table with or without a payload.
  if (parameter == kWireDefaultKey || parameter == kNoLabel) {
    ResetLabels();
    return true;
  }
  if (length == 0) {
    // The server's push for a label it no longer holds.
    if (IsLabelIdInRange(parameter) && DeleteLabel(parameter)) return true;
    TracePrint("***ERROR*** Deletion of label %d refused: no such label", parameter);
    return false;
  }
  return StoreReceivedLabelRecord(parameter, data, length);
}

bool CConsoleStore::SetSystemList(int parameter, const void* data, std::size_t length) {
  CheckThread();
  // Bounded like the credentials list: parameter 3 with 250 bytes gives 250 / 100 = 2 records.
  const int count = std::min({parameter, static_cast<int>(std::min<std::size_t>(length / sizeof(tagSystemListItem),
                                                                                  kMaxSystems)),
                              kMaxSystems});
  if (count < 0) {
    TracePrint("***ERROR*** System list of %d records refused", parameter);
    return false;
  }
  // The length passed on is recomputed from the count, so a partial record at the end is left out:
  // 200 bytes in that example.
  return CSystemList::SetSystemList(count, data, static_cast<std::size_t>(count) * sizeof(tagSystemListItem));
}

// --- Record access ---

const tagLabelInfo* CConsoleStore::GetLabelRecord(int key, std::size_t& size) const {
  CheckThread();
  const tagLabelInfo* record = FindRecord(key);
  size = record ? sizeof(tagLabelInfo) : 0;
  return record;
}

tagClientOptions* CConsoleStore::GetClientOptionsRecord(int key, std::size_t& size) {
  CheckThread();
  tagClientOptions* record = m_options.Get(key);
  // The size follows the client's type at the time of the call, so a caller should fetch it again
  // if the type may have changed.
  size = record ? CClientOptionsTable::UsedSize(key, ClientTypeOf(key)) : 0;
  return record;
}

tagAudioSettings* CConsoleStore::GetAudioSettingsRecord(int key, std::size_t& size) {
  CheckThread();
  tagAudioSettings* record = m_audio.Get(key);
  size = record ? sizeof(tagAudioSettings) : 0;
  return record;
}

tagSelectorAssignments* CConsoleStore::GetSelectorBlock(int key, std::size_t& size) {
  CheckThread();
  // A client index selects the one client block whichever client it names; it doesn't tell whose
  // block is held.
  tagSelectorAssignments* block =
      key == kDefaultRecord ? &m_defaultSelectors : IsClientIndex(key) ? &m_clientSelectors : nullptr;
  size = block ? SelectorAssignmentsUsedSize(*block) : 0;
  return block;
}

bool CConsoleStore::GetSelectorActivation(int key, std::uint8_t& event, std::int16_t& label) const {
  CheckThread();
  const tagSelectorAssignments* block =
      key == kDefaultRecord ? &m_defaultSelectors : IsClientIndex(key) ? &m_clientSelectors : nullptr;
  if (!block) return false;
  event = block->activationEvent;
  label = block->activationLabel;
  // For the default key the block is compared with itself, so the result is true. For a client,
  // false with both outputs written means its event differs; false with them untouched means the
  // key was unknown.
  return block->activationEvent == m_defaultSelectors.activationEvent;
}

tagClientCredentials* CConsoleStore::GetClientCredentials(int index) {
  CheckThread();
  return m_credentials.Get(index);
}

bool CConsoleStore::GetUserInterfaceColor(int colour, std::uint32_t& argb) const {
  // The orun:: prefix is needed because the member of the same name hides the free function inside
  // the class.
  return orun::GetUserInterfaceColor(m_userInterface, colour, argb);
}

bool CConsoleStore::SetUserInterfaceColor(int colour, std::uint32_t argb) {
  return orun::SetUserInterfaceColor(m_userInterface, colour, argb);
}

bool CConsoleStore::GetUserInterfaceFile(int kind, std::string& name, std::uint16_t& checksum) const {
  return orun::GetUserInterfaceFile(m_userInterface, kind, name, checksum);
}

bool CConsoleStore::SetUserInterfaceFile(int kind, std::string_view name, std::uint16_t checksum) {
  return orun::SetUserInterfaceFile(m_userInterface, kind, name, checksum);
}

}  // namespace orun
