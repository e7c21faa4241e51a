/*
 * Turns a label record into the keys of one configuration section and hands each key to an
 * IConfigurationSink. The public calls look the label up, write its identity and place, and then
 * branch on its system and category to the keys of a client, a party line or a fixed group. Audio
 * settings, options and selector lists come from two helper writers built on the same
 * configuration. Tables indexed by client number are read only for labels of local system 0,
 * because only there is the label's number an index into them.
 */
#include "server/config/CLabelSectionWriter.h"

#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "server/config/CClientSettingsWriter.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CLabelReferences.h"
#include "server/config/CPartyLineEditor.h"
#include "server/config/CSelectorListWriter.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"
#include "common/records/LabelNames.h"

namespace orun {
namespace {

// A clear flag gives no line at all, so these keys never appear with an explicit off; their
// absence carries that state.
void OnWhenSet(IConfigurationSink& sink, const char* key, bool set) {
  if (set) sink.Key(key, ConfigValue::Switch(true));
}

// The length test and the written text both use the one result of CopyWideField, so they cannot
// disagree if the field is edited in between. An empty text gives no line.
template <std::size_t N>
void QuotedWhenSet(IConfigurationSink& sink, const char* key, const char16_t (&field)[N]) {
  const auto text = CopyWideField(field);
  if (text.length > 0) sink.Key(key, ConfigValue::Quoted(text.View()));
}

// Both tests are needed. A label of local type with system index 2 and number 5 has nothing to do
// with our own client 5, and treating it as ours would write that client's records into the wrong
// section.
bool IsOfLocalSystem(const tagLabelInfo& record) { return record.systemType == kSystemLocal && record.systemIndex == 0; }

}  // namespace

// The lookup comes before BeginSection, so an unknown label leaves no empty section behind.
// WriteLabelKeys then repeats the lookup with the same argument, because it is also called on its
// own.
bool CLabelSectionWriter::WriteLabelSection(IConfigurationSink& sink, int label, bool full) const {
  const tagLabelInfo* record = m_config.GetLabelRecord(label);
  if (!record) return false;
  // The reference is asked for by the record's own id, not by the label argument, which may be a
  // local client index instead of an id.
  const LabelReference reference = m_references.Of(record->labelId);
  sink.BeginSection(reference.View());
  WriteLabelKeys(sink, label, full);
  sink.EndSection();
  return true;
}

bool CLabelSectionWriter::WriteLabelKeys(IConfigurationSink& sink, int label, bool full) const {
  const tagLabelInfo* found = m_config.GetLabelRecord(label);
  if (!found) return false;
  const tagLabelInfo record = *found;  // one consistent copy while other threads may edit
  WriteIdentity(sink, record);
  if (record.systemType != kSystemLocal) {
    // An RTS or Delec label keeps what its edit dialog sets beside the identity.
    OnWhenSet(sink, cfgkey::kLatchDisable, TestFlag(record.flagsA, kLatchDisable));
    OnWhenSet(sink, cfgkey::kShowSelectorWhenOffline, TestFlag(record.flagsB, kShowSelectorWhenOffline));
    // Leaving here means that the switch below sees only labels of local system type. Their system
    // index may still differ from 0, which is why ofLocalSystem is passed on.
    return true;
  }
  const bool ofLocalSystem = IsOfLocalSystem(record);
  switch (record.labelCategory) {
    case kKindClient: {
      WriteClientKeys(sink, record, ofLocalSystem);
      const int client = record.labelIndex;
      // The index test guards the per-client tables that the two writers read by this number. A
      // client that fails one of the three tests keeps the identity and client keys already
      // written and gets nothing more.
      if (!full || !ofLocalSystem || !IsClientIndex(client)) break;
      const CClientSettingsWriter settings(m_config);
      const CSelectorListWriter selectors(m_config, m_references);
      settings.WriteAudioSettings(sink, client);
      settings.WriteClientOptions(sink, client);
      selectors.WriteSelectorList(sink, client);
      selectors.WriteGainsAndListens(sink, client);
      break;
    }
    case kKindPartyLine:
    case kKindFixedGroup: WriteGroupOrPartyLine(sink, record, ofLocalSystem); break;
    default: break;  // routes and relays carry their identity only
  }
  return true;
}

// Uses the same writers as a client's section, with kDefaultRecord in place of the client number.
// There is no label behind it, so no identity, gains or listens are written, and the panel and SIP
// options are both written where a client gets WriteClientOptions.
void CLabelSectionWriter::WriteDefaultsSection(IConfigurationSink& sink) const {
  const CClientSettingsWriter settings(m_config);
  sink.BeginSection(cfgkey::kClientDefaults);
  settings.WriteAudioSettings(sink, kDefaultRecord);
  settings.WritePanelOptions(sink, kDefaultRecord);
  settings.WriteSipOptions(sink, kDefaultRecord);
  CSelectorListWriter(m_config, m_references).WriteSelectorList(sink, kDefaultRecord);
  sink.EndSection();
}

void CLabelSectionWriter::WriteIdentity(IConfigurationSink& sink, const tagLabelInfo& record) const {
  const bool ofLocalSystem = IsOfLocalSystem(record);
  sink.Key(cfgkey::kLabelId, ConfigValue::Number(record.labelId));
  // A label whose section gave it no place (an id alone) is written without
  // one: "SYSTEM_TYPE = INVALID" would read back as the local system.
  if (record.systemType != kNotPlaced) WritePlace(sink, record);
  QuotedWhenSet(sink, cfgkey::kDescription, record.description);
  QuotedWhenSet(sink, cfgkey::kSelectorName, record.selectorName);
  QuotedWhenSet(sink, cfgkey::kSelectorNameListenOnly, record.selectorNameListenOnly);
  QuotedWhenSet(sink, cfgkey::kExternalNameLong, record.externalNameLong);
  QuotedWhenSet(sink, cfgkey::kExternalNameShort, record.externalNameShort);
  // Each set bit gives its own line with the same key, so a reader has to collect repeated lines.
  // A value of 5 (bits 0 and 2) gives two lines for a label of local system 0, but only the line
  // for bit 0 for another system.
  for (int bit = 0; bit < 4; ++bit) {
    if (!(record.selectorAssignmentRestriction & (1u << bit))) continue;
    if (bit >= 2 && !ofLocalSystem) continue;  // remote restrictions mean something only for our own labels
    sink.Key(cfgkey::kSelectorAssignmentRestriction, ConfigValue::Word(WordOf(kSelectorRestrictionWords, bit)));
  }
  // The colours are written as a pair as soon as one of them is set, so a foreground of 0 on a
  // background that is set still appears in the file.
  if (record.selectorTextForegroundColor != 0 || record.selectorTextBackgroundColor != 0) {
    sink.Key(cfgkey::kSelectorTextForegroundColor, ConfigValue::Colour(record.selectorTextForegroundColor));
    sink.Key(cfgkey::kSelectorTextBackgroundColor, ConfigValue::Colour(record.selectorTextBackgroundColor));
  }
}

// The two system lines are left out for local system 0, so a place without them means our own
// system. Category and number are always written here.
void CLabelSectionWriter::WritePlace(IConfigurationSink& sink, const tagLabelInfo& record) const {
  if (!IsOfLocalSystem(record)) {
    sink.Key(cfgkey::kSystemType, ConfigValue::Word(WordOrInvalid(kSystemTypeWords, record.systemType)));
    sink.Key(cfgkey::kSystemIndex, ConfigValue::Number(record.systemIndex));
  }
  const std::string category = LabelCategoryWord(record.systemType, record.labelCategory);
  // The category word depends on the system type too, so the same category number may not be
  // looked up without it. The named string keeps the text alive while the sink is handed a view of
  // it.
  sink.Key(cfgkey::kLabelCategory, ConfigValue::Word(category.empty() ? std::string_view(kInvalidWord) : category));
  sink.Key(cfgkey::kLabelIndex, ConfigValue::Number(record.labelIndex));
  if (record.systemType == kSystemLocal && record.labelCategory == kKindClient) {
    sink.Key(cfgkey::kLabelType, ConfigValue::Word(WordOrInvalid(kClientTypeWords, record.labelType)));
  }
}

// Collects from two sources: the tables kept per client number, used only when hasClientRecords
// holds, and the label record, whose keys are written for every client label of local system type.
void CLabelSectionWriter::WriteClientKeys(IConfigurationSink& sink, const tagLabelInfo& record,
                                          bool ofLocalSystem) const {
  const int client = record.labelIndex;
  const bool hasClientRecords = ofLocalSystem && IsClientIndex(client);
  if (hasClientRecords) {
    // A time of 0 gives no line. The time is written as local time, and the length returned by the
    // formatter, not a terminator, bounds the text.
    if (const std::int64_t seconds = m_config.GetLastConnectTime(client); seconds != 0) {
      char text[kNumberTextChars];
      const std::size_t n = FormatLocalTimeStamp(LocalTimeAt(seconds), text);
      sink.Key(cfgkey::kLastConnectTime, ConfigValue::Time(std::string_view(text, n)));
    }
    if (const tagClientCredentials* credentials = m_config.Credentials().Get(client)) {
      QuotedWhenSet(sink, cfgkey::kLoginName, credentials->loginName);
      QuotedWhenSet(sink, cfgkey::kLoginPassword, credentials->loginPassword);
    }
  }
  // This is the same flagsB bit that WriteGroupOrPartyLine writes under another key for a party
  // line. A change to the meaning of the bit therefore touches both keys.
  OnWhenSet(sink, cfgkey::kPartyLineOperation, TestFlag(record.flagsB, kAppendDescriptionToMemberSelectorName));
  OnWhenSet(sink, cfgkey::kLatchDisable, TestFlag(record.flagsA, kLatchDisable));
  OnWhenSet(sink, cfgkey::kIfbDestination, TestFlag(record.flagsB, kIfbDestination));
  OnWhenSet(sink, cfgkey::kIsoDestination, TestFlag(record.flagsB, kIsoDestination));
  OnWhenSet(sink, cfgkey::kAllowAnonymousLogin, TestFlag(record.flagsB, kAllowAnonymousLogin));
  OnWhenSet(sink, cfgkey::kUseDomainAuthentication, TestFlag(record.flagsB, kUseDomainAuthentication));
  OnWhenSet(sink, cfgkey::kShowSelectorWhenOffline, TestFlag(record.flagsB, kShowSelectorWhenOffline));
  // These fields hold label ids, but the file names labels by reference, so each id goes through
  // the reference table. Links equal to kNoLabel are skipped. A further link field needs only a
  // row here.
  const std::pair<const char*, std::int16_t> links[] = {{cfgkey::kSelectorAssignmentsTemplate, record.selectorAssignmentsTemplate},
                                                        {cfgkey::kAudioSettingsTemplate, record.audioSettingsTemplate},
                                                        {cfgkey::kClientOptionsTemplate, record.clientOptionsTemplate},
                                                        {cfgkey::kAssociatedFourwire, record.associatedFourwire}};
  for (const auto& [key, labelId] : links) {
    if (labelId == kNoLabel) continue;
    const LabelReference reference = m_references.Of(labelId);
    sink.Key(key, ConfigValue::Reference(reference.View()));
  }
  // The function is written whole or not at all: the label must be of a SIP type with an
  // associated fourwire, and both type and index must be set. A half-set pair leaves no trace in
  // the file.
  if (IsSipType(record.labelType) && record.associatedFourwire != kNoLabel &&
      record.rtsAlphaFunctionType != kNoRtsAlphaType && record.rtsAlphaFunctionIndex != kNoRtsAlphaIndex) {
    sink.Key(cfgkey::kRtsAlphaFunctionType, ConfigValue::Word(WordOrInvalid(kRtsAlphaFunctionWords, record.rtsAlphaFunctionType)));
    sink.Key(cfgkey::kRtsAlphaFunctionIndex, ConfigValue::Number(record.rtsAlphaFunctionIndex));
  }
  OnWhenSet(sink, cfgkey::kLabelDisabled, TestFlag(record.flagsA, kLabelDisabled));
  OnWhenSet(sink, cfgkey::kAllowMemberAssignmentToMultiplePartyLines,
            TestFlag(record.flagsB, kAllowMemberAssignmentToMultiplePartyLines));
  // Only the low four bits count, and they are looked up as one number, not bit by bit as the
  // restrictions are. A field of 0x12 writes the word for 2, while 0x30 masks to 0 and writes
  // nothing.
  if (const int privileges = record.overseerPrivileges & 0x0F; privileges != 0) {
    sink.Key(cfgkey::kOverseerPrivileges, ConfigValue::Word(WordOrInvalid(kOverseerPrivilegeWords, privileges)));
  }
}

// The party line branch returns early, so the fixed group lines at the end are reached only by
// groups.
void CLabelSectionWriter::WriteGroupOrPartyLine(IConfigurationSink& sink, const tagLabelInfo& record,
                                                bool ofLocalSystem) const {
  if (record.labelCategory == kKindPartyLine) {
    OnWhenSet(sink, cfgkey::kLatchDisable, TestFlag(record.flagsA, kLatchDisable));
    OnWhenSet(sink, cfgkey::kAppendDescriptionToMemberSelectorName,
              TestFlag(record.flagsB, kAppendDescriptionToMemberSelectorName));
    // The sink is asked first, so the member search is not run for a sink that does not show
    // members.
    if (!ofLocalSystem || !sink.ShowsPartyLineMembers()) return;
    for (const PartyLineMember& member : FindPartyLineMembers(m_config, record.labelId).members) {
      // The search yields local client numbers, while the sink wants a label id and a reference,
      // so the number is turned into the id of that client in system 0 first.
      const std::int16_t labelId = m_config.GetLabelId(kSystemLocal, 0, kKindClient, member.client);
      const LabelReference reference = m_references.Of(labelId);
      sink.PartyLineMember(labelId, reference.View());
    }
    return;
  }
  if (ofLocalSystem) CSelectorListWriter(m_config, m_references).WriteFixedGroupMembers(sink, record.labelIndex);
  OnWhenSet(sink, cfgkey::kLatchDisable, TestFlag(record.flagsA, kLatchDisable));
}

}  // namespace orun
