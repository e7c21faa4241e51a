/*
 * Writes whole records into the client tables and carries each write on to the clients that depend
 * on it. A write to a client is repeated for the clients that use it as a template; a write to a
 * default reaches, with apply, the local clients where they still match the old default. That
 * comparison reads the stored default, so the default record itself is overwritten last. Options
 * and selectors are stored as blocks, whereas a client's audio goes through a field table that
 * also decides which further flags a change raises.
 */
#include "server/config/CClientRecordEditor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "common/records/ClientTypes.h"
#include "common/log/Trace.h"
#include "common/records/BlockCheck.h"
#include "server/config/ByteField.h"
#include "server/config/CodecSetting.h"
#include "server/config/SettingRanges.h"
#include "server/config/LocalClients.h"
#include "common/records/SelectorBlock.h"

namespace orun {
namespace {

// Expands to the offset and width that start a ByteField initializer, leaving room for a mask
// after them; without one the mask stays 0xFF.
#define ORUN_FIELD(Record, member) offsetof(Record, member), sizeof(Record::member)

// Panel-layout options that follow the panel default while a client keeps
// the old default's value, in the order they are compared.
constexpr ByteField kPanelDefaultFields[] = {
    {ORUN_FIELD(tagPanelClientOptions, hideDisabledSelectors)},
    {ORUN_FIELD(tagPanelClientOptions, hideSelectorLegends)},
    {ORUN_FIELD(tagPanelClientOptions, flags2), kShowVoiceActivityIndication},
    {ORUN_FIELD(tagPanelClientOptions, flags2), kShowVoiceActivityIndicationOnListensOnly},
    {ORUN_FIELD(tagPanelClientOptions, flags6), kSplitSelectorCenterZone},
    {ORUN_FIELD(tagPanelClientOptions, voiceActivityDetectionTimeMs)},
    {ORUN_FIELD(tagPanelClientOptions, voiceActivityDetectionOffDelayMs)},
    {ORUN_FIELD(tagPanelClientOptions, connectionTimeoutMs)},
    // The SIP layout's place; panel slots carry it without reading it.
    {ORUN_FIELD(tagSipClientOptions, autoAnswerDelayMs)},
    {ORUN_FIELD(tagPanelClientOptions, administratorPrivileges)},
};

// Its offset is how ApplyChangedPanelDefaults recognises the detection time while walking the
// table.
constexpr ByteField kVoiceActivityTimeField{ORUN_FIELD(tagPanelClientOptions, voiceActivityDetectionTimeMs)};

// What else a changed audio field needs besides resending the record.
enum class AudioEffect { ResendOnly, RebuildAudio, ResolveMix, RtpPort };

struct AudioField {
  ByteField field;
  AudioEffect effect;
};

// Fields are handled one by one, so changing only echoCancellation resends the record, while
// changing codec also marks an audio restart.
constexpr AudioField kAudioFields[] = {
    {{ORUN_FIELD(tagAudioSettings, codec)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, encodeSampleRateHz)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, encodingQuality)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, encodingComplexity)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, silenceSuppressionTimeMs)}, AudioEffect::ResendOnly},
    {{ORUN_FIELD(tagAudioSettings, framesPerPacket)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, agcEnable)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, agcThreshold)}, AudioEffect::ResendOnly},
    {{ORUN_FIELD(tagAudioSettings, inputLevelGainStep)}, AudioEffect::ResolveMix},
    {{ORUN_FIELD(tagAudioSettings, outputLevelGainStep)}, AudioEffect::ResolveMix},
    {{ORUN_FIELD(tagAudioSettings, speakerDimReductionStep)}, AudioEffect::ResendOnly},
    {{ORUN_FIELD(tagAudioSettings, variableBitRate)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, jitterBufferSizeMs)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, flags), kJitterBufferSizeAutomatic}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, packetResequencerDepth)}, AudioEffect::RebuildAudio},
    {{ORUN_FIELD(tagAudioSettings, echoCancellation)}, AudioEffect::ResendOnly},
    {{ORUN_FIELD(tagAudioSettings, echoCancellationTailLength)}, AudioEffect::ResendOnly},
    {{ORUN_FIELD(tagAudioSettings, captureBufferSizeMs)}, AudioEffect::ResendOnly},
    {{ORUN_FIELD(tagAudioSettings, rtpAudioPort)}, AudioEffect::RtpPort},
    {{ORUN_FIELD(tagAudioSettings, encryptionMethod)}, AudioEffect::RebuildAudio},
};

#undef ORUN_FIELD

// The record as it will be after copying `size` bytes of the block over it.
template <typename Record>
Record Overlay(const Record& current, const void* block, std::size_t size) {
  // Bytes past `size` keep their current values, so a shorter block changes just the front of the
  // record. With size 0 the block is not touched.
  Record incoming = current;
  if (size > 0) std::memcpy(&incoming, block, size);
  return incoming;
}

}  // namespace

bool CClientRecordEditor::SetClientOptions(int index, const void* block, std::size_t size, bool apply) {
  if (!IsBlockAcceptable("Client options", block, size, sizeof(tagClientOptions))) return false;
  CClientOptionsTable& options = m_config.ClientOptions();
  tagClientOptions* target = options.Get(index);
  if (!target) {
    TracePrint("***ERROR*** Client options for index %d ignored: no such record", index);
    return false;
  }
  if (index == kDefaultRecord) {
    if (apply) {
      // Built before anything is stored: with a short block the clients must be compared with the
      // complete new default, not with the block alone.
      const tagClientOptions incoming = Overlay(*target, block, size);
      ForEachLocalClient(m_config, [&](int client, std::int16_t) {
        const std::uint8_t type = m_config.ClientTypeOf(client);
        // SIP and RTSP slots have another layout, so the panel offsets would name other fields in
        // them.
        if (!IsSipType(type) && !IsRtspType(type)) ApplyChangedPanelDefaults(client, incoming);
      });
    }
    // Only now, because ApplyChangedPanelDefaults reads the old default from this record.
    std::memcpy(target, block, size);
  } else if (index == kSipDefaultOptions) {
    // No observer reads a mark of the SIP default: stored and saved only.
    std::memcpy(target, block, size);
    m_config.ScheduleSave(kSaveDelayEditMs);
    return true;
  } else {
    std::memcpy(target, block, size);
    // Followers receive the same `size` bytes, so after a short block the rest of each follower's
    // record stays its own.
    ForEachTemplateFollower(m_config, index, LabelLink::ClientOptionsTemplate, [&](int other) {
      std::memcpy(options.Get(other), block, size);
      m_config.MarkClientChange(ClientFlag::Options, ChangeItem::ClientOptions, other);
    });
  }
  m_config.MarkClientChange(ClientFlag::Options, ChangeItem::ClientOptions, index);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

void CClientRecordEditor::ApplyChangedPanelDefaults(int client, const tagClientOptions& newDefaults) {
  tagClientOptions& slot = *m_config.ClientOptions().Get(client);
  const tagClientOptions& oldDefaults = m_config.ClientOptions().PanelDefault();
  bool changed = false;
  for (const ByteField& field : kPanelDefaultFields) {
    // Take the new default only where the client still holds the old one and the default really
    // changed. With an old default timeout of 3000 and a new one of 5000, a client at 3000 moves
    // to 5000 and one at 4000 stays.
    if (!ByteFieldEquals(&slot, &oldDefaults, field) || ByteFieldEquals(&newDefaults, &oldDefaults, field)) continue;
    CopyByteField(&slot, &newDefaults, field);
    // A time of 400 becomes 255 in the short copy, since the cast alone would leave 144.
    if (field.offset == kVoiceActivityTimeField.offset) {
      // The short copy of the detection time follows it.
      slot.panel.voiceActivityTimeShort =
          static_cast<std::uint8_t>(std::min<std::uint16_t>(slot.panel.voiceActivityDetectionTimeMs, 255));
    }
    changed = true;
  }
  if (changed) m_config.MarkClientChange(ClientFlag::Options, ChangeItem::ClientOptions, client);
}

bool CClientRecordEditor::SetAudioSettings(int index, const void* block, std::size_t size, bool apply,
                                           std::string* refusal) {
  if (!IsBlockAcceptable("Audio settings", block, size, sizeof(tagAudioSettings))) return false;
  tagAudioSettings* target = m_config.AudioSettings().Get(index);
  if (!target) {
    TracePrint("***ERROR*** Audio settings for index %d ignored: no such record", index);
    return false;
  }
  // The checks run on the completed record, as a short block may change the codec and leave the
  // rate as stored.
  const tagAudioSettings incoming = Overlay(*target, block, size);
  std::string why = AudioRefusal(incoming.codec, incoming.encodeSampleRateHz);
  // The stored record goes along with the new one to the range check, which runs only when codec
  // and rate fit together.
  if (why.empty()) why = RecordRangeRefusal(SettingSection::Client, &incoming, target);
  if (!why.empty()) {
    TracePrint("***WARNING*** Audio settings for index %d refused: %s", index, why.c_str());
    if (refusal != nullptr) *refusal = std::move(why);
    return false;
  }
  if (index == kDefaultRecord) {
    if (apply) {
      ForEachLocalClient(m_config, [&](int client, std::int16_t) {
        SetAudioFields(client, incoming, AudioMode::OnlyWhereDefault);
      });
    }
    std::memcpy(target, block, size);
    m_config.MarkMember(ChangeItem::AudioSettings, kDefaultRecord);
  } else {
    SetAudioFields(index, incoming, AudioMode::All);
    ForEachTemplateFollower(m_config, index, LabelLink::AudioSettingsTemplate,
                            [&](int other) { SetAudioFields(other, incoming, AudioMode::All); });
  }
  // Announced once per call whatever the number of clients changed, next to the per-client marks
  // from SetAudioFields.
  m_config.NotifyChange(ChangeItem::SomeAudioSettings, -1);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

// Compares and copies field by field, so equal fields raise no flag. With OnlyWhereDefault a field
// must first match the stored default, which therefore must still be the old one; with All every
// differing field of the table is taken.
void CClientRecordEditor::SetAudioFields(int client, const tagAudioSettings& given, AudioMode mode) {
  tagAudioSettings& record = *m_config.AudioSettings().Get(client);
  const tagAudioSettings& defaults = m_config.AudioSettings().Default();
  tagAudioSettings incoming = given;
  if (mode == AudioMode::OnlyWhereDefault) {
    // A client that follows the defaults in only one of codec and rate takes
    // the new one only when the pair it ends with can be created.
    const int codec = record.codec == defaults.codec ? incoming.codec : record.codec;
    const int rate = record.encodeSampleRateHz == defaults.encodeSampleRateHz ? incoming.encodeSampleRateHz
                                                                               : record.encodeSampleRateHz;
    // Example: client and old default share a codec, but the client runs at 8000 and the old
    // default at 16000. A new default with another codec at 48000 gives the pair of new codec and
    // 8000, and that pair is checked.
    if (const std::string refusal = AudioRefusal(codec, rate); !refusal.empty()) {
      TracePrint("***WARNING*** Default audio settings not applied to client %d: %s; it keeps %s", client,
                 refusal.c_str(), AudioSettingText(record.codec, record.encodeSampleRateHz).c_str());
      // Putting the client's own pair into `incoming` makes both fields compare equal below, so
      // they are skipped while the remaining fields still apply.
      incoming.codec = record.codec;
      incoming.encodeSampleRateHz = record.encodeSampleRateHz;
    }
  }
  for (const AudioField& f : kAudioFields) {
    if (mode == AudioMode::OnlyWhereDefault && !ByteFieldEquals(&record, &defaults, f.field)) continue;
    if (ByteFieldEquals(&record, &incoming, f.field)) continue;
    // The port goes through the configuration's own setter instead of a plain byte copy.
    if (f.effect == AudioEffect::RtpPort) {
      (void)m_config.SetRtpAudioPort(client, incoming.rtpAudioPort);
    } else {
      CopyByteField(&record, &incoming, f.field);
    }
    m_config.MarkClientChange(ClientFlag::Audio, ChangeItem::AudioSettings, client);
    if (f.effect == AudioEffect::RebuildAudio) {
      m_config.MarkClientChange(ClientFlag::AudioRestart, ChangeItem::AudioRestart, client);
    } else if (f.effect == AudioEffect::ResolveMix) {
      m_config.MarkClientChange(ClientFlag::ListenSets, ChangeItem::ListenSets, client);
    }
  }
}

bool CClientRecordEditor::SetSelectorAssignments(int index, const void* block, std::size_t size, bool apply) {
  if (!IsBlockAcceptable("Selector assignments", block, size, sizeof(tagSelectorAssignments))) return false;
  // Checked before any write, so a block cut off in its entries leaves the record as it was.
  if (!IsSelectorBlockComplete(block, size)) return false;
  CClientRecordTable<tagSelectorAssignments>& selectors = m_config.SelectorAssignments();
  tagSelectorAssignments* target = selectors.Get(index);
  if (!target) {
    TracePrint("***ERROR*** Selector assignments for index %d ignored: no such record", index);
    return false;
  }
  const tagSelectorAssignments incoming = Overlay(*target, block, size);
  if (index == kDefaultRecord) {
    if (apply) ForEachLocalClient(m_config, [&](int client, std::int16_t) { ApplyDefaultSelectors(client, incoming); });
    std::memcpy(target, block, size);
  } else {
    std::memcpy(target, block, size);
    ForEachTemplateFollower(m_config, index, LabelLink::SelectorAssignmentsTemplate, [&](int other) {
      std::memcpy(selectors.Get(other), block, size);
      m_config.MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, other);
    });
  }
  m_config.MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, index);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

// The entries and the row width follow the default independently: a client with its own entries
// can still take a new selectorsPerRow, and the other way round.
void CClientRecordEditor::ApplyDefaultSelectors(int client, const tagSelectorAssignments& incoming) {
  tagSelectorAssignments& block = *m_config.SelectorAssignments().Get(client);
  const tagSelectorAssignments& defaults = m_config.SelectorAssignments().Default();
  bool changed = false;
  const int count = SelectorCountOf(block);
  const int newCount = SelectorCountOf(incoming);
  // The counts are compared first, so memcmp runs over the same number of entries on both sides;
  // bytes behind the last used entry do not count as a difference.
  const bool keepsDefaultEntries = count == SelectorCountOf(defaults) &&
                                   std::memcmp(block.entries, defaults.entries, kSelectorEntryBytes * count) == 0;
  // Say client and old default hold the same 20 entries and the new default has 24: the counts
  // differ, so all 24 are copied and the count is set after them.
  if (keepsDefaultEntries && (newCount != count || std::memcmp(block.entries, incoming.entries,
                                                               kSelectorEntryBytes * newCount) != 0)) {
    std::memcpy(block.entries, incoming.entries, kSelectorEntryBytes * newCount);
    (void)m_config.SetSelectorCount(client, newCount);
    changed = true;
  }
  if (block.selectorsPerRow == defaults.selectorsPerRow && block.selectorsPerRow != incoming.selectorsPerRow) {
    block.selectorsPerRow = incoming.selectorsPerRow;
    changed = true;
  }
  if (changed) m_config.MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, client);
}

bool CClientRecordEditor::InitClientOptions(int client, int clientType) {
  return m_config.ClientOptions().InitClientOptions(client, clientType);
}

bool CClientRecordEditor::InitSelectorAssignments(int client, bool fromDefaults) {
  CClientRecordTable<tagSelectorAssignments>& selectors = m_config.SelectorAssignments();
  // Get also accepts -1 for the default record, so the index is checked first to keep this from
  // resetting the defaults.
  tagSelectorAssignments* block = IsClientIndex(client) ? selectors.Get(client) : nullptr;
  if (!block) return false;
  if (fromDefaults) return selectors.Copy(client, kDefaultRecord, SelectorAssignmentsUsedSize(selectors.Default()));
  block->selectorsPerRow = 10;
  (void)m_config.SetSelectorCount(client, 0);
  block->activationEvent = kOnThisClientConnect;
  block->activationLabel = kNoLabel;
  return true;
}

// Each of the three links is looked up separately, so one client can draw its selectors, audio and
// options from three different templates. A negative result means no template for that kind and
// leaves the record as it is; the return value is true all the same.
bool CClientRecordEditor::ApplyClientTemplates(int client) {
  if (!IsClientIndex(client) || m_config.ResolveLabelId(client) == kNoLabel) return false;
  CClientRecordTable<tagSelectorAssignments>& selectors = m_config.SelectorAssignments();
  if (const int from = TemplateClientOf(m_config, client, LabelLink::SelectorAssignmentsTemplate); from >= 0) {
    (void)selectors.Copy(client, from, SelectorAssignmentsUsedSize(*selectors.Get(from)));
  }
  if (const int from = TemplateClientOf(m_config, client, LabelLink::AudioSettingsTemplate); from >= 0) {
    (void)m_config.AudioSettings().Copy(client, from);
  }
  if (const int from = TemplateClientOf(m_config, client, LabelLink::ClientOptionsTemplate); from >= 0) {
    (void)m_config.ClientOptions().CopyClientOptions(client, from);
  }
  return true;
}

}  // namespace orun
