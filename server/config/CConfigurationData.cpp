/*
 * Ties the record tables of the store together and turns changes to them into client flags,
 * observer marks and save requests. An editing call stores the value first, then as a rule marks
 * the member and its family's summary through the sink, and finally asks for a save. ScheduleSave
 * is the gate for all save requests: it drops them while the store is not loaded and stamps the
 * time of genuine edits. Deleting a label also clears the records kept under its number, and the
 * option accessors look up the client's type to find the right record layout.
 */
#include "server/config/CConfigurationData.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/records/ClientTypes.h"
#include "common/log/Trace.h"
#include "common/records/RecordDefaults.h"
#include "server/config/CAdoptedRecordsScope.h"
#include "server/config/ConfigurationLineage.h"
#include "server/config/LocalClients.h"

namespace orun {

namespace {

// This clock can be set back while the program runs, which is why StampEdit never takes its value
// unchecked.
std::uint64_t WallClockMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

CConfigurationData::CConfigurationData(std::string soundFolder, const IClock* clock)
    : m_changeTracker(clock), m_system(std::move(soundFolder)) {
  SetDefaultAudioSettings(m_audio.Default());
  SetDefaultSelectorAssignments(m_selectors.Default());
  // Save requests count only once the object is complete.
  SetLoaded(true);
}

CConfigurationData::~CConfigurationData() = default;

// The stored pointer is never null, so NotifyChange and ScheduleSave use it without a test.
void CConfigurationData::SetChangeSink(IConfigurationChangeSink* sink) {
  m_sink.store(sink ? sink : &m_changeTracker, std::memory_order_release);
}

void CConfigurationData::MarkMember(ChangeItem item, int index) {
  NotifyChange(item, index);
  // An item that is its own summary gets just the one mark.
  if (SummaryOf(item) != item) NotifyChange(SummaryOf(item), -1);
}

// The flag is set before the marks, so whoever reacts to a mark already finds the client's flag
// set.
void CConfigurationData::MarkClientChange(ClientFlag flag, ChangeItem item, int client) {
  m_clientFlags.Set(flag, client);
  MarkMember(item, client);
}

void CConfigurationData::ScheduleSave(std::uint32_t delayMs) {
  if (!IsLoaded()) return;  // the file reader's own setters ask for nothing
  // Only the ordinary edit delay counts as an edit. A request made while records are being adopted
  // from the partner still reaches the sink, but leaves the edit time alone, so the copy does not
  // look newer than its source.
  if (delayMs == kSaveDelayEditMs && !CAdoptedRecordsScope::IsOpen()) StampEdit(WallClockMs());
  m_sink.load(std::memory_order_acquire)->ScheduleSave(delayMs);
}

void CConfigurationData::StampEdit(std::uint64_t nowMs) {
  // An edit is later than the configuration it edits even when this
  // machine's clock is behind the one that stamped it (a failover partner's,
  // whose time a standing-by copy takes): the pair then keeps the edit.
  std::uint64_t last = m_lastChangeMs.load(std::memory_order_acquire);
  // The stored time moves forward with each edit: with 5000 stored, a clock reading of 4000 gives
  // 5001 and a reading of 9000 gives 9000. When another thread gets in between, the failed
  // exchange reloads the stored time and the maximum is worked out again.
  while (!m_lastChangeMs.compare_exchange_weak(last, std::max(nowMs, last + 1), std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
  }
  // Edited here, an empty configuration becomes one of its own.
  std::uint64_t none = 0;
  // The exchange succeeds only while the lineage is still 0. If two first edits race, one identity
  // stays and the other is dropped, so a lineage once given is not replaced here.
  if (m_lineage.load(std::memory_order_acquire) == 0)
    (void)m_lineage.compare_exchange_strong(none, NewConfigurationLineage(), std::memory_order_acq_rel);
}

void CConfigurationData::NotifyChange(ChangeItem item, int index) {
  m_sink.load(std::memory_order_acquire)->MarkChanged(item, index);
}

// Marks count labels from 0, so the first label id becomes index 0. An id out of range marks
// nothing and asks for no save.
void CConfigurationData::OnLabelChanged(std::int16_t labelId) {
  if (!IsLabelIdInRange(labelId)) return;
  NotifyChange(ChangeItem::Label, labelId - kFirstLabelId);
  NotifyChange(ChangeItem::SomeLabel, -1);
  // A logged-in client learns of its own label's change (disabled, say) on its link's next pass.
  m_clientFlags.Wake(LocalClientNumber(*this, labelId));
  ScheduleSave(kSaveDelayEditMs);
}

// Asks with its own delay instead of the edit delay, so a list learned from the trunks does not
// count as an edit.
void CConfigurationData::OnSystemListChanged() {
  NotifyChange(ChangeItem::SystemList, -1);
  ScheduleSave(kSaveDelaySystemListMs);
}

void CConfigurationData::OnSelectorVolumeChanged(int client) {
  if (!IsClientIndex(client)) return;
  MarkClientChange(ClientFlag::SelectorVolume, ChangeItem::SelectorVolumeGains, client);
  ScheduleSave(kSaveDelayEditMs);
}

bool CConfigurationData::GetAudioOutputLevelGainStep(std::uint8_t& step) const {
  step = m_system.Options().audioOutputLevelGainStep;
  return true;
}

bool CConfigurationData::GetClientAudioOutputLevelGainStep(int client, std::uint8_t& step) const {
  bool equalsDefault = false;
  if (!m_audio.GetEqualsDefault(client, &tagAudioSettings::outputLevelGainStep, step, equalsDefault)) return false;
  return equalsDefault;
}

void CConfigurationData::OnLabelDeleted(std::int16_t labelId, const LabelIdentity& identity) {
  // Every observer learns of the deletion as of a change: the label's mark
  // finds no record, which consoles and the failover partner read as "gone".
  if (IsLabelIdInRange(labelId)) {
    NotifyChange(ChangeItem::Label, labelId - kFirstLabelId);
    NotifyChange(ChangeItem::SomeLabel, -1);
  }
  // The records here belong to the local system alone. Without this test, deleting client 5 of
  // another system would wipe the local client 5.
  if (identity.category != kSystemLocal || identity.systemIndex != 0) return;
  if (identity.kind == kKindClient && IsClientIndex(identity.number)) {
    ClearClientRecords(identity.number);
  } else if (identity.kind == kKindFixedGroup) {
    if (CBitSet* members = m_memberships.FixedGroup(identity.number)) {
      members->SetAll(false);
      NotifyChange(ChangeItem::FixedGroup, identity.number);
      NotifyChange(ChangeItem::SomeFixedGroup, -1);
      ScheduleSave(kSaveDelayEditMs);
    }
  }
}

// The caller must have checked that client is a valid client index, since the record pointers are
// written through without a null test.
void CConfigurationData::ClearClientRecords(int client) {
  bool inGroup[kMaxFixedGroups];
  for (int group = 0; group < kMaxFixedGroups; ++group) {
    // Noted before ClearClient removes the client from the sets; afterwards nothing would tell
    // which groups need a mark.
    inGroup[group] = m_memberships.FixedGroup(group)->TestBit(static_cast<std::uint16_t>(client));
  }
  m_memberships.ClearClient(client);
  // Marks follow the data they announce.
  for (int group = 0; group < kMaxFixedGroups; ++group) {
    if (inGroup[group]) MarkMember(ChangeItem::FixedGroup, group);
  }
  m_credentials.ClearClient(client);
  ResetSelectorVolumeGains(client);
  // The records become all zero, not copies of the defaults. The options slot is cleared over its
  // full size, whichever layout the client used.
  std::memset(m_selectors.Get(client), 0, sizeof(tagSelectorAssignments));
  std::memset(m_audio.Get(client), 0, sizeof(tagAudioSettings));
  std::memset(m_options.Get(client), 0, sizeof(tagClientOptions));
  // Drops pending flags, including any set by the steps above, so a later client with this number
  // does not inherit them.
  m_clientFlags.ClearClient(client);
  SetLastConnectTimes(client, "\0\0\0\0\0\0\0\0", sizeof(std::int64_t));
  MarkMember(ChangeItem::ClientCredentials, client);
  MarkMember(ChangeItem::SelectorVolumeGains, client);
  NotifyChange(ChangeItem::ListenSets, client);
  NotifyChange(ChangeItem::ForcedListenSets, -1);
  NotifyChange(ChangeItem::BlockedListenSets, -1);
  NotifyChange(ChangeItem::NearbyListenSets, -1);
  ScheduleSave(kSaveDelayEditMs);
}

// A label that is not found fits no type, so every test built on this gives false for it.
bool CConfigurationData::HasClientType(int label, bool (*predicate)(int)) const {
  std::uint8_t type = 0;
  return GetClientType(label, type) && predicate(type);
}

bool CConfigurationData::IsPanelClient(int label) const { return HasClientType(label, [](int t) { return IsPanelType(t); }); }
bool CConfigurationData::IsPortlinkClient(int label) const {
  return HasClientType(label, [](int t) { return IsPortlinkType(t); });
}
bool CConfigurationData::IsSipClient(int label) const { return HasClientType(label, [](int t) { return IsSipType(t); }); }
bool CConfigurationData::IsRtspClient(int label) const { return HasClientType(label, [](int t) { return IsRtspType(t); }); }
bool CConfigurationData::IsSipTrunkClient(int label) const {
  return HasClientType(label, [](int t) { return IsSipTrunkType(t); });
}
bool CConfigurationData::IsRtsTrunkClient(int label) const {
  return HasClientType(label, [](int t) { return IsRtsTrunkType(t); });
}
bool CConfigurationData::IsTwoWayRadioClient(int label) const {
  return HasClientType(label, [](int t) { return IsTwoWayRadioType(t); });
}

std::uint8_t CConfigurationData::ClientTypeOf(int client) const {
  std::uint8_t type = 0;
  // The index check comes first because GetClientType also takes label ids, and a larger number
  // would be looked up as one. The default records -1 and -2 get type 0 here.
  if (!IsClientIndex(client) || !GetClientType(client, type)) return 0;
  return type;
}

// This view and those below point into the store and copy nothing, so the caller must hold the
// lock for as long as it uses the bytes.
RecordView CConfigurationData::GetClientCredentialsRecord(int index) const {
  const tagClientCredentials* record = m_credentials.Get(index);
  return record ? RecordView{record, sizeof *record} : RecordView{};
}

RecordView CConfigurationData::GetClientOptionsRecord(int index) const {
  const tagClientOptions* slot = m_options.Get(index);
  if (!slot) return {};
  // Default records have no label to give a type, so type 0 is passed and the index alone has to
  // select the layout.
  return {slot, CClientOptionsTable::UsedSize(index, IsClientIndex(index) ? ClientTypeOf(index) : 0)};
}

RecordView CConfigurationData::GetAudioSettingsRecord(int index) const {
  const tagAudioSettings* record = m_audio.Get(index);
  return record ? RecordView{record, sizeof *record} : RecordView{};
}

RecordView CConfigurationData::GetSelectorAssignmentsRecord(int index) const {
  const tagSelectorAssignments* block = m_selectors.Get(index);
  // Only the part in use travels: with 3 selectors that is 28 + 10 x 3 = 58 bytes, not the whole
  // block.
  return block ? RecordView{block, SelectorAssignmentsUsedSize(*block)} : RecordView{};
}

RecordView CConfigurationData::GetFixedGroupMembers(int group) const {
  const CBitSet* members = m_memberships.FixedGroup(group);
  return members ? RecordView{members->Data(), members->GetByteCount()} : RecordView{};
}

// The layout follows the client's current type, so the label must already carry the right type
// when an option is set here or below.
bool CConfigurationData::SetVoiceActivityDetectionTime(int index, std::uint16_t ms) {
  return m_options.SetVoiceActivityDetectionTime(index, ClientTypeOf(index), ms);
}

bool CConfigurationData::GetVoiceActivityDetectionTime(int index, std::uint16_t& ms, bool& equalsDefault) const {
  return m_options.GetVoiceActivityDetectionTime(index, ClientTypeOf(index), ms, equalsDefault);
}

bool CConfigurationData::SetVoiceActivityDetectionOffDelay(int index, std::uint16_t ms) {
  return m_options.SetVoiceActivityDetectionOffDelay(index, ClientTypeOf(index), ms);
}

bool CConfigurationData::SetAutoAnswerDelayTime(int index, std::uint16_t ms) {
  return m_options.SetAutoAnswerDelayTime(index, ClientTypeOf(index), ms);
}

std::uint16_t CConfigurationData::GetAutoAnswerDelayTime(int index) const {
  return m_options.GetAutoAnswerDelayTime(index, ClientTypeOf(index));
}

bool CConfigurationData::SetGeoMappingDisable(int index, bool on) {
  return m_options.SetGeoMappingDisable(index, ClientTypeOf(index), on);
}

bool CConfigurationData::SetRtspStreamingMethod(int client, std::uint8_t method) {
  return m_options.SetRtspStreamingMethod(client, ClientTypeOf(client), method);
}

bool CConfigurationData::GetRtspStreamingMethod(int client, std::uint8_t& method) const {
  return m_options.GetRtspStreamingMethod(client, ClientTypeOf(client), method);
}

// The tests below compare only the low four bits: 0x12 counts as 2, on talk selector. Without a
// SIP record the low bits are 15, so all five tests give false, the one for "disabled" included.
std::uint8_t CConfigurationData::SipActivationByte(int index, bool inbound) const {
  const tagSipClientOptions* sip = m_options.Sip(index);
  if (!sip) return 0xFF;  // matches no activation value
  return inbound ? sip->inboundActivation : sip->outboundActivation;
}

bool CConfigurationData::IsSipInboundActivationDisabled(int index) const {
  return LowNibble(SipActivationByte(index, true)) == 0;
}
bool CConfigurationData::IsSipInboundActivationOnCallReceived(int index) const {
  return LowNibble(SipActivationByte(index, true)) == 1;
}
bool CConfigurationData::IsSipInboundActivationOnTalkSelector(int index) const {
  return LowNibble(SipActivationByte(index, true)) == 2;
}
bool CConfigurationData::IsSipOutboundActivationOnRegistration(int index) const {
  return LowNibble(SipActivationByte(index, false)) == 1;
}
bool CConfigurationData::IsSipOutboundActivationOnTalkSelector(int index) const {
  return LowNibble(SipActivationByte(index, false)) == 2;
}

// Marks the audio settings for the observers but does not set the client's Audio flag. Storing 0
// takes the port away, and the next GetRtpAudioPort may then hand out a new one.
bool CConfigurationData::SetRtpAudioPort(int client, std::uint16_t port) {
  if (!IsClientIndex(client)) return false;
  m_audio.Get(client)->rtpAudioPort = port;
  MarkMember(ChangeItem::AudioSettings, client);
  ScheduleSave(kSaveDelayEditMs);
  return true;
}

// Despite its name this can store a port, mark the change and ask for a save, so the caller needs
// the edit lock, not the read lock.
std::uint16_t CConfigurationData::GetRtpAudioPort(int client) {
  if (!IsClientIndex(client)) return 0;
  if (const std::uint16_t own = m_audio.Get(client)->rtpAudioPort; own != 0) return own;
  const std::uint16_t base = m_system.Options().rtpAudioPortBase;
  if (base == 0) return 0;
  if (m_lastRtpPort == 0) {
    // After a restart, continue above the ports already stored.
    for (int c = 0; c < kMaxClients; ++c) {
      // Takes the highest stored port, so no port already in use is handed out again. With 20010
      // as the highest, the next client gets 20012; the base itself is given out only when no
      // client has a port.
      if (m_audio.Get(c)->rtpAudioPort > m_lastRtpPort) m_lastRtpPort = m_audio.Get(c)->rtpAudioPort;
    }
  }
  // Worked out in 32 bits so that running past the end shows: after 65534 comes 65536, which is
  // refused below, where 16 bits would wrap round to 0.
  const std::uint32_t port = m_lastRtpPort == 0 ? base : m_lastRtpPort + 2u;
  if (port > 0xFFFF) {
    TracePrint("***ERROR*** No RTP audio port left for client %d above %u", client, m_lastRtpPort);
    return 0;
  }
  m_lastRtpPort = static_cast<std::uint16_t>(port);
  SetRtpAudioPort(client, m_lastRtpPort);
  return m_lastRtpPort;
}

bool CConfigurationData::SetSelectorCount(int index, int count) {
  tagSelectorAssignments* block = m_selectors.Get(index);
  if (!block || count < 0 || count > kMaxSelectors) return false;
  // Only the count changes. After a reduction the assignments beyond it stay in the block, and a
  // later increase brings them back into use.
  block->selectorCount = static_cast<std::int16_t>(count);
  // The default belongs to no client, so there is no flag to set, and neither a mark nor a save
  // request follows.
  if (index == kDefaultRecord) return true;
  MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, index);
  ScheduleSave(kSaveDelayEditMs);
  return true;
}

// This setter and the next ask for a save but mark no change item, so observers are not told of
// the new value from here.
void CConfigurationData::SetPrimaryServerIpAddress(std::uint32_t address) {
  ScheduleSave(kSaveDelayEditMs);
  m_system.SetPrimaryServerIpAddress(address);
}

void CConfigurationData::SetGeoMappingMissionName(std::string_view name) {
  ScheduleSave(kSaveDelayEditMs);
  m_system.SetGeoMappingMissionName(name);
}

}  // namespace orun
