/*
 * Keeps a client's local copy of the server configuration and hands out copies of it. Received
 * blocks go through a size check, then are copied into fixed-layout records or passed to the
 * inherited table functions; getters copy the values back out. One non-recursive mutex, m_lock,
 * guards the records, so a method holding it must not call another public method that locks.
 * Argument checks that need no stored data mostly run before the lock is taken. Label, system-list
 * and gain methods are thin locked wrappers round the base classes, while selector edits go to
 * free functions working on m_selectors.
 */
#include "client/CClientConfigurationData.h"

#include <cstring>

#include "client/LabelTypeNames.h"
#include "common/log/Trace.h"
#include "common/records/BlockCheck.h"
#include "common/records/LegacyLabelIndex.h"
#include "common/records/RecordDefaults.h"
#include "common/records/UserInterfaceColors.h"

namespace orun {
namespace {

// Used by the Lumicast getters in place of a stored port of 0, which is also what the options hold
// before the first system-options block.
constexpr std::uint16_t kDefaultLumicastRtspPort = 8554;
constexpr std::uint16_t kDefaultLumicastHttpPort = 8080;
// 0xFFFF as the label of a received record: the start of a new list.
constexpr int kLabelListStart = 0xFFFF;

// For the per-client calls that trace a refusal. The other per-client methods test IsClientIndex
// directly and refuse quietly.
bool IsClientRecordIndex(const char* what, int client) {
  if (IsClientIndex(client)) return true;
  TracePrint("***ERROR*** %s of client %d refused: no such client", what, client);
  return false;
}

}  // namespace

// The selector block and system options start as zeros, so before any message arrives
// GetLumicastRtspPort finds port 0 and answers 8554. The user-interface settings are filled by
// their own reset function instead.
CClientConfigurationData::CClientConfigurationData() {
  std::memset(&m_selectors, 0, sizeof m_selectors);
  std::memset(&m_systemOptions, 0, sizeof m_systemOptions);
  orun::ResetUserInterfaceSettings(m_userInterface);
}

CClientConfigurationData::~CClientConfigurationData() = default;

// The shared path for whole-record updates. The block is checked against the record's capacity
// before the lock, as that needs only the arguments. A block shorter than the record overwrites
// just its first bytes: 120 bytes sent for a larger record leave everything from offset 120 on at
// its previous value.
bool CClientConfigurationData::CopyIn(const char* what, void* record, std::size_t capacity, const void* block,
                                      std::size_t size) {
  if (!IsBlockAcceptable(what, block, size, capacity)) return false;
  std::lock_guard lock(m_lock);
  // memcpy needs valid pointers even for a length of 0, so an empty block skips the call and
  // leaves the record as it was.
  if (size > 0) std::memcpy(record, block, size);
  return true;
}

// --- Label list ---

bool CClientConfigurationData::SetLabelRecord(int label, const void* block, std::size_t size) {
  std::lock_guard lock(m_lock);
  // The start marker can reach here as -1 when the 16-bit value was read signed, or as 65535 when
  // it was read unsigned; both empty the list. The block and its size are not looked at in that
  // case.
  if (label == kNoLabel || label == kLabelListStart) {
    Reset();
    return true;
  }
  return StoreReceivedLabelRecord(label, block, size);
}

bool CClientConfigurationData::SetLabelList(int count, const void* block, std::size_t size) {
  std::lock_guard lock(m_lock);
  // The qualified name selects the inherited function. Unqualified, the call would come back to
  // this method and lock m_lock a second time on the same thread. The other wrappers of inherited
  // functions rely on the same thing.
  return CLabelRegistry::SetLabelList(count, block, size);
}

void CClientConfigurationData::RebuildIndexTables() {
  std::lock_guard lock(m_lock);
  CLabelRegistry::RebuildIndexTables();
}

// Copies the record while the lock is held rather than handing out the pointer, since the next
// received message may change the list behind it. When the label is not found, record is left
// untouched.
bool CClientConfigurationData::GetLabelRecord(int label, tagLabelInfo& record) const {
  std::lock_guard lock(m_lock);
  const tagLabelInfo* found = FindRecord(label);
  if (found) record = *found;
  return found != nullptr;
}

std::string CClientConfigurationData::GetLabelTypeText(int label, bool longName) const {
  LabelIdentity identity;
  {
    // The lock covers only the lookup, which fills a local identity. The text is then built from
    // that copy, so the string work does not hold up the connection thread.
    std::lock_guard lock(m_lock);
    if (!GetLabelIdentity(label, identity)) return kInvalidLabelTypeText;
  }
  return GetLabelTypeName(identity.category, identity.kind, identity.clientType, longName);
}

bool CClientConfigurationData::IsPartyLineLabel(int label) const {
  std::lock_guard lock(m_lock);
  return IsLabelKind(label, kKindPartyLine);
}

bool CClientConfigurationData::IsFixedGroupLabel(int label) const {
  std::lock_guard lock(m_lock);
  return IsLabelKind(label, kKindFixedGroup);
}

// Works in two steps: the bit is turned into a kind and number by arithmetic on the argument
// alone, then the label list is searched for that identity under the lock. A bit with no identity
// is answered without locking.
std::int16_t CClientConfigurationData::LabelFromLegacyIndex(int bit) const {
  int kind = 0;
  int number = 0;
  if (!LegacyIndexIdentity(bit, kind, number)) return kNoLabel;
  std::lock_guard lock(m_lock);
  return GetLabelId(kSystemLocal, 0, kind, number);
}

// --- System list ---

bool CClientConfigurationData::SetSystemList(int count, const void* block, std::size_t size) {
  std::lock_guard lock(m_lock);
  return CSystemList::SetSystemList(count, block, size);
}

// Start with position -1 and pass it back unchanged on each call. With 3 filled records the calls
// give positions 0, 1 and 2, and the fourth moves to 3 and returns false. Position advances on a
// false result too, while category and index keep their old values, so start again from -1 for a
// new walk.
bool CClientConfigurationData::GetNextSystem(int& position, int& category, int& index) const {
  std::lock_guard lock(m_lock);
  ++position;
  if (position < 0 || position >= SystemListCount()) return false;
  const tagSystemListItem& record = SystemListRecords()[position];
  // Category 255 marks an empty record and ends the walk there, even if the count reaches further.
  if (record.category == 255) return false;
  category = record.category;
  index = record.index;
  return true;
}

// --- Selector volume gains ---

void CClientConfigurationData::ClearSelectorVolumeGains() {
  std::lock_guard lock(m_lock);
  CConfigurationDataSelectorVolume::ClearSelectorVolumeGains(kOwnList);
}

bool CClientConfigurationData::GetSelectorVolumeGain(int labelId, std::int16_t& gain) const {
  std::lock_guard lock(m_lock);
  return CConfigurationDataSelectorVolume::GetSelectorVolumeGain(kOwnList, labelId, gain);
}

bool CClientConfigurationData::SetSelectorVolumeGain(int labelId, std::int16_t gain) {
  std::lock_guard lock(m_lock);
  return CConfigurationDataSelectorVolume::SetSelectorVolumeGain(kOwnList, labelId, gain);
}

bool CClientConfigurationData::SetSelectorVolumeGainList(const void* block, std::size_t size) {
  std::lock_guard lock(m_lock);
  return CConfigurationDataSelectorVolume::SetSelectorVolumeGainList(kOwnList, block, size);
}

// The inherited call supplies only the used size here. The list itself is copied whole, so entries
// beyond the count come along and the returned size tells how much of it is meaningful.
std::size_t CClientConfigurationData::GetSelectorVolumeGainList(tagSelectorVolumeGains& gains) const {
  std::lock_guard lock(m_lock);
  const void* record = nullptr;
  std::size_t size = 0;
  (void)CConfigurationDataSelectorVolume::GetSelectorVolumeGainList(kOwnList, record, size);
  gains = *GetSelectorVolumeGainsRecord(kOwnList);
  return size;
}

// Takes no lock of its own because SystemOption does.
bool CClientConfigurationData::GetAudioOutputLevelGainStep(std::uint8_t& step) const {
  step = SystemOption(&tagSystemOptions::audioOutputLevelGainStep);
  return true;
}

// The result does not tell whether the client was found: it is false either way. step is written
// only when the client index is valid, so set it beforehand if the difference matters.
bool CClientConfigurationData::GetClientAudioOutputLevelGainStep(int client, std::uint8_t& step) const {
  std::lock_guard lock(m_lock);
  if (const tagAudioSettings* audio = IsClientIndex(client) ? m_audio.Get(client) : nullptr) {
    step = audio->outputLevelGainStep;
  }
  return false;
}

// --- Selector block ---

bool CClientConfigurationData::SetSelectorAssignmentsRecord(const void* block, std::size_t size) {
  // Must pass before the copy, because later loops index entries up to the stored count. Going
  // from 5 entries to 2 brings 28 + 10 x 2 = 48 bytes; the bytes of old entries 2 to 4 stay in the
  // record, and the count keeps readers away from them.
  if (!IsSelectorBlockComplete(block, size)) return false;
  return CopyIn("Selector assignments", &m_selectors, sizeof m_selectors, block, size);
}

// Copies the used part only, for example 28 + 10 x 3 = 58 bytes for 3 entries. The rest of the
// caller's block keeps whatever it held, so read no entry at or above the count.
std::size_t CClientConfigurationData::GetSelectorAssignmentsRecord(int, tagSelectorAssignments& block) const {
  std::lock_guard lock(m_lock);
  const std::size_t used = SelectorAssignmentsUsedSize(m_selectors);
  std::memcpy(&block, &m_selectors, used);
  return used;
}

int CClientConfigurationData::GetSelectorsPerRow(int) const {
  std::lock_guard lock(m_lock);
  return m_selectors.selectorsPerRow;
}

void CClientConfigurationData::SetSelectorsPerRow(int, std::int16_t perRow) {
  std::lock_guard lock(m_lock);
  m_selectors.selectorsPerRow = perRow;
}

int CClientConfigurationData::GetSplitScreenPosition(int) const {
  std::lock_guard lock(m_lock);
  return m_selectors.splitScreenPosition;
}

void CClientConfigurationData::SetSplitScreenPosition(int, std::uint16_t position) {
  std::lock_guard lock(m_lock);
  m_selectors.splitScreenPosition = position;
}

int CClientConfigurationData::GetSelectorCount(int) const {
  std::lock_guard lock(m_lock);
  return SelectorCountOf(m_selectors);
}

void CClientConfigurationData::GetSelectorActivation(int, std::uint8_t& event, std::int16_t& label) const {
  std::lock_guard lock(m_lock);
  event = m_selectors.activationEvent;
  label = m_selectors.activationLabel;
}

// Event and label are written under one lock, so GetSelectorActivation cannot return the event of
// one call with the label of another.
void CClientConfigurationData::SetSelectorActivation(int, std::uint8_t event, std::int16_t label) {
  std::lock_guard lock(m_lock);
  m_selectors.activationEvent = event;
  m_selectors.activationLabel = label;
}

std::int16_t CClientConfigurationData::GetSelectorLabelId(int, int entry) const {
  std::lock_guard lock(m_lock);
  // The orun:: prefix is needed: inside the class the plain name finds the member function, which
  // hides the free one.
  return orun::GetSelectorLabelId(m_selectors, entry);
}

bool CClientConfigurationData::GetSelectorAssignment(int, int entry, SelectorEntryInfo& info) const {
  std::lock_guard lock(m_lock);
  return orun::GetSelectorAssignment(m_selectors, entry, info);
}

bool CClientConfigurationData::SetSelectorAssignment(int, int entry, tagSelectorAssignment& given) {
  std::lock_guard lock(m_lock);
  return orun::SetSelectorAssignment(m_selectors, entry, given);
}

// The result tells whether the label was acceptable, not whether an entry was added. With a full
// block it is still true and position comes back as -1, so callers must look at position as well.
// kNoLabel is accepted and gives an entry without a label.
bool CClientConfigurationData::InsertSelectorAssignment(int client, int& position, int labelId, std::uint8_t type) {
  // Checked before the cast to 16 bits below; label ids end at 29999 and fit, whereas a larger
  // number such as 70000 would be cut to a different value.
  if (labelId != kNoLabel && !IsLabelIdInRange(labelId)) {
    TracePrint("***ERROR*** Selector entry for label %d not inserted", labelId);
    position = -1;
    return false;
  }
  std::lock_guard lock(m_lock);
  position = InsertSelectorEntry(m_selectors, position, static_cast<std::int16_t>(labelId), type);
  if (position < 0) {
    TracePrint("***WARNING*** Selector entry for label %d of client %d not inserted: %d entries", labelId, client,
               kMaxSelectors);
  }
  return true;
}

bool CClientConfigurationData::RemoveSelectorAssignment(int client, int entry) {
  std::lock_guard lock(m_lock);
  if (RemoveSelectorEntry(m_selectors, entry, true)) return true;
  TracePrint("***ERROR*** Selector entry %d of client %d not removed: no such entry", entry, client);
  return false;
}

// The trace is the only extra step here; a refused move reaches the caller as the negative
// position from MoveSelectorEntry.
int CClientConfigurationData::MoveSelectorAssignment(int client, int from, int to) {
  std::lock_guard lock(m_lock);
  const int position = MoveSelectorEntry(m_selectors, from, to);
  if (position < 0) TracePrint("***ERROR*** Selector entry %d of client %d not moved: no such entry", from, client);
  return position;
}

// Searches forward from the entry after start, so passing the previous result as the next start
// visits the matches one by one.
int CClientConfigurationData::FindNextSelectorForLabel(int, int label, std::uint8_t typeMask, int start,
                                                       int last) const {
  if (typeMask == 0) return -1;
  std::lock_guard lock(m_lock);
  // The label may be given as an id or in another form that ResolveLabelId turns into one. The
  // lookup uses the label list, so it has to run under the lock.
  const int labelId = IsLabelIdInRange(label) ? label : ResolveLabelId(label);
  // Without this return, an unresolved label would match entries that hold kNoLabel themselves.
  if (labelId == kNoLabel) return -1;
  const int count = SelectorCountOf(m_selectors);
  // A negative last, or one past the end, becomes the last used entry. With 10 entries, start 3
  // and last -1 or 20, entries 4 to 9 are searched; with no entries end is -1 and the loop does
  // not run.
  const int end = (last < 0 || last >= count) ? count - 1 : last;
  for (int entry = start < 0 ? 0 : start + 1; entry <= end; ++entry) {
    const tagSelectorAssignment& e = m_selectors.entries[entry];
    if (e.labelId == labelId && (e.type & typeMask) != 0) return entry;
  }
  return -1;
}

int CClientConfigurationData::GetSelectorType(int entry) const {
  std::lock_guard lock(m_lock);
  // Bounded by the count rather than the capacity, since slots above the count can hold remains of
  // earlier blocks.
  if (entry < 0 || entry >= SelectorCountOf(m_selectors)) return -1;
  return m_selectors.entries[entry].type;
}

// Entry -1 counts as success and writes nothing. The upper bound is the capacity, not the current
// count, and the count is not changed: writing an entry above it does not make the entry visible
// to GetSelectorType or FindNextSelectorForLabel.
bool CClientConfigurationData::SetSelectorFields(int entry, int labelId, std::uint8_t type, bool latch, bool ifb,
                                                 bool iso) {
  if (entry == -1) return true;
  if (entry < 0 || entry >= kMaxSelectors || (labelId != kNoLabel && !IsLabelIdInRange(labelId))) {
    TracePrint("***ERROR*** Selector entry %d not set to label %d", entry, labelId);
    return false;
  }
  std::lock_guard lock(m_lock);
  tagSelectorAssignment& e = m_selectors.entries[entry];
  e.labelId = static_cast<std::int16_t>(labelId);
  e.type = type;
  constexpr std::uint8_t kFields = kEntryLatchDisable | kEntryIfbDestination | kEntryIsoDestination;
  // Clears the three bits first, then sets those asked for. With latch true and ifb and iso false,
  // the latch bit ends set and the other two clear whatever they were, while the remaining flag
  // bits survive.
  e.flags = static_cast<std::uint8_t>((e.flags & ~kFields) | (latch ? kEntryLatchDisable : 0) |
                                      (ifb ? kEntryIfbDestination : 0) | (iso ? kEntryIsoDestination : 0));
  return true;
}

// --- Audio settings and client options ---

bool CClientConfigurationData::SetAudioSettings(int client, const void* block, std::size_t size) {
  // Comes first because the record's address is worked out as an argument, before CopyIn runs any
  // check of its own.
  if (!IsClientRecordIndex("Audio settings", client)) return false;
  return CopyIn("Audio settings", m_audio.Get(client), sizeof(tagAudioSettings), block, size);
}

// The received block lands in the same slot that SetDisplayOption and SetAutoAnswerRingCount
// write, so it replaces those local changes wherever it covers their bytes.
bool CClientConfigurationData::SetClientOptions(int client, const void* block, std::size_t size) {
  if (!IsClientRecordIndex("Client options", client)) return false;
  return CopyIn("Client options", m_options.Get(client), sizeof(tagClientOptions), block, size);
}

std::size_t CClientConfigurationData::GetAudioSettingsRecord(int client, tagAudioSettings& record) const {
  if (!IsClientIndex(client)) return 0;
  std::lock_guard lock(m_lock);
  record = *m_audio.Get(client);
  return sizeof record;
}

// The whole slot is copied, but the returned length covers only the panel part at its start.
std::size_t CClientConfigurationData::GetClientOptionsRecord(int client, tagClientOptions& slot) const {
  if (!IsClientIndex(client)) return 0;
  std::lock_guard lock(m_lock);
  slot = *m_options.Get(client);
  return kPanelClientOptionsBytes;
}

bool CClientConfigurationData::GetRtspStreamingMethod(int client, std::uint8_t& method) const {
  if (!IsClientIndex(client)) return false;
  std::lock_guard lock(m_lock);
  method = m_options.Panel(client)->rtspStreamingMethod;
  return true;
}

bool CClientConfigurationData::GetButtonEnable(int client, int button, bool& on) const {
  if (!IsClientIndex(client)) return false;
  std::lock_guard lock(m_lock);
  return m_options.GetButtonEnable(client, button, on);
}

namespace {

// Gives both display-option methods the same mapping from option to field. Any value other than
// HideDisabledSelectors selects the legends field, so a new option needs its own branch here.
std::uint8_t tagPanelClientOptions::*DisplayOptionField(CClientConfigurationData::DisplayOption option) {
  return option == CClientConfigurationData::DisplayOption::HideDisabledSelectors
             ? &tagPanelClientOptions::hideDisabledSelectors
             : &tagPanelClientOptions::hideSelectorLegends;
}

}  // namespace

bool CClientConfigurationData::GetDisplayOption(int client, DisplayOption option, bool& on) const {
  if (!IsClientIndex(client)) return false;
  std::lock_guard lock(m_lock);
  // Any nonzero byte received from the server counts as on, whereas SetDisplayOption stores
  // exactly 1 or 0.
  on = LoadField(*m_options.Panel(client), DisplayOptionField(option)) != 0;
  return true;
}

bool CClientConfigurationData::SetDisplayOption(int client, DisplayOption option, bool on) {
  if (!IsClientIndex(client)) return false;
  std::lock_guard lock(m_lock);
  StoreField(*m_options.Panel(client), DisplayOptionField(option), static_cast<std::uint8_t>(on ? 1 : 0));
  return true;
}

bool CClientConfigurationData::GetAutoAnswerRingCount(int client, std::uint8_t& rings) const {
  if (!IsClientIndex(client)) return false;
  std::lock_guard lock(m_lock);
  rings = m_options.Panel(client)->autoAnswerRingCount;
  return true;
}

bool CClientConfigurationData::SetAutoAnswerRingCount(int client, std::uint8_t rings) {
  if (!IsClientRecordIndex("Auto answer ring count", client)) return false;
  std::lock_guard lock(m_lock);
  m_options.Panel(client)->autoAnswerRingCount = rings;
  return true;
}

// --- System options and user-interface settings ---

bool CClientConfigurationData::SetSystemOptions(const void* block, std::size_t size) {
  return CopyIn("System options", &m_systemOptions, sizeof m_systemOptions, block, size);
}

bool CClientConfigurationData::SetUserInterfaceSettings(const void* block, std::size_t size) {
  return CopyIn("User interface settings", &m_userInterface, sizeof m_userInterface, block, size);
}

std::size_t CClientConfigurationData::GetSystemOptionsRecord(tagSystemOptions& options) const {
  std::lock_guard lock(m_lock);
  options = m_systemOptions;
  return kSystemOptionsBytes;
}

// The lock is taken inside GetSystemOptionsRecord. The full record is copied here too; only the
// returned length is shorter, and the caller has to limit what it sends or reads to that.
std::size_t CClientConfigurationData::GetSystemOptionsLoginRecord(tagSystemOptions& options) const {
  (void)GetSystemOptionsRecord(options);
  return kSystemOptionsClientBytes;
}

std::size_t CClientConfigurationData::GetUserInterfaceSettingsRecord(tagUserInterfaceSettings& settings) const {
  std::lock_guard lock(m_lock);
  settings = m_userInterface;
  return sizeof settings;
}

// Changes the local record only; the next system-options block that reaches this field overwrites
// it.
void CClientConfigurationData::SetBatteryMessages(std::uint8_t bits) {
  std::lock_guard lock(m_lock);
  m_systemOptions.batteryMessages = bits;
}

// Reads address and port under one lock so that both come from the same received block, which two
// SystemOption calls would not ensure.
void CClientConfigurationData::GetGeoMappingServerAddress(std::uint32_t& address, std::uint16_t& port) const {
  std::lock_guard lock(m_lock);
  address = m_systemOptions.geoMappingServerAddress;
  port = m_systemOptions.geoMappingServerPort;
}

// The port is fetched once into a local, so the test and the returned value cannot differ if new
// options arrive in between.
std::uint16_t CClientConfigurationData::GetLumicastRtspPort() const {
  const std::uint16_t port = SystemOption(&tagSystemOptions::lumicastRtspPort);
  return port == 0 ? kDefaultLumicastRtspPort : port;
}

std::uint16_t CClientConfigurationData::GetLumicastHttpPort() const {
  const std::uint16_t port = SystemOption(&tagSystemOptions::lumicastRtspOverHttpPort);
  return port == 0 ? kDefaultLumicastHttpPort : port;
}

void CClientConfigurationData::GetTelexTrunkMasterAddress(bool backup, std::uint32_t& address,
                                                          std::uint16_t& port) const {
  std::lock_guard lock(m_lock);
  address = backup ? m_systemOptions.telexTrunkMasterBackupAddress : m_systemOptions.telexTrunkMasterAddress;
  port = backup ? m_systemOptions.telexTrunkMasterBackupPort : m_systemOptions.telexTrunkMasterPort;
}

// A field of 0 with fallback true gives the primary server's address; with fallback false the 0
// itself is returned, so the caller can see that none is set.
std::uint32_t CClientConfigurationData::GetTelexTrunkMasterInterface(bool fallback) const {
  std::lock_guard lock(m_lock);
  const std::uint32_t address = m_systemOptions.telexTrunkMasterInterface;
  // Reads the primary address straight from the record: GetPrimaryServerAddress would try to lock
  // m_lock again while it is held here.
  return address == 0 && fallback ? m_systemOptions.primaryServerAddress : address;
}

std::uint32_t CClientConfigurationData::GetDelecOratisInterface(bool fallback) const {
  std::lock_guard lock(m_lock);
  const std::uint32_t address = m_systemOptions.delecOratisInterface;
  return address == 0 && fallback ? m_systemOptions.primaryServerAddress : address;
}

bool CClientConfigurationData::GetDelecOratisAddress(int system, std::uint32_t& address, std::uint16_t& port) const {
  // The index is checked before it reaches the two arrays; on false, address and port are left
  // unchanged.
  if (system < 0 || system >= kMaxDelecSystems) return false;
  std::lock_guard lock(m_lock);
  address = m_systemOptions.delecOratisAddress[system];
  port = m_systemOptions.delecOratisPort[system];
  return true;
}

void CClientConfigurationData::GetSelectorSpacing(std::uint16_t& vertical, std::uint16_t& horizontal) const {
  std::lock_guard lock(m_lock);
  vertical = m_userInterface.selectorVerticalSpacing;
  horizontal = m_userInterface.selectorHorizontalSpacing;
}

bool CClientConfigurationData::GetUserInterfaceFile(int file, std::string& name, std::uint16_t& checksum) const {
  std::lock_guard lock(m_lock);
  return orun::GetUserInterfaceFile(m_userInterface, file, name, checksum);
}

// Colour 1 becomes server number 0 and colour 8 becomes 7. Colour 0 becomes -1 and colour 9
// becomes 8, neither of which has a field, so both end at the top border colour.
std::uint32_t CClientConfigurationData::GetUserInterfaceColor(int colour) const {
  // The panels count the top border colour first, the server does not number it.
  const auto field = UserInterfaceColorField(colour - 1);
  std::lock_guard lock(m_lock);
  return field ? LoadField(m_userInterface, field) : m_userInterface.topBorderBackgroundColor;
}

}  // namespace orun
