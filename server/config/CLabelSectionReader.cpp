/*
 * Reads the label sections of a configuration file into label, client and membership records, in
 * two passes. ReadFirstPass creates the label, sets its identity and enters the section's name, so
 * that in ReadLabel a line can name a label whose section comes later. ReadDefaults fills the
 * default records that clients are started from, and so has to run before ReadLabel. A Section
 * object carries the context from line to line, and EndSection turns its counts into the final
 * selector list. Keys not in the label key table are tried as client settings.
 */
#include "server/config/CLabelSectionReader.h"

#include <cstring>

#include "common/codec/AudioCodecTable.h"
#include "common/log/ActivityLog.h"
#include "common/log/LogEscape.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordDefaults.h"
#include "common/records/RecordFields.h"
#include "common/log/Trace.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CCredentialsEditor.h"
#include "common/records/CLabelIndexTables.h"
#include "server/config/CLabelReferenceTable.h"
#include "server/config/CodecSetting.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigKeyLine.h"
#include "server/config/ConfigKeyLookup.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"
#include "server/config/LabelBodyForms.h"
#include "common/records/LabelNames.h"
#include "common/records/SelectorBlock.h"

namespace orun {
namespace {

// Stored as the label kind or client type when the file's word is not in its table.
constexpr std::uint8_t kUnknownWord = 255;
// The label's text fields in UTF-16 units, without their terminator.
constexpr std::size_t kDescriptionUnits = sizeof(tagLabelInfo::description) / sizeof(char16_t) - 1;
// Also the limit applied to the listen-only name and the long external name.
constexpr std::size_t kSelectorNameUnits = sizeof(tagLabelInfo::selectorName) / sizeof(char16_t) - 1;
constexpr std::size_t kShortNameUnits = sizeof(tagLabelInfo::externalNameShort) / sizeof(char16_t) - 1;

}  // namespace

// The order carries meaning. ApplyKey picks a handler by comparing with the last key of each
// group, ReadDefaults accepts the range from Activation to SelectorListen, and ApplyLabelKey turns
// the distance from SelectorTemplate into a link. A new key must be placed inside the group that
// handles it.
enum class CLabelSectionReader::Key : int {
  LabelId, SystemType, SystemIndex, Category, Index, Type, InterfaceType,
  Description, SelectorName, SelectorNameListenOnly, ExternalNameLong, ExternalNameShort, Restriction,
  TextForeground, TextBackground, PartyLineOperation, LatchDisable, Ifb, Iso, Anonymous, DomainAuthentication,
  ShowWhenOffline, LabelDisabled, MultiplePartyLines, SelectorTemplate, AudioTemplate, OptionsTemplate, Fourwire,
  RtsAlphaType, RtsAlphaIndex, Privileges,
  LastConnect, LoginName, LoginPassword,
  Activation, ActivationOnDisconnect, SelectorsPerRow, DefaultLatchDisable, Selector, SelectorTalk, SelectorListen,
  Gain, ForcedListen, BlockedListen, NearbyListen, Member,
};

namespace {

using LabelKey = CLabelSectionReader::Key;

// Several spellings may lead to one key, as the three for Fourwire do, so files with older key
// names still read. The table is built on the first call and then shared.
const CKeyLookup<LabelKey>& LabelKeys() {
  namespace k = cfgkey;
  using K = LabelKey;
  static const CKeyLookup<LabelKey> keys{
      {k::kLabelId, K::LabelId}, {k::kSystemType, K::SystemType}, {k::kSystemIndex, K::SystemIndex},
      {k::kLabelCategory, K::Category}, {k::kLabelIndex, K::Index}, {k::kLabelType, K::Type},
      {k::kInterfaceTypeOld, K::InterfaceType}, {k::kDescription, K::Description}, {k::kSelectorName, K::SelectorName},
      {k::kSelectorNameListenOnly, K::SelectorNameListenOnly}, {k::kExternalNameLong, K::ExternalNameLong},
      {k::kExternalNameShort, K::ExternalNameShort}, {k::kSelectorAssignmentRestriction, K::Restriction},
      {k::kSelectorTextForegroundColor, K::TextForeground}, {k::kSelectorTextBackgroundColor, K::TextBackground},
      {k::kPartyLineOperation, K::PartyLineOperation}, {k::kAppendDescriptionToMemberSelectorName, K::PartyLineOperation},
      {k::kLatchDisable, K::LatchDisable}, {k::kIfbDestination, K::Ifb}, {k::kIsoDestination, K::Iso},
      {k::kAllowAnonymousLogin, K::Anonymous}, {k::kUseDomainAuthentication, K::DomainAuthentication},
      {k::kShowSelectorWhenOffline, K::ShowWhenOffline}, {k::kLabelDisabled, K::LabelDisabled},
      {k::kAllowMemberAssignmentToMultiplePartyLines, K::MultiplePartyLines},
      {k::kSelectorAssignmentsTemplate, K::SelectorTemplate}, {k::kAudioSettingsTemplate, K::AudioTemplate},
      {k::kClientOptionsTemplate, K::OptionsTemplate}, {k::kAssociatedFourwire, K::Fourwire},
      {k::kAssociatedFourwireOld, K::Fourwire}, {k::kAssociatedFourwireOld2, K::Fourwire},
      {k::kRtsAlphaFunctionType, K::RtsAlphaType}, {k::kRtsAlphaFunctionIndex, K::RtsAlphaIndex},
      {k::kOverseerPrivileges, K::Privileges}, {k::kLastConnectTime, K::LastConnect}, {k::kLoginName, K::LoginName},
      {k::kLoginPassword, K::LoginPassword}, {k::kSelectorActivation, K::Activation},
      {k::kSelectorActivationOnClientDisconnectOld, K::ActivationOnDisconnect},
      {k::kSelectorsPerRow, K::SelectorsPerRow}, {k::kDefaultSelectorsToLatchDisable, K::DefaultLatchDisable},
      {k::kSelector, K::Selector}, {k::kSelectorTalk, K::SelectorTalk}, {k::kSelectorListen, K::SelectorListen},
      {k::kSelectorVolumeGain, K::Gain}, {k::kForcedListen, K::ForcedListen}, {k::kBlockedListen, K::BlockedListen},
      {k::kNearbyListen, K::NearbyListen}, {k::kMember, K::Member}};
  return keys;
}

// The index test matters: a label of the client kind that found no number has index -1 and owns no
// client records.
bool IsLocalClientRecord(const tagLabelInfo& record) {
  return record.systemType == kSystemLocal && record.systemIndex == 0 && record.labelCategory == kKindClient &&
         IsClientIndex(record.labelIndex);
}

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace

// The state of one section while its lines are read. It is made anew for each section, so only the
// reader's own members, such as m_untyped and m_loginNames, carry anything from one section to the
// next.
struct CLabelSectionReader::Section {
  const CConfigurationLines* lines = nullptr;
  std::u16string_view name;
  std::int16_t labelId = kNoLabel;
  bool isDefaults = false;
  // While set, a type line only stores the type; the client's records are not reset before
  // ReadLabel.
  bool firstPass = false;
  int version = cfgkey::kCurrentFileVersion;
  std::uint8_t systemType = 0;
  std::uint8_t systemIndex = 0;
  // Without a type or an index line before it, a category line sets that part of the identity to
  // 0.
  bool sawType = false;
  bool sawIndex = false;
  int client = -1;  // the local client whose records the section fills
  // Entries written so far, and so the slot of the next one. The count reaches the block itself
  // only in EndSection.
  int selectorCount = 0;
  bool ownSelectorList = false;  // selector lines or SELECTORS_PER_ROW: not the default list
  // Tells EndSection to put the section's own event and label back after it copies the default
  // block over a panel's.
  bool activationRead = false;
  int gainLines = 0;
  // The codec and rate the section's record held before its first setting:
  // kept when the pair the section gives cannot be created.
  bool audioHeld = false;
  int heldIndex = 0;
  std::uint8_t heldCodec = 0;
  std::uint16_t heldRate = 0;

  // The index of the client tables the section fills: the defaults' -1 or
  // a client; false when it fills none.
  bool RecordIndex(int& index) const {
    // For a section that fills no records this writes -1, which is also the index of the defaults,
    // so a caller must look at the result before using index.
    index = isDefaults ? kDefaultRecord : client;
    return isDefaults || IsClientIndex(client);
  }
  int Line() const { return lines ? lines->LineNumber() : 0; }
};

CLabelSectionReader::CLabelSectionReader(CConfigurationData& config, CLabelReferenceTable& references,
                                         std::string soundFolder)
    : m_config(config), m_references(references), m_settings(config, std::move(soundFolder)) {}

// Makes a label that has no identity yet. A wanted id that cannot be had does not stop the
// creation: the label comes into being under an allocated id, so the caller has to go on with the
// id returned here.
std::int16_t CLabelSectionReader::CreateLabel(std::int16_t wantedId) {
  std::int16_t id = kNoLabel;
  if (wantedId != kNoLabel && m_config.AddPlaceholderLabel(wantedId)) id = wantedId;
  if (id == kNoLabel) id = m_config.AllocateLabel(kNotPlaced, kNotPlaced, kNotPlaced, -1);
  if (id == kNoLabel) return kNoLabel;
  // A fresh record is zero, and 0 would name client 0's label: links start at none.
  for (const LabelLink link : {LabelLink::SelectorAssignmentsTemplate, LabelLink::AudioSettingsTemplate,
                               LabelLink::ClientOptionsTemplate, LabelLink::AssociatedFourwire}) {
    m_config.SetLabelLink(id, link, kNoLabel);
  }
  m_config.SetRtsAlphaFunctionIndex(id, kNoRtsAlphaIndex);
  m_config.SetRtsAlphaFunctionType(id, kNoRtsAlphaType);
  return id;
}

// A reference met for the first time is entered at once with its new label, so the next use of the
// same text gives the same id.
std::int16_t CLabelSectionReader::LabelForReference(std::u16string_view reference) {
  std::int16_t id = m_references.Find(reference);
  if (id != kNoLabel) return id;
  id = CreateLabel(kNoLabel);
  if (id != kNoLabel) m_references.Add(reference, id);
  return id;
}

// Reads the identity lines of a section and passes over the rest. The label is made by the id
// line, or by a system type or category line that comes before it; a section with none of these
// gives kNoLabel and its name is not entered.
std::int16_t CLabelSectionReader::ReadFirstPass(CConfigurationLines& lines, std::u16string_view name) {
  Section section;
  section.lines = &lines;
  section.name = name;
  section.firstPass = true;
  bool typed = false;
  std::u16string_view line;
  ConfigKeyLine keyLine;
  std::u16string_view values[kMaxLineValues];
  while (lines.NextKeyLine(line)) {
    if (!SplitKeyLine(line, keyLine)) continue;
    LabelKey key;
    if (!LabelKeys().Find(keyLine.key, key)) continue;
    const int count = SplitValues(keyLine.rest, values);
    const std::u16string_view value = count > 0 ? values[0] : std::u16string_view();
    if (key == LabelKey::LabelId) {
      // The first id counts. A type or category line read earlier has already fixed the id, so an
      // id line after it changes nothing.
      if (section.labelId != kNoLabel) continue;
      const std::int64_t wanted = ParseNumber(value);
      const bool inRange = wanted >= kFirstLabelId && wanted <= kLastLabelId;
      // The range is tested first, so the store is asked only about possible ids. An unusable id
      // does not cost the section its label: it gets an allocated one and the log names both.
      if (!inRange || m_config.GetLabelRecord(static_cast<int>(wanted))) {
        section.labelId = CreateLabel(kNoLabel);
        if (inRange) {
          LogActivity("***WARNING*** Configuration file line %d: [%s] %s %lld is another label's; %d is used instead",
                      lines.LineNumber(), Utf8(name).c_str(), cfgkey::kLabelId, static_cast<long long>(wanted),
                      section.labelId);
        } else {
          LogActivity("***WARNING*** Configuration file line %d: [%s] %s %lld is outside %d to %d; %d is used instead",
                      lines.LineNumber(), Utf8(name).c_str(), cfgkey::kLabelId, static_cast<long long>(wanted),
                      kFirstLabelId, kLastLabelId, section.labelId);
        }
        continue;
      }
      section.labelId = CreateLabel(static_cast<std::int16_t>(wanted));
      continue;
    }
    if ((key == LabelKey::SystemType || key == LabelKey::Category) && section.labelId == kNoLabel) {
      section.labelId = CreateLabel(kNoLabel);
    }
    // Index and system index lines do not create a label. Standing before the line that does, they
    // are dropped by ApplyIdentityKey.
    if (key == LabelKey::SystemIndex || key == LabelKey::SystemType || key == LabelKey::Category ||
        key == LabelKey::Index || key == LabelKey::Type) {
      ApplyIdentityKey(section, key, value);
    }
    typed = typed || key == LabelKey::Type;
  }
  if (section.labelId == kNoLabel) return kNoLabel;
  // ReadLabel looks this up: with no type line to start the client from the defaults, it has to do
  // that itself.
  if (!typed) m_untyped.insert(section.labelId);
  const tagLabelInfo* record = m_config.GetLabelRecord(section.labelId);
  // A kind that has an index table may not leave this pass without a number, because the client
  // and group records are found by it. This catches a section with no index line.
  if (CLabelIndexTables::HasTable(section.systemType, section.systemIndex, record->labelCategory) &&
      !IsPlaced(section))
    PlaceAtFreeIndex(section, "missing");
  m_references.Add(name, section.labelId);
  return section.labelId;
}

// Reads the section again with the label known, applying all its lines. The identity lines run
// once more too, but a label that is already placed keeps its number.
void CLabelSectionReader::ReadLabel(CConfigurationLines& lines, std::u16string_view name, std::int16_t labelId,
                                    int version) {
  const tagLabelInfo* record = m_config.GetLabelRecord(labelId);
  if (!record) return;
  Section section;
  section.lines = &lines;
  section.name = name;
  section.labelId = labelId;
  section.version = version;
  // The context starts from what the label already is (placed by the first
  // pass, by an old list section or by an earlier read).
  section.systemType = record->systemType == kNotPlaced ? 0 : record->systemType;
  section.systemIndex = record->systemIndex == kNotPlaced ? 0 : record->systemIndex;
  // A placed label counts as having had both lines; otherwise a category line standing alone would
  // move it back to system 0.
  section.sawType = section.sawIndex = record->systemType != kNotPlaced;
  // Set before the first line, so that client lines standing above the index line already reach
  // the right records.
  if (IsLocalClientRecord(*record)) section.client = record->labelIndex;
  // A client's section lists what differs from the defaults: one without
  // a type (another label's section turned client, say) starts from them
  // too, as a type line would have it start.
  if (version >= 5 && IsClientIndex(section.client) && m_untyped.count(labelId) != 0)
    ResetLocalClient(labelId, section.client, m_config.ClientTypeOf(section.client));
  std::u16string_view line;
  ConfigKeyLine keyLine;
  std::u16string_view values[kMaxLineValues];
  while (lines.NextKeyLine(line)) {
    if (!SplitKeyLine(line, keyLine)) continue;
    const int count = SplitValues(keyLine.rest, values);
    ApplyKey(section, keyLine.key, values, count);
  }
  // Needed even when the section had no lines for the client: a panel receives the default
  // selector list here.
  EndSection(section);
}

// Fills the records at kDefaultRecord. No label is involved, so lines are sorted here and do not
// go through ApplyKey.
void CLabelSectionReader::ReadDefaults(CConfigurationLines& lines, int version) {
  Section section;
  section.lines = &lines;
  section.isDefaults = true;
  section.version = version;
  std::u16string_view line;
  ConfigKeyLine keyLine;
  std::u16string_view values[kMaxLineValues];
  while (lines.NextKeyLine(line)) {
    if (!SplitKeyLine(line, keyLine)) continue;
    const int count = SplitValues(keyLine.rest, values);
    LabelKey key;
    // A known key outside the accepted range, such as a login name or a gain, matches neither
    // branch below and is dropped without a message.
    const bool known = LabelKeys().Find(keyLine.key, key);
    // Only the settings and the selector list belong to the defaults.
    if (known && key >= LabelKey::Activation && key <= LabelKey::SelectorListen) {
      ApplySelectorKey(section, key, keyLine.key, values, count);
    } else if (!known) {
      ApplySetting(section, keyLine.key, values, count, kDefaultRecord);
    }
  }
  EndSection(section);
}

void CLabelSectionReader::ApplySetting(Section& section, std::u16string_view key,
                                       const std::u16string_view* values, int count, int index) {
  const tagAudioSettings* held = m_config.AudioSettings().Get(index);
  // Taken before the first setting is applied, since that one may already replace half of the
  // codec and rate pair. If an index line has moved the section to another client in the meantime,
  // the pair is taken again from that client's record.
  if (held != nullptr && (!section.audioHeld || section.heldIndex != index)) {
    section.audioHeld = true;
    section.heldIndex = index;
    section.heldCodec = held->codec;
    section.heldRate = held->encodeSampleRateHz;
  }
  const SettingOutcome outcome = m_settings.Apply(key, values, count, index);
  // A key the settings reader does not know is passed over as quietly as a value taken as written.
  if (outcome == SettingOutcome::NotMine || outcome == SettingOutcome::Taken) return;
  const std::string where = section.isDefaults ? std::string(cfgkey::kClientDefaults) : Utf8(section.name);
  if (outcome == SettingOutcome::Replaced) {
    LogActivity("***WARNING*** Configuration file line %d: [%s] %s", section.Line(), where.c_str(),
                m_settings.Note().c_str());
    return;
  }
  // Only a codec is refused: the record keeps the one it held, which can be created.
  const tagAudioSettings* audio = m_config.AudioSettings().Get(index);
  // Read again after Apply, so the message names the codec that is really in force.
  const int kept = audio != nullptr ? audio->codec : 0;
  LogActivity("***WARNING*** Configuration file line %d: [%s] %s; %s %s", section.Line(), where.c_str(),
              m_settings.Note().c_str(), section.isDefaults ? "the client defaults keep" : "the client keeps",
              CodecSettingText(kept).c_str());
}

// Sends one line to the handler of its group. The tests must stay in the order of the enum,
// because each one only checks the upper end of its group.
void CLabelSectionReader::ApplyKey(Section& section, std::u16string_view key, const std::u16string_view* values,
                                   int count) {
  LabelKey labelKey;
  if (!LabelKeys().Find(key, labelKey)) {
    int index = 0;
    // In a section that fills no client records, such as that of a group, a setting line does
    // nothing.
    if (section.RecordIndex(index)) ApplySetting(section, key, values, count, index);
    return;
  }
  // A line without values is read as one with an empty value.
  const std::u16string_view value = count > 0 ? values[0] : std::u16string_view();
  if (labelKey <= LabelKey::InterfaceType) ApplyIdentityKey(section, labelKey, value);
  else if (labelKey <= LabelKey::Privileges) ApplyLabelKey(section, labelKey, value);
  else if (labelKey <= LabelKey::LoginPassword) ApplyClientKey(section, labelKey, value);
  else if (labelKey <= LabelKey::SelectorListen) ApplySelectorKey(section, labelKey, key, values, count);
  else ApplyListenKey(section, labelKey, values, count);
}

// Gives the label its number and decides which client the following lines fill. The system type,
// system index and category lines must come first, since they choose the table the number is
// entered in.
void CLabelSectionReader::ApplyIndexKey(Section& section, std::u16string_view value) {
  const std::int16_t id = section.labelId;
  const tagLabelInfo* record = m_config.GetLabelRecord(id);
  const int kind = record->labelCategory;
  std::int64_t number = -1;
  const bool isNumber = ParseWholeNumber(value, number);
  if (!CLabelIndexTables::HasTable(section.systemType, section.systemIndex, kind)) {
    // Routes, relays and labels of no known kind have no table to take a number from.
    const auto stored = static_cast<std::int16_t>(number < -1 || number > 32767 ? -1 : number);
    // A number that does not fit is stored as -1: both -5 and 40000 become -1, while 12 stays 12.
    m_config.SetLabelNumber(id, stored);
    if (!m_config.RegisterLabel(section.systemType, section.systemIndex, kind, stored, id) &&
        kind <= kKindFixedGroup) {
      TracePrint("***WARNING*** Configuration file line %d: label %d has the number %d, outside its table",
                 section.Line(), id, stored);
    }
    // No client records belong to such a label, so the client lines that follow are ignored.
    section.client = -1;
    return;
  }
  // In the second pass the label usually has its number already. The line then changes nothing and
  // only the client below is worked out.
  if (!IsPlaced(section)) {
    const int capacity = CLabelIndexTables::Capacity(section.systemType, kind);
    // The order of the tests keeps the table lookup to numbers within the capacity. Numbers start
    // at 0, so one equal to the capacity is already out of range.
    const char* refusal = !isNumber                              ? "no number"
                          : number < 0 || number >= capacity     ? "out of range"
                          : m_config.GetLabelId(section.systemType, section.systemIndex, kind,
                                                static_cast<int>(number)) != kNoLabel ? "taken"
                                                                                      : nullptr;
    if (refusal == nullptr) {
      m_config.SetLabelNumber(id, static_cast<std::int16_t>(number));
      m_config.RegisterLabel(section.systemType, section.systemIndex, kind, static_cast<int>(number), id);
    } else {
      PlaceAtFreeIndex(section, (Utf8(value) + " is " + refusal).c_str());
    }
  }
  // Read after the placing, as the number can differ from the line: a 5 that was taken may have
  // become 0.
  record = m_config.GetLabelRecord(id);
  section.client = IsLocalClientRecord(*record) ? record->labelIndex : -1;
}

// A label is placed when the table entry for its number leads back to it. The number in the record
// is not enough, because another label may hold that entry.
bool CLabelSectionReader::IsPlaced(const Section& section) const {
  const tagLabelInfo* record = m_config.GetLabelRecord(section.labelId);
  return record != nullptr && record->labelIndex >= 0 &&
         m_config.GetLabelId(section.systemType, section.systemIndex, record->labelCategory, record->labelIndex) ==
             section.labelId;
}

void CLabelSectionReader::PlaceAtFreeIndex(Section& section, const char* why) {
  // Junk, a taken number or none at all would hand this section another
  // label's records (and its login) or none: it gets the lowest free number.
  const std::int16_t id = section.labelId;
  const int kind = m_config.GetLabelRecord(id)->labelCategory;
  const int capacity = CLabelIndexTables::Capacity(section.systemType, kind);
  int free = 0;
  // Example: with 0, 1 and 3 taken the label gets 2. When the table is full, free ends equal to
  // the capacity; the label then keeps number -1, is not registered, and its client lines have no
  // records to fill.
  while (free < capacity && m_config.GetLabelId(section.systemType, section.systemIndex, kind, free) != kNoLabel)
    ++free;
  TracePrint("***WARNING*** Configuration file line %d: LABEL_INDEX %s in [%s]; the label gets %s", section.Line(),
             why, Utf8(section.name).c_str(), free < capacity ? "a free index" : "none, its table is full");
  m_config.SetLabelNumber(id, static_cast<std::int16_t>(free < capacity ? free : -1));
  if (free < capacity) m_config.RegisterLabel(section.systemType, section.systemIndex, kind, free, id);
}

// Serves both passes. The same lines set the same identity twice, but only the second pass lets a
// type line reset the client's records.
void CLabelSectionReader::ApplyIdentityKey(Section& section, LabelKey key, std::u16string_view value) {
  const std::int16_t id = section.labelId;
  if (id == kNoLabel) return;
  switch (key) {
    case LabelKey::LabelId: break;  // a known label keeps its id
    case LabelKey::SystemType: {
      int type = 0;
      if (!FindWord(kSystemTypeWords, value, type)) break;  // an unknown word leaves the kind
      section.systemType = static_cast<std::uint8_t>(type);
      section.sawType = true;
      m_config.SetSystemCategory(id, section.systemType);
      break;
    }
    case LabelKey::SystemIndex:
      section.systemIndex = static_cast<std::uint8_t>(ParseNumber(value));
      section.sawIndex = true;
      m_config.SetSystemIndex(id, section.systemIndex);
      break;
    case LabelKey::Category: {
      char word[40];
      std::size_t length = 0;
      std::uint8_t category = 0;
      std::uint8_t kind = kUnknownWord;
      // A word that is not plain ASCII or does not fit the buffer is not looked up, and the kind
      // stays kUnknownWord.
      if (NarrowAscii(value, word, sizeof word, length)) FindLabelCategoryWord({word, length}, category, kind);
      // The identity is complete once the category is known: parts no line has given become 0 in
      // place of kNotPlaced.
      if (!section.sawType) section.systemType = 0;
      if (!section.sawIndex) section.systemIndex = 0;
      m_config.SetSystemCategory(id, section.systemType);
      m_config.SetSystemIndex(id, section.systemIndex);
      m_config.SetLabelKind(id, kind);
      break;
    }
    case LabelKey::Index: ApplyIndexKey(section, value); break;
    case LabelKey::Type:
    case LabelKey::InterfaceType: {
      int type = kUnknownWord;
      // The two keys treat an unknown word differently: a type line stores kUnknownWord, while the
      // old interface type line leaves the type the label has.
      if (key == LabelKey::Type) FindWord(kClientTypeWords, value, type);
      else if (!FindWord(kInterfaceTypeWords, value, type)) break;
      m_config.SetClientType(id, static_cast<std::uint8_t>(type));
      // The type decides the layout of the options: start the client from
      // the defaults of its kind before the keys that follow.
      if (key == LabelKey::Type && !section.firstPass && IsClientIndex(section.client)) {
        ResetLocalClient(id, section.client, static_cast<std::uint8_t>(type));
        // Selector, activation and gain lines read before the type went into
        // the list the reset emptied: the section's list starts again.
        section.selectorCount = 0;
        section.ownSelectorList = false;
        section.activationRead = false;
        section.gainLines = 0;
        section.audioHeld = false;  // the reset gave the defaults' codec and rate
      }
      break;
    }
    default: break;
  }
}

// Starts a client over from the defaults: no links, no selectors, no gains, the default audio
// settings and the options of its type. What was read before the reset is undone, so template,
// setting and selector lines have to follow the type line. The login name and password are not
// touched.
void CLabelSectionReader::ResetLocalClient(std::int16_t labelId, int client, std::uint8_t clientType) {
  for (const LabelLink link : {LabelLink::SelectorAssignmentsTemplate, LabelLink::AudioSettingsTemplate,
                               LabelLink::ClientOptionsTemplate, LabelLink::AssociatedFourwire}) {
    m_config.SetLabelLink(labelId, link, kNoLabel);
  }
  m_config.SetRtsAlphaFunctionIndex(labelId, kNoRtsAlphaIndex);
  m_config.SetRtsAlphaFunctionType(labelId, kNoRtsAlphaType);
  CClientRecordEditor editor(m_config);
  editor.InitSelectorAssignments(client, false);
  // Only a split screen line sets this position, so a section without one must end with 0 and not
  // with a value from an earlier read.
  m_config.SelectorAssignments().Get(client)->splitScreenPosition = 0;
  m_config.ClearSelectorVolumeGains(client);  // gains belong to the emptied list
  m_config.AudioSettings().Copy(client, kDefaultRecord);
  editor.InitClientOptions(client, clientType);
}

void CLabelSectionReader::ApplyLabelKey(Section& section, LabelKey key, std::u16string_view value) {
  const std::int16_t id = section.labelId;
  const bool on = ParseSwitch(value);
  // A name longer than its field is cut where a character ends, and the cut is logged.
  const auto fitted = [&](const char* name, std::size_t maxUnits) {
    // The length is counted in UTF-16 units, as the fields are. Example: for a limit of 8, seven
    // letters and one character that takes two units make 9, and the cut leaves the seven letters.
    const std::u16string whole = QuotedOrWhole(value);
    std::string text = Utf8(whole);
    if (whole.size() <= maxUnits) return text;
    text = std::string(CutToUnits(text, maxUnits));
    LogActivity("***WARNING*** Configuration file line %d: [%s] %s is %zu characters, longer than %zu; \"%s\" is used "
                "instead",
                section.Line(), Utf8(section.name).c_str(), name, whole.size(), maxUnits,
                EscapeForLog(text).c_str());
    return text;
  };
  switch (key) {
    case LabelKey::Description: m_config.SetDescription(id, fitted(cfgkey::kDescription, kDescriptionUnits)); break;
    case LabelKey::SelectorName:
      m_config.SetSelectorNames(id, kSelectorNameMain, fitted(cfgkey::kSelectorName, kSelectorNameUnits));
      break;
    case LabelKey::SelectorNameListenOnly:
      m_config.SetSelectorNames(id, kSelectorNameListenOnly,
                                fitted(cfgkey::kSelectorNameListenOnly, kSelectorNameUnits));
      break;
    case LabelKey::ExternalNameLong:
      m_config.SetExternalNameLong(id, fitted(cfgkey::kExternalNameLong, kSelectorNameUnits));
      break;
    case LabelKey::ExternalNameShort:
      m_config.SetExternalNameShort(id, fitted(cfgkey::kExternalNameShort, kShortNameUnits));
      break;
    case LabelKey::Restriction: {
      int bit = 0;
      // Each line sets one bit and leaves the others, so a label with several restrictions has
      // several lines.
      if (FindWord(kSelectorRestrictionWords, value, bit)) m_config.SetSelectorAssignmentRestriction(id, bit, true);
      break;
    }
    case LabelKey::TextForeground:
    case LabelKey::TextBackground: {
      std::uint32_t foreground = 0;
      std::uint32_t background = 0;
      std::uint32_t colour = 0;
      // The store takes both colours together. The present pair is read first and one half
      // replaced, or the second colour line would wipe out the first. A value that is no colour
      // leaves both as they are.
      if (!ParseColour(value, colour) || !m_config.GetSelectorTextColors(id, foreground, background)) break;
      (key == LabelKey::TextForeground ? foreground : background) = colour;
      m_config.SetSelectorTextColors(id, foreground, background);
      break;
    }
    case LabelKey::PartyLineOperation: m_config.SetLabelFlagB(id, kAppendDescriptionToMemberSelectorName, on); break;
    case LabelKey::LatchDisable: m_config.SetLatchDisable(id, on); break;
    case LabelKey::Ifb: m_config.SetLabelFlagB(id, kIfbDestination, on); break;
    case LabelKey::Iso: m_config.SetLabelFlagB(id, kIsoDestination, on); break;
    case LabelKey::Anonymous: m_config.SetLabelFlagB(id, kAllowAnonymousLogin, on); break;
    case LabelKey::DomainAuthentication: m_config.SetLabelFlagB(id, kUseDomainAuthentication, on); break;
    case LabelKey::ShowWhenOffline: m_config.SetLabelFlagB(id, kShowSelectorWhenOffline, on); break;
    case LabelKey::LabelDisabled: m_config.SetLabelDisabled(id, on); break;
    case LabelKey::MultiplePartyLines: m_config.SetLabelFlagB(id, kAllowMemberAssignmentToMultiplePartyLines, on); break;
    case LabelKey::SelectorTemplate:
    case LabelKey::AudioTemplate:
    case LabelKey::OptionsTemplate:
    case LabelKey::Fourwire: {
      static constexpr LabelLink kLinks[] = {LabelLink::SelectorAssignmentsTemplate, LabelLink::AudioSettingsTemplate,
                                             LabelLink::ClientOptionsTemplate, LabelLink::AssociatedFourwire};
      // The four keys stand in the enum in the order of kLinks: AudioTemplate is one after
      // SelectorTemplate and so gives index 1.
      const LabelLink link = kLinks[static_cast<int>(key) - static_cast<int>(LabelKey::SelectorTemplate)];
      // A name the file does not know resolves to kNoLabel, which sets the link to none.
      m_config.SetLabelLink(id, link, Resolve(section, value));
      break;
    }
    case LabelKey::RtsAlphaType: {
      int type = 0;  // an unknown word reads as the port function
      FindWord(kRtsAlphaFunctionWords, value, type);
      m_config.SetRtsAlphaFunctionType(id, static_cast<std::uint8_t>(type));
      break;
    }
    case LabelKey::RtsAlphaIndex: m_config.SetRtsAlphaFunctionIndex(id, static_cast<std::uint16_t>(ParseNumber(value))); break;
    case LabelKey::Privileges: {
      int privileges = 0;
      if (FindWord(kOverseerPrivilegeWords, value, privileges)) {
        m_config.SetOverseerPrivileges(id, static_cast<std::uint8_t>(privileges));
      }
      break;
    }
    default: break;
  }
}

// Depends on section.client, so these lines have no effect in a section that is not a local
// client's.
void CLabelSectionReader::ApplyClientKey(Section& section, LabelKey key, std::u16string_view value) {
  const int client = section.client;
  if (!IsClientIndex(client)) return;
  switch (key) {
    case LabelKey::LastConnect: {
      LocalTime when;
      // The file holds local time, which is converted for the store. A stamp that cannot be read
      // leaves the time as it was.
      if (ParseLocalTimeStamp(value, when)) m_config.SetLastConnectTime(client, CalendarTimeFromLocal(when));
      break;
    }
    case LabelKey::LoginName: {
      const std::u16string name = QuotedOrWhole(value);
      CCredentialsEditor(m_config).SetClientLoginName(client, Utf8(name));
      // Only looks for duplicates; the name has been stored by now, and a second client with the
      // same name keeps it too.
      NoteLoginName(client, name);
      break;
    }
    case LabelKey::LoginPassword: CCredentialsEditor(m_config).SetClientLoginPassword(client, Utf8(QuotedOrWhole(value))); break;
    default: break;
  }
}

// Remembers the first client read with each name. The message goes by client number, not by
// reading order, because the lower number keeps the name as its reference: when client 7 was read
// first and 3 after it, 3 goes by the name and 7 is written as "_client.7_".
void CLabelSectionReader::NoteLoginName(int client, std::u16string_view name) {
  if (name.empty()) return;
  const auto [it, added] = m_loginNames.emplace(std::u16string(name), client);
  if (added || it->second == client) return;
  const int first = it->second < client ? it->second : client;
  const int second = it->second < client ? client : it->second;
  TracePrint("***WARNING*** Clients %d and %d have the same login name \"%s\": both are kept, client %d under "
             "its reference \"_client.%d_\"",
             first, second, Utf8(name).c_str(), second, second);
}

void CLabelSectionReader::ApplySelectorKey(Section& section, LabelKey key, std::u16string_view keyText,
                                           const std::u16string_view* values, int count) {
  int index = 0;
  // Stops a section without a client, so the block taken below is either the defaults' or that of
  // a valid client.
  if (!section.RecordIndex(index)) return;
  tagSelectorAssignments& block = *m_config.SelectorAssignments().Get(index);
  const std::u16string_view value = count > 0 ? values[0] : std::u16string_view();
  switch (key) {
    case LabelKey::Activation: {
      int event = kOnThisClientConnect;  // an unknown word reads as 0
      FindWord(kSelectorActivationWords, value, event);
      block.activationEvent = static_cast<std::uint8_t>(event);
      // The label has a meaning only for the event of another client disconnecting. With any other
      // event a second value is ignored, and without a second value the label is none.
      block.activationLabel = event == kOnOtherClientDisconnect && count > 1 ? Resolve(section, values[1]) : kNoLabel;
      section.activationRead = true;
      break;
    }
    // In this older form the key itself states the event, so the first value is already the label.
    case LabelKey::ActivationOnDisconnect:
      block.activationEvent = kOnOtherClientDisconnect;
      block.activationLabel = Resolve(section, value);
      section.activationRead = true;
      break;
    case LabelKey::SelectorsPerRow:
      block.selectorsPerRow = static_cast<std::int16_t>(ParseNumber(value));
      // This line alone gives the section its own list: a panel that has it but no selector lines
      // ends with an empty list, not with the default one.
      section.ownSelectorList = true;
      break;
    case LabelKey::DefaultLatchDisable: SetFlag(block.flags, kDefaultSelectorAssignmentsToLatchDisable, ParseSwitch(value)); break;
    // The three selector keys arrive here, and the key's text goes along because it decides the
    // mode of the entry.
    default: AddSelector(section, keyText, values, count); break;
  }
}

// Adds one line to the list being built in the block. The first value says what the entry shows,
// the others are options; the key gives the mode.
void CLabelSectionReader::AddSelector(Section& section, std::u16string_view key, const std::u16string_view* values,
                                      int count) {
  if (count == 0) return;
  int index = 0;
  section.RecordIndex(index);
  tagSelectorAssignments& block = *m_config.SelectorAssignments().Get(index);
  section.ownSelectorList = true;
  // The split screen mark takes no entry: after three selectors it stores position 3. It is
  // handled before the limit test, so it still counts when the list is full.
  if (EqualsAscii(values[0], kSplitScreenReference)) {
    block.splitScreenPosition = static_cast<std::uint16_t>(section.selectorCount);
    return;
  }
  // Keeps the slot used below inside the entries array.
  if (section.selectorCount >= kMaxSelectors) {
    TracePrint("***WARNING*** Configuration file line %d: more than %d selectors; the line is skipped", section.Line(),
               kMaxSelectors);
    return;
  }
  tagSelectorAssignment entry{};
  int layout = 0;
  int mode = kSelectorTalkListen;
  FindWord(kSelectorKeyWords, key, mode);
  // A layout word makes an entry without a label whose type is the layout, and the mode found from
  // the key is then not used.
  if (FindWord(kLayoutReferenceWords, values[0], layout)) {
    entry.labelId = kNoLabel;
    entry.type = static_cast<std::uint8_t>(layout);
  } else {
    // A selector on a label the file does not have would look like a layout
    // entry (label -1); it is dropped instead.
    entry.labelId = Resolve(section, values[0]);
    if (entry.labelId == kNoLabel) return;
    entry.type = static_cast<std::uint8_t>(mode);
  }
  for (int i = 1; i < count; ++i) {
    const SelectorOption option = ParseSelectorOption(values[i]);
    switch (option.kind) {
      // Flags add up over the options of the line, while for a hot key or a gain step the last one
      // given stands.
      case SelectorOption::Kind::Flag: entry.flags |= option.flag; break;
      case SelectorOption::Kind::HotKey: entry.hotkey = option.hotkey; break;
      case SelectorOption::Kind::ReceiveGain:
        // The receive gain is kept per client and label, not in the entry, so neither the defaults
        // nor a layout entry can carry one.
        if (!section.isDefaults && entry.labelId != kNoLabel) {
          m_config.SetSelectorVolumeGain(section.client, entry.labelId, static_cast<std::int16_t>(option.receiveGain));
        }
        break;
      case SelectorOption::Kind::RxGainStep: entry.SetRxGainStep(option.rxGainStep); break;
      case SelectorOption::Kind::Unknown: break;
    }
  }
  std::memcpy(static_cast<void*>(&block.entries[section.selectorCount]), &entry, sizeof entry);
  // Counted only once the entry is complete, so a line dropped above leaves no gap.
  ++section.selectorCount;
}

// A client that is no panel has its own list even without lines: nothing is taken from the default
// for it, and its list is then empty.
bool CLabelSectionReader::HasOwnSelectorList(const Section& section) const {
  return section.ownSelectorList || !IsPanelType(m_config.ClientTypeOf(section.client));
}

bool CLabelSectionReader::IsInSelectorList(const Section& section, std::int16_t labelId) const {
  // Before the section has a list of its own, a panel keeps the default list.
  const bool own = HasOwnSelectorList(section);
  const tagSelectorAssignments& block =
      own ? *m_config.SelectorAssignments().Get(section.client) : m_config.SelectorAssignments().Default();
  // For the section's own list the running count is used, because the count in the block is not
  // set until the section ends.
  const int count = own ? section.selectorCount : SelectorCountOf(block);
  for (int i = 0; i < count; ++i) {
    tagSelectorAssignment entry;
    std::memcpy(&entry, static_cast<const void*>(&block.entries[i]), sizeof entry);
    if (entry.labelId == labelId) return true;
  }
  return false;
}

void CLabelSectionReader::DropGainsOutsideList(const Section& section) {
  // A gain line read before the section's own list was checked against the
  // default list: keep only gains of labels the final list holds, so the
  // order of the lines does not decide what survives a save.
  tagSelectorVolumeGains* gains = m_config.GetSelectorVolumeGainsRecord(section.client);
  if (gains == nullptr) return;
  // The stored count is signed, so it is brought between 0 and the size of the array before it
  // limits the loop.
  const int count = gains->count < 0 ? 0 : gains->count > kMaxSelectorVolumeGains ? kMaxSelectorVolumeGains : gains->count;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    tagSelectorVolumeGain gain;
    std::memcpy(&gain, static_cast<const void*>(&gains->entries[i]), sizeof gain);
    if (!IsInSelectorList(section, gain.labelId)) continue;
    // Closes the gaps in place; kept never passes i, so no unread entry is overwritten. Example:
    // of gains for labels 12, 15 and 20, with 15 not in the list, 20 moves to slot 1 and the count
    // becomes 2.
    std::memcpy(static_cast<void*>(&gains->entries[kept++]), &gain, sizeof gain);
  }
  gains->count = static_cast<std::int16_t>(kept);
}

void CLabelSectionReader::ApplyListenKey(Section& section, LabelKey key, const std::u16string_view* values,
                                         int count) {
  if (section.isDefaults || count == 0) return;
  switch (key) {
    case LabelKey::Gain: {
      if (!IsClientIndex(section.client) || section.gainLines >= kMaxSelectorVolumeGains) break;
      const std::int16_t labelId = Resolve(section, values[0]);
      // The list is searched as far as it has been read, so in a section with its own list a gain
      // line has to follow the selector it belongs to.
      if (labelId == kNoLabel || !IsInSelectorList(section, labelId)) break;
      ++section.gainLines;
      // A missing gain reads as 0, and one beyond 16 bits takes the nearest limit: 40000 becomes
      // 32767.
      const std::int64_t gain = count > 1 ? ParseNumber(values[1]) : 0;
      m_config.SetSelectorVolumeGain(section.client, labelId,
                                     static_cast<std::int16_t>(gain < -32768 ? -32768 : gain > 32767 ? 32767 : gain));
      break;
    }
    case LabelKey::ForcedListen:
    case LabelKey::BlockedListen:
    case LabelKey::NearbyListen: {
      const ListenSet which = key == LabelKey::ForcedListen    ? ListenSet::Forced
                              : key == LabelKey::BlockedListen ? ListenSet::Blocked
                                                               : ListenSet::Nearby;
      const int member = ResolveClient(section, values[0]);
      CBitSet* set = m_config.Memberships().Listen(which, section.client);
      // The sets hold client indexes, not label ids, which is why the name goes through
      // ResolveClient.
      if (set && member >= 0) set->SetBit(static_cast<std::uint16_t>(member));
      break;
    }
    case LabelKey::Member: {
      const tagLabelInfo* group = m_config.GetLabelRecord(section.labelId);
      const int member = ResolveClient(section, values[0]);
      // Checked on the stored record: a member line under a label of another kind or of another
      // system changes nothing.
      if (!group || group->systemType != kSystemLocal || group->systemIndex != 0 ||
          group->labelCategory != kKindFixedGroup || member < 0) {
        break;
      }
      if (CBitSet* set = m_config.Memberships().FixedGroup(group->labelIndex)) set->SetBit(static_cast<std::uint16_t>(member));
      break;
    }
    default: break;
  }
}

// Only searches and never creates a label, unlike LabelForReference, so the name must have been
// entered before. An unknown name is traced and gives kNoLabel; the caller decides what that
// drops.
std::int16_t CLabelSectionReader::Resolve(const Section& section, std::u16string_view reference) const {
  // A reference holding a comma or a double quote (a login name) is written quoted.
  const std::int16_t id = m_references.Find(PlainOrQuoted(reference));
  if (id == kNoLabel) {
    TracePrint("***WARNING*** Configuration file line %d: \"%s\" names no label of the file; the line is skipped",
               section.Line(), Utf8(reference).c_str());
  }
  return id;
}

// Gives the client's index, not its label id. The result is -1 both for an unknown name and for a
// label that is not a local client, and each case has its own trace message.
int CLabelSectionReader::ResolveClient(const Section& section, std::u16string_view reference) const {
  const std::int16_t id = Resolve(section, reference);
  const tagLabelInfo* record = id == kNoLabel ? nullptr : m_config.GetLabelRecord(id);
  if (!record) return -1;
  if (!IsLocalClientRecord(*record)) {
    TracePrint("***WARNING*** Configuration file line %d: \"%s\" is no client of this system; the line is skipped",
               section.Line(), Utf8(reference).c_str());
    return -1;
  }
  return record->labelIndex;
}

// Replaces a codec and rate that cannot be created together by the pair held before the section's
// first setting, or by the built-in pair if that one fails too. Both values are replaced at once,
// so half of the refused pair never stays, and the other audio settings are kept.
void CLabelSectionReader::KeepCreatableAudio(const Section& section) {
  int index = section.heldIndex;
  // Without a held pair the section's own record is checked; a section that fills no records has
  // nothing to check.
  if (!section.audioHeld && !section.RecordIndex(index)) return;
  tagAudioSettings* audio = m_config.AudioSettings().Get(index);
  if (audio == nullptr) return;
  // Codec and rate are separate lines in any order: judged as a pair once all are read.
  const std::string refusal = AudioRefusal(audio->codec, audio->encodeSampleRateHz);
  if (refusal.empty()) return;
  // A section without audio lines held nothing of its own: a record never
  // given (a label made a client without a type) gets the built-in pair.
  const bool held = section.audioHeld && CanCreateAudioCodec(section.heldCodec, section.heldRate);
  // A whole default record is filled in, but just its codec and rate are used.
  tagAudioSettings kept{};
  SetDefaultAudioSettings(kept);
  if (held) {
    kept.codec = section.heldCodec;
    kept.encodeSampleRateHz = section.heldRate;
  }
  audio->codec = kept.codec;
  audio->encodeSampleRateHz = kept.encodeSampleRateHz;
  const std::string where = section.isDefaults ? std::string(cfgkey::kClientDefaults) : Utf8(section.name);
  const char* outcome = section.isDefaults
                            ? (held ? "the client defaults keep" : "the client defaults take the built-in")
                            : (held ? "the client keeps" : "the client takes the built-in");
  LogActivity("***WARNING*** Configuration file section [%s]: %s; %s %s", where.c_str(), refusal.c_str(), outcome,
              AudioSettingText(kept.codec, kept.encodeSampleRateHz).c_str());
}

void CLabelSectionReader::EndSection(Section& section) {
  // Comes first because for old files the defaults' audio settings are copied to the clients
  // below, and by then the pair must be one that can be created.
  KeepCreatableAudio(section);
  CClientRecordTable<tagSelectorAssignments>& selectors = m_config.SelectorAssignments();
  if (section.isDefaults) {
    selectors.Default().selectorCount = static_cast<std::int16_t>(section.selectorCount);
    // From version 5 on a client takes the defaults within its own section: at its type line, or
    // at the start of ReadLabel when it has none.
    if (section.version > 4) return;
    // Old files: the defaults apply to every client before its own section,
    // the options from the default of the client's own options layout.
    CClientRecordEditor editor(m_config);
    for (int client = 0; client < kMaxClients; ++client) {
      if (m_config.GetLabelId(kSystemLocal, 0, kKindClient, client) == kNoLabel) continue;
      editor.InitSelectorAssignments(client, false);
      m_config.AudioSettings().Copy(client, kDefaultRecord);
      m_config.InitClientOptions(client);
    }
    return;
  }
  if (!IsClientIndex(section.client)) return;
  tagSelectorAssignments& block = *selectors.Get(section.client);
  if (HasOwnSelectorList(section)) {
    // A device, telephone or video client routes only what its lines give.
    block.selectorCount = static_cast<std::int16_t>(section.selectorCount);
    // Runs after the last line, when the list is final, so a gain accepted against the default
    // list is judged again.
    DropGainsOutsideList(section);
    return;
  }
  // A panel without a list of its own: the writer left out a list equal to the default.
  const std::uint8_t event = block.activationEvent;
  const std::int16_t activationLabel = block.activationLabel;
  // Copy replaces the whole block, so the event and label had to be read out before it. The
  // reference block names the same record and shows the default's values afterwards.
  selectors.Copy(section.client, kDefaultRecord);
  // Without an activation line of its own the panel keeps the activation of the default block.
  if (section.activationRead) {
    block.activationEvent = event;
    block.activationLabel = activationLabel;
  }
}

}  // namespace orun
