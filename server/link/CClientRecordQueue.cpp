/*
 * Turns the configuration records of one client into outgoing messages, in the layout that
 * client's version can read. The methods fetch a record from the configuration and hand it to the
 * context's output queue: by reference when the stored bytes can go out as they are, or as an
 * owned copy when an older client needs them altered. Label records pass through one method that
 * consults the session's set of sent labels, so the label list and the selector labels can overlap
 * without sending a record twice.
 */
#include "server/link/CClientRecordQueue.h"

#include <algorithm>
#include <cstring>

#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"
#include "common/records/UserInterfaceColors.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/session/CClientSession.h"

namespace orun {
namespace {

using Platform = SoftwarePlatform;

// Sizes of the system options the oldest clients read.
constexpr std::uint32_t kLegacySystemOptionsBytes = 50;
// A fixed length rather than the size of the options structure, so a field added to the structure
// does not change what goes out.
constexpr std::uint32_t kSystemOptionsSentBytes = 200;
// The nine colour words of the user-interface settings and its two file names.
constexpr std::size_t kColourOffsets[] = {0, 4, 8, 16, 20, 24, 28, 32, 36};
// Byte positions inside tagUserInterfaceSettings, so a change to that layout must be repeated
// here. The colour positions skip 12; the word there is sent unchanged.
constexpr std::size_t kFileNameOffsets[] = {84, 128};

std::uint32_t TraceId(int client) { return TraceCode(kTraceClientHandler, static_cast<std::uint32_t>(client)); }

// Gives the caller a private heap copy, so converting it for an older client leaves the stored
// record untouched.
BuiltPayload CopyOf(const void* data, std::size_t size) {
  BuiltPayload payload;
  payload.bytes.reset(new std::uint8_t[size]);
  std::memcpy(payload.bytes.get(), data, size);
  payload.length = static_cast<std::uint32_t>(size);
  return payload;
}

}  // namespace

// False covers two cases: the client has no record, so nothing is queued, or the output did not
// accept the message.
bool CClientRecordQueue::QueueAudioSettings() {
  const RecordView record = m_context.Config().GetAudioSettingsRecord(m_context.client);
  return record && m_context.out.Reference(MessageId::CLIENT_AUDIO_SETTINGS, 0, record.data,
                                           static_cast<std::uint32_t>(record.size));
}

bool CClientRecordQueue::QueueClientOptions() {
  const RecordView record = m_context.Config().GetClientOptionsRecord(m_context.client);
  if (!record) return false;
  // Both lengths start at the same record address, so a client before 4.0 gets the leading part of
  // the current layout without a conversion.
  const std::uint32_t size = Version().IsOlderThan(4, 0, 0, 0) ? static_cast<std::uint32_t>(kLegacyClientOptionsBytes)
                                                               : static_cast<std::uint32_t>(record.size);
  TraceInfo(TraceId(m_context.client), "[%s]: Queuing CONFIGURATION_DATA_CLIENT_OPTIONS (Size: %u)", m_context.Name(),
            size);
  return m_context.out.Reference(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, Parameter(), record.data, size);
}

bool CClientRecordQueue::QueueSystemOptions() {
  const std::uint32_t size =
      Version().IsOlderThan(2, 2, 0, 2) ? kLegacySystemOptionsBytes : kSystemOptionsSentBytes;
  return m_context.out.Reference(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0,
                                 &m_context.Config().System().Options(), size);
}

bool CClientRecordQueue::QueueCredentials() {
  const RecordView record = m_context.Config().GetClientCredentialsRecord(m_context.client);
  return record && m_context.out.Reference(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, Parameter(), record.data,
                                           static_cast<std::uint32_t>(record.size));
}

bool CClientRecordQueue::QueueSelectorVolumeGains(bool evenWhenEmpty) {
  const void* record = nullptr;
  std::size_t size = 0;
  const bool hasEntries = m_context.Config().GetSelectorVolumeGainList(m_context.client, record, size);
  // A record can exist while hasEntries is false. Such an empty list goes out only when the caller
  // asks for it, and a null or zero-length record is not sent in either case.
  if (!record || size == 0 || (!hasEntries && !evenWhenEmpty)) return false;
  TraceInfo(TraceId(m_context.client), "[%s]: Queuing CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS (Size: %d)",
            m_context.Name(), static_cast<int>(size));
  return m_context.out.Reference(MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS, 0, record,
                                 static_cast<std::uint32_t>(size));
}

bool CClientRecordQueue::QueueSelectorAssignments() {
  CConfigurationData& config = m_context.Config();
  const tagSelectorAssignments* block = config.SelectorAssignments().Get(m_context.client);
  if (!block) return false;
  const std::size_t size = SelectorAssignmentsUsedSize(*block);
  TraceInfo(TraceId(m_context.client), "[%s]: Queuing CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS (iSize: %d)",
            m_context.Name(), static_cast<int>(size));
  const tagSelectorVolumeGains* gains = config.GetSelectorVolumeGainsRecord(m_context.client);
  // The stored count is clamped before it serves as a loop bound, so the gain loop stays within
  // the entries array; a client without a gains record counts as 0.
  const int gainCount = gains ? std::clamp<int>(gains->count, 0, kMaxSelectorVolumeGains) : 0;
  if (!Version().IsOlderThan(4, 2, 2, 1) || gainCount == 0) {
    return m_context.out.Reference(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, Parameter(), block,
                                   static_cast<std::uint32_t>(size));
  }
  // Older clients read a selector's gain from the low nibble of its entry.
  BuiltPayload copy = CopyOf(block, size);
  auto* entries = reinterpret_cast<tagSelectorAssignment*>(copy.bytes.get() + kSelectorHeaderBytes);
  // The entry count comes from the copied size, not from the block's own counter, so the loop
  // below cannot leave the copy.
  const int count = static_cast<int>((size - kSelectorHeaderBytes) / kSelectorEntryBytes);
  for (int g = 0; g < gainCount; ++g) {
    // Gains are matched to selectors by label id, not by position. Only the first entry with that
    // label takes the gain, and a gain whose label is on no selector is dropped.
    for (int i = 0; i < count; ++i) {
      if (entries[i].labelId != gains->entries[g].labelId) continue;
      entries[i].SetRxGainStep(gains->entries[g].gainStep);
      break;
    }
  }
  return m_context.out.Owned(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, Parameter(), std::move(copy));
}

bool CClientRecordQueue::UnderstandsLabelListStart() const {
  const CSoftwareVersion& v = Version();
  return v.IsAtLeastOnPlatform(Platform::WindowsX86, 3, 0, 0, 54) || v.IsAtLeastOnPlatform(Platform::WindowsCe, 3, 0, 0, 1) ||
         v.IsAtLeastOnPlatform(Platform::Droid, 3, 0, 0, 1) || v.IsAtLeastOnPlatform(Platform::Ios, 3, 0, 0, 6);
}

// False also means that the label is out of range, has no record or was sent before, so callers
// that only want it delivered ignore the result.
bool CClientRecordQueue::QueueLabelRecord(int labelId) {
  CConfigurationData& config = m_context.Config();
  const tagLabelInfo* record = IsLabelIdInRange(labelId) ? config.GetLabelRecord(labelId) : nullptr;
  if (!record || !m_context.session) return false;
  CBitSet& sent = m_context.session->LabelRecordsSent();
  // Bits count from zero at kFirstLabelId. The range check above has to come first, or a smaller
  // id would wrap to a large index.
  const auto index = static_cast<std::uint16_t>(labelId - kFirstLabelId);
  if (sent.TestBit(index)) return false;
  if (!m_context.out.Reference(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, static_cast<std::uint16_t>(labelId),
                               record, sizeof *record))
    return false;
  // Marked only once the output has taken the message, so a label that could not be queued is
  // tried again on the next call.
  sent.SetBit(index);
  return true;
}

void CClientRecordQueue::QueueLabelList() {
  // The marker has the same message id as a label record; its parameter 0xFFFF and empty body set
  // it apart, and it must precede the records. The sent bits are not cleared here, so labels
  // already sent in this session are not repeated.
  if (UnderstandsLabelListStart())
    (void)m_context.out.Empty(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 0xFFFF);
  (void)QueueLabelRecord(m_context.Config().ResolveLabelId(m_context.client));
  QueueSelectorLabels();
}

void CClientRecordQueue::QueueSelectorLabels() {
  const tagSelectorAssignments* block = m_context.Config().SelectorAssignments().Get(m_context.client);
  if (!block) return;
  const int count = block->selectorCount;
  // A count outside the array's range drops the whole list instead of being clamped.
  if (count < 0 || count > kMaxSelectors) return;
  for (int i = 0; i < count; ++i) {
    const std::int16_t labelId = block->entries[i].labelId;
    if (labelId != kNoLabel) (void)QueueLabelRecord(labelId);
  }
}

void CClientRecordQueue::QueueUserInterfaceSettings() {
  const tagUserInterfaceSettings& settings = m_context.Config().System().UserInterface();
  // Clients before 4.0 get no message. From 4.0.6 the record goes as stored, and the versions
  // between get the converted copy below.
  if (Version().IsOlderThan(4, 0, 0, 0)) return;
  if (!Version().IsOlderThan(4, 0, 6, 0)) {
    (void)m_context.out.Reference(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, &settings,
                                  sizeof settings);
    return;
  }
  // Before 4.0.6 a colour had no alpha: 0 meant "none", and black was 0x010101.
  BuiltPayload copy = CopyOf(&settings, sizeof settings);
  for (std::size_t offset : kColourOffsets) {
    PutLe32(copy.bytes.get() + offset, StripColorAlpha(GetLe32(copy.bytes.get() + offset)));
  }
  // Zeroing the two bytes of the first 16-bit character makes each file name read as empty; the
  // characters behind it stay in the copy.
  if (Version().IsOlderThan(4, 0, 5, 43))
    for (std::size_t offset : kFileNameOffsets) copy.bytes[offset] = copy.bytes[offset + 1] = 0;
  (void)m_context.out.Owned(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, std::move(copy));
}

}  // namespace orun
