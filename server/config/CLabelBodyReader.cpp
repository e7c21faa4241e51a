#include "server/config/CLabelBodyReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/base/DataFile.h"
#include "common/base/StringHelpers.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "common/records/SelectorBlock.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CListenSetEditor.h"
#include "server/config/CPartyLineEditor.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"
#include "server/config/LabelBodyForms.h"

namespace orun {
namespace {

using web::json::value;
namespace k = cfgkey;

constexpr char kSelectors[] = "SELECTORS";
constexpr char kMembers[] = "MEMBERS";
constexpr char kId[] = "ID";
constexpr char kAlias[] = "ALIAS";
// A member list names each client at most once: longer lists repeat.
constexpr std::size_t kMaxListElements = kMaxClients;
// The login name in "ON_OTHER_CLIENT_DISCONNECT, name" is read up to this length.
constexpr std::size_t kActivationNameChars = 49;
constexpr std::uint16_t kHotKeyBits = 0x07FF;  // key code 0..7, modifiers 8..10
constexpr std::uint8_t kGainStepBits = 0x0F;

// How a key's JSON value must look (see LabelBodyForms.h).
enum class Form : std::uint8_t {
  Text,          // a string, cut to the field's length
  Number,        // an integer
  Fraction,      // a number with a fraction or an exponent
  Flag,          // a string: "ON", "YES", "1" true, anything else false
  Word,          // a string; the setter looks the word up
  LoginName,     // a string naming a local client by its login name
  Quoted,        // a string, unquoted when it begins with '"', cut to the field's length
  Dotted,        // a string holding an IPv4 address
  StringNumber,  // a string holding a decimal number
  Array,         // an array, read by the setter
  Any,           // read by the setter
};

// What a key changes.
enum class Target : std::uint8_t {
  Label,        // the label the body belongs to
  ClientLabel,  // the label, when it is a local client's
  Client,       // the local client's records
  Members,      // the member list the resource selects
};

struct BodyValue {
  const value* json = nullptr;
  std::int64_t number = 0;
  double fraction = 0.0;
  std::string text;
  bool on = false;
  int labelId = kNoLabel;
};

struct BodyContext {
  CConfigurationData& config;
  CLabelBodyReader& reader;
  const std::string& soundFolder;
  const value& body;
  int labelId;
  int client;  // -1 unless the label is a local client's
  LabelBodyMembers members;
  LabelBodyResult result;
};

using Setter = void (*)(BodyContext&, const BodyValue&);

struct KeyRule {
  const char* name;
  Form form;
  Target target;
  Setter set;             // nullptr: the client-settings reader takes the value in the file's spelling
  std::uint8_t maxUnits;  // Text and Quoted: the field's length in UTF-16 units (0: not cut here)
};

// --- value forms ---

bool ReadForm(const KeyRule& rule, const value& json, const CConfigurationData& config, BodyValue& out) {
  out.json = &json;
  switch (rule.form) {
    case Form::Number:
      return BodyNumber(json, out.number);
    case Form::Fraction:
      return BodyFraction(json, out.fraction);
    case Form::StringNumber:
      return BodyStringNumber(json, out.number);
    case Form::Array:
      return json.is_array();
    case Form::Any:
      return true;
    default:
      break;
  }
  if (!BodyText(json, out.text)) return false;
  switch (rule.form) {
    case Form::Text:
      if (rule.maxUnits != 0) out.text = std::string(CutToUnits(out.text, rule.maxUnits));
      return true;
    case Form::Quoted:
      out.text = std::string(CutToUnits(UnquoteBodyText(out.text), rule.maxUnits));
      return true;
    case Form::Flag:
      out.on = ParseBooleanText(out.text);
      return true;
    case Form::LoginName:
      return FindClientByLoginName(config, out.text, out.labelId);
    case Form::Dotted: {
      std::uint32_t address = 0;
      return ParseDottedAddress(out.text, address);
    }
    default:
      return true;
  }
}

// The value as the configuration file spells it, for the client-settings reader.
std::u16string FileSpelling(const KeyRule& rule, const BodyValue& v) {
  switch (rule.form) {
    case Form::Number:
    case Form::StringNumber:
      return Utf8ToUtf16(std::to_string(v.number));
    case Form::Fraction: {
      char text[kFractionTextChars];
      std::snprintf(text, sizeof text, "%.17g", v.fraction);
      return Utf8ToUtf16(text);
    }
    default:
      return Utf8ToUtf16(v.text);
  }
}

OptionsLayout LayoutOf(const BodyContext& c) { return LayoutOfClientType(c.config.ClientTypeOf(c.client)); }

// --- label keys ---

template <int Mask>
void SetSelectorName(BodyContext& c, const BodyValue& v) {
  c.config.SetSelectorNames(c.labelId, Mask, v.text);
}
void SetExternalNameLong(BodyContext& c, const BodyValue& v) { c.config.SetExternalNameLong(c.labelId, v.text); }
void SetExternalNameShort(BodyContext& c, const BodyValue& v) { c.config.SetExternalNameShort(c.labelId, v.text); }
void SetDescription(BodyContext& c, const BodyValue& v) { c.config.SetDescription(c.labelId, v.text); }

void SetRestriction(BodyContext& c, const BodyValue& v) {
  int bit = 0;
  if (FindWord(kSelectorRestrictionWords, v.text, bit)) c.config.SetSelectorAssignmentRestriction(c.labelId, bit, true);
}

template <LabelFlagsB Flag>
void SetFlagB(BodyContext& c, const BodyValue& v) {
  c.config.SetLabelFlagB(c.labelId, Flag, v.on);
}
void SetLatchDisable(BodyContext& c, const BodyValue& v) { c.config.SetLatchDisable(c.labelId, v.on); }
void SetLabelDisabled(BodyContext& c, const BodyValue& v) { c.config.SetLabelDisabled(c.labelId, v.on); }

template <LabelLink Link>
void SetLink(BodyContext& c, const BodyValue& v) {
  c.config.SetLabelLink(c.labelId, Link, static_cast<std::int16_t>(v.labelId));
}

void SetPrivileges(BodyContext& c, const BodyValue& v) {
  int privileges = 0;
  if (FindWord(kOverseerPrivilegeWords, v.text, privileges)) {
    c.config.SetOverseerPrivileges(c.labelId, static_cast<std::uint8_t>(privileges));
  }
}

template <bool Foreground>
void SetTextColour(BodyContext& c, const BodyValue& v) {
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  if (!c.config.GetSelectorTextColors(c.labelId, foreground, background)) return;
  (Foreground ? foreground : background) = static_cast<std::uint32_t>(v.number);
  c.config.SetSelectorTextColors(c.labelId, foreground, background);
}

// --- client keys ---

void SetLastConnect(BodyContext& c, const BodyValue& v) {
  LocalTime when;
  if (ParseLocalTimeStamp(Utf8ToUtf16(v.text), when))
    c.config.SetLastConnectTime(c.client, CalendarTimeFromLocal(when));
}

void SetSelectorsPerRow(BodyContext& c, const BodyValue& v) {
  c.config.SelectorAssignments().Get(c.client)->selectorsPerRow = static_cast<std::int16_t>(v.number);
}

void ApplySelectorList(CConfigurationData& config, int client, const value& list);

void SetSelectors(BodyContext& c, const BodyValue& v) {
  ApplySelectorList(c.config, c.client, *v.json);
  c.result = LabelBodyResult::Done;
}

void SetMembers(BodyContext& c, const BodyValue&) {
  if (c.members == LabelBodyMembers::PartyLine) c.result = c.reader.ReadPartyLineMembers(c.labelId, c.body);
  if (c.members == LabelBodyMembers::FixedGroup) c.result = c.reader.ReadFixedGroupMembers(c.labelId, c.body, false);
}

bool IsSelectorOf(const CConfigurationData& config, int client, int labelId) {
  const tagSelectorAssignments* block = config.SelectorAssignments().Get(client);
  const int count = block ? SelectorCountOf(*block) : 0;
  for (int i = 0; i < count; ++i) {
    if (GetSelectorLabelId(*block, i) == labelId) return true;
  }
  return false;
}

// The "ALIAS" of a list element as a client's label; false when the element
// has none (the list ends there).
bool ElementAlias(const value& element, const CConfigurationData& config, bool& hasAlias, int& labelId) {
  hasAlias = element.is_object() && element.has_field(kAlias);
  labelId = kNoLabel;
  if (!hasAlias) return false;
  const value& alias = element.at(kAlias);
  return alias.is_string() && FindClientByLoginName(config, alias.as_string(), labelId);
}

void SetGains(BodyContext& c, const BodyValue& v) {
  const value& list = *v.json;
  const std::size_t count = std::min<std::size_t>(list.size(), kMaxSelectors);
  for (std::size_t i = 0; i < count; ++i) {
    const value& element = list.at(i);
    if (!element.is_object() || !element.has_field(kAlias) || !element.has_field("VOLUME_GAIN")) return;
    const value& gain = element.at("VOLUME_GAIN");
    bool hasAlias = false;
    int labelId = kNoLabel;
    if (!gain.is_integer() || !ElementAlias(element, c.config, hasAlias, labelId)) continue;
    if (!IsSelectorOf(c.config, c.client, labelId)) continue;
    const std::int64_t step = gain.as_number().to_int64();
    c.config.SetSelectorVolumeGain(c.client, labelId,
                                   static_cast<std::int16_t>(step < -32768  ? -32768
                                                             : step > 32767 ? 32767
                                                                            : step));
  }
}

template <ListenSet Which>
void AddListens(BodyContext& c, const BodyValue& v) {
  const value& list = *v.json;
  CListenSetEditor editor(c.config);
  const std::size_t count = std::min(list.size(), kMaxListElements);
  for (std::size_t i = 0; i < count; ++i) {
    bool hasAlias = false;
    int labelId = kNoLabel;
    const bool found = ElementAlias(list.at(i), c.config, hasAlias, labelId);
    if (!hasAlias) return;
    const int member = found ? LocalClientNumberOf(c.config, labelId) : -1;
    if (member < 0) continue;
    switch (Which) {
      case ListenSet::Forced:
        editor.SetForcedListen(c.client, member, true);
        break;
      case ListenSet::Blocked:
        editor.SetBlockedListen(c.client, member, true);
        break;
      case ListenSet::Nearby:
        editor.SetNearbyListen(c.client, member, true);
        break;
    }
  }
}

void SetActivationBlock(BodyContext& c, int event, int labelId) {
  tagSelectorAssignments& block = *c.config.SelectorAssignments().Get(c.client);
  block.activationEvent = static_cast<std::uint8_t>(event);
  block.activationLabel = static_cast<std::int16_t>(labelId);
}

void SetActivationOnDisconnect(BodyContext& c, const BodyValue& v) {
  SetActivationBlock(c, kOnOtherClientDisconnect, v.labelId);
}

// "ON_OTHER_CLIENT_DISCONNECT, name": the name after the first comma, past
// further commas and blanks, up to the next comma.
std::string_view ActivationName(std::string_view text) {
  std::size_t at = text.find(',');
  if (at == std::string_view::npos) return {};
  while (at < text.size() && (text[at] == ',' || text[at] == ' ' || text[at] == '\t')) ++at;
  const std::string_view rest = text.substr(at);
  return CutToUnits(rest.substr(0, rest.find(',')), kActivationNameChars);
}

void SetActivation(BodyContext& c, const BodyValue& v) {
  int event = kOnThisClientConnect;
  int labelId = kNoLabel;
  if (v.text.find("ON_OTHER_CLIENT_DISCONNECT") != std::string::npos && v.text != "ON_THIS_CLIENT_CONNECT") {
    event = kOnOtherClientDisconnect;
    FindClientByLoginName(c.config, ActivationName(v.text), labelId);
  } else if (int word = 0; FindWord(kSelectorActivationWords, v.text, word) && word != kOnOtherClientDisconnect) {
    event = word;
  }
  SetActivationBlock(c, event, labelId);
}

// Texts that go into SIP and RTSP messages; one with a control character is skipped.
template <auto Field>
void SetSipText(BodyContext& c, const BodyValue& v) {
  if (LayoutOf(c) != OptionsLayout::Sip || HasControlCharacter(v.text)) return;
  auto& field = c.config.ClientOptions().Sip(c.client)->*Field;
  SetNarrowField(field, CutToBytes(v.text, sizeof field - 1));
}

void SetRtspUri(BodyContext& c, const BodyValue& v) {
  if (LayoutOf(c) != OptionsLayout::Rtsp || HasControlCharacter(v.text)) return;
  c.config.ClientOptions().SetRtspUri(c.client, CutToBytes(v.text, sizeof(tagRtspClientOptions::rtspUri) - 1));
}

// A sound name is kept only when it names a file the server can read whole
// in its sound folder (a name that is not one plain component is refused).
template <bool RingTone>
void SetSoundName(BodyContext& c, const BodyValue& v) {
  std::uint16_t checksum = 0;
  if (LayoutOf(c) != OptionsLayout::Sip || v.text.empty() || !ComputeFileChecksum(v.text, c.soundFolder, checksum)) {
    return;
  }
  tagSipClientOptions& sip = *c.config.ClientOptions().Sip(c.client);
  SetWideField(RingTone ? sip.ringToneFileName : sip.answerSoundFileName, v.text);
}

// The keys in the order they are applied.
constexpr KeyRule kRules[] = {
    {k::kLastConnectTime, Form::Text, Target::Client, SetLastConnect, 0},
    {k::kSelectorName, Form::Text, Target::Label, SetSelectorName<kSelectorNameMain>, 20},
    {k::kSelectorNameListenOnly, Form::Text, Target::Label, SetSelectorName<kSelectorNameListenOnly>, 20},
    {k::kExternalNameLong, Form::Text, Target::Label, SetExternalNameLong, 20},
    {k::kExternalNameShort, Form::Text, Target::Label, SetExternalNameShort, 8},
    {k::kSelectorAssignmentRestriction, Form::Word, Target::Label, SetRestriction, 0},
    {k::kDescription, Form::Text, Target::Label, SetDescription, 50},
    {k::kAudioCodec, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioEncodeSampleRate, Form::Number, Target::Client, nullptr, 0},
    {k::kHideDisabledSelectors, Form::Flag, Target::Client, nullptr, 0},
    {k::kHideSelectorLegends, Form::Flag, Target::Client, nullptr, 0},
    {k::kPartyLineOperation, Form::Flag, Target::Label, SetFlagB<kAppendDescriptionToMemberSelectorName>, 0},
    {k::kLatchDisable, Form::Flag, Target::Label, SetLatchDisable, 0},
    {k::kIfbDestination, Form::Flag, Target::Label, SetFlagB<kIfbDestination>, 0},
    {k::kIsoDestination, Form::Flag, Target::Label, SetFlagB<kIsoDestination>, 0},
    {k::kAllowAnonymousLogin, Form::Flag, Target::Label, SetFlagB<kAllowAnonymousLogin>, 0},
    {k::kUseDomainAuthentication, Form::Flag, Target::Label, SetFlagB<kUseDomainAuthentication>, 0},
    {k::kShowSelectorWhenOffline, Form::Flag, Target::ClientLabel, SetFlagB<kShowSelectorWhenOffline>, 0},
    {k::kAudioAgcEnable, Form::Flag, Target::Client, nullptr, 0},
    {k::kAudioEchoCancellation, Form::Flag, Target::Client, nullptr, 0},
    {k::kAudioEchoCancellationTailLength, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioAgcThreshold, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioInputLevelGainStep, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioOutputLevelGainStep, Form::StringNumber, Target::Client, nullptr, 0},
    {k::kSilenceSuppressionTime, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioVariableBitRate, Form::Flag, Target::Client, nullptr, 0},
    {k::kAudioJitterBufferSize, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioJitterBufferSizeAutomatic, Form::Flag, Target::Client, nullptr, 0},
    {k::kAudioCaptureBufferSize, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioPacketResequencerDepth, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioFramesPerPacket, Form::Number, Target::Client, nullptr, 0},
    {k::kVoiceActivityDetectionTime, Form::Number, Target::Client, nullptr, 0},
    {k::kVoiceActivityDetectionOffDelay, Form::Number, Target::Client, nullptr, 0},
    {k::kAutoAnswerDelayTime, Form::Number, Target::Client, nullptr, 0},
    {k::kConnectionTimeout, Form::Number, Target::Client, nullptr, 0},
    {k::kShowVoiceActivityIndication, Form::Flag, Target::Client, nullptr, 0},
    {k::kShowVoiceActivityOnListensOnly, Form::Flag, Target::Client, nullptr, 0},
    {k::kSplitSelectorCenterZone, Form::Flag, Target::Client, nullptr, 0},
    {k::kRingToneDisable, Form::Flag, Target::Client, nullptr, 0},
    {k::kGeoMappingDisable, Form::Flag, Target::Client, nullptr, 0},
    {k::kGeoMappingLatitude, Form::Fraction, Target::Client, nullptr, 0},
    {k::kGeoMappingLongitude, Form::Fraction, Target::Client, nullptr, 0},
    {k::kAutomaticPageSwitchOnCallNotification, Form::Flag, Target::Client, nullptr, 0},
    {k::kAudioEncryptionMethod, Form::Word, Target::Client, nullptr, 0},
    {k::kRestartInBackground, Form::Flag, Target::Client, nullptr, 0},
    {k::kAdministratorPrivileges, Form::Flag, Target::Client, nullptr, 0},
    {k::kAutoAnswerRingCount, Form::Number, Target::Client, nullptr, 0},
    {k::kAlwaysRestoreTalksOnReconnect, Form::Flag, Target::Client, nullptr, 0},
    {k::kAlwaysRestoreListensOnReconnect, Form::Flag, Target::Client, nullptr, 0},
    {k::kRestoreTalkTimeAfterDisconnect, Form::Number, Target::Client, nullptr, 0},
    {k::kRestoreListenTimeAfterDisconnect, Form::Number, Target::Client, nullptr, 0},
    {k::kActivateTalkSelectorOnCallNotification, Form::Flag, Target::Client, nullptr, 0},
    {k::kAssignTalkSelectorOnCallNotification, Form::Flag, Target::Client, nullptr, 0},
    {k::kSelectorsPerRow, Form::Number, Target::Client, SetSelectorsPerRow, 0},
    {kSelectors, Form::Array, Target::Client, SetSelectors, 0},
    {kMembers, Form::Any, Target::Members, SetMembers, 0},
    {k::kSelectorVolumeGain, Form::Array, Target::Client, SetGains, 0},
    {k::kSelectorActivationOnClientDisconnectOld, Form::LoginName, Target::Client, SetActivationOnDisconnect, 0},
    {k::kSelectorActivation, Form::Text, Target::Client, SetActivation, 0},
    {k::kAudioEncodingComplexity, Form::Number, Target::Client, nullptr, 0},
    {k::kAudioEncodingQuality, Form::Number, Target::Client, nullptr, 0},
    {k::kSpeakerDimReductionStep, Form::Number, Target::Client, nullptr, 0},
    {k::kOperateAsBeltpack, Form::Flag, Target::Client, nullptr, 0},
    {k::kDisableIntegratedMicrophoneAndSpeaker, Form::Flag, Target::Client, nullptr, 0},
    {k::kSipInboundSessionActivation, Form::Word, Target::Client, nullptr, 0},
    {k::kSipInboundSessionDeactivation, Form::Word, Target::Client, nullptr, 0},
    {k::kSipOutboundSessionActivation, Form::Word, Target::Client, nullptr, 0},
    {k::kSipOutboundSessionDeactivation, Form::Word, Target::Client, nullptr, 0},
    {k::kSipAutomaticDialSequence, Form::Quoted, Target::Client, SetSipText<&tagSipClientOptions::autoDialSequence>,
     25},
    {k::kSipSendSdpWithInviteRequest, Form::Flag, Target::Client, nullptr, 0},
    {k::kSipUseSdpForRtpDestination, Form::Flag, Target::Client, nullptr, 0},
    {k::kSipUsePhoneNumberAsCallerId, Form::Flag, Target::Client, nullptr, 0},
    {k::kSipUseRtpPacketsForVoiceActivity, Form::Flag, Target::Client, nullptr, 0},
    {k::kSipTargetUserName, Form::Quoted, Target::Client, SetSipText<&tagSipClientOptions::targetUserName>, 40},
    {k::kSipTargetPrimaryHost, Form::Quoted, Target::Client, SetSipText<&tagSipClientOptions::targetPrimaryHost>, 40},
    {k::kSipTargetSecondaryHost, Form::Quoted, Target::Client, SetSipText<&tagSipClientOptions::targetSecondaryHost>,
     40},
    {k::kSipServerAddress, Form::Dotted, Target::Client, nullptr, 0},
    {k::kSipServerPort, Form::Number, Target::Client, nullptr, 0},
    {k::kAssociatedFourwire, Form::LoginName, Target::ClientLabel, SetLink<LabelLink::AssociatedFourwire>, 0},
    {k::kStunServerAddress, Form::Dotted, Target::Client, nullptr, 0},
    {k::kStunServerPort, Form::Number, Target::Client, nullptr, 0},
    {k::kRtspStreamingMethod, Form::Word, Target::Client, nullptr, 0},
    {k::kRtspOverHttpPort, Form::Number, Target::Client, nullptr, 0},
    {k::kRtspUri, Form::Quoted, Target::Client, SetRtspUri, 60},
    {k::kRingToneFileName, Form::Quoted, Target::Client, SetSoundName<true>, 20},
    {k::kAnswerSoundFileName, Form::Quoted, Target::Client, SetSoundName<false>, 20},
    {k::kUse16KhzForG722Timestamp, Form::Flag, Target::Client, nullptr, 0},
    {k::kInternalSipClientUserNamePrefix, Form::Text, Target::Client, nullptr, 0},
    {k::kSipRegistrationExpirationTime, Form::Number, Target::Client, nullptr, 0},
    {k::kSipSessionExpirationTime, Form::Number, Target::Client, nullptr, 0},
    {k::kRtpTimeout, Form::Number, Target::Client, nullptr, 0},
    {k::kRtpKeepAliveMethod, Form::Word, Target::Client, nullptr, 0},
    {k::kRtpKeepAlivePayloadType, Form::Number, Target::Client, nullptr, 0},
    {k::kForcedListen, Form::Array, Target::Client, AddListens<ListenSet::Forced>, 0},
    {k::kBlockedListen, Form::Array, Target::Client, AddListens<ListenSet::Blocked>, 0},
    {k::kNearbyListen, Form::Array, Target::Client, AddListens<ListenSet::Nearby>, 0},
    {k::kRtpAudioPort, Form::Number, Target::Client, nullptr, 0},
    {k::kSelectorAssignmentsTemplate, Form::LoginName, Target::Label, SetLink<LabelLink::SelectorAssignmentsTemplate>,
     0},
    {k::kAudioSettingsTemplate, Form::LoginName, Target::Label, SetLink<LabelLink::AudioSettingsTemplate>, 0},
    {k::kClientOptionsTemplate, Form::LoginName, Target::Label, SetLink<LabelLink::ClientOptionsTemplate>, 0},
    {k::kLabelDisabled, Form::Flag, Target::Label, SetLabelDisabled, 0},
    {k::kAppendDescriptionToMemberSelectorName, Form::Flag, Target::Label,
     SetFlagB<kAppendDescriptionToMemberSelectorName>, 0},
    {k::kAllowMemberAssignmentToMultiplePartyLines, Form::Flag, Target::Label,
     SetFlagB<kAllowMemberAssignmentToMultiplePartyLines>, 0},
    {k::kOverseerPrivileges, Form::Word, Target::ClientLabel, SetPrivileges, 0},
    {k::kSelectorTextForegroundColor, Form::Number, Target::Label, SetTextColour<true>, 0},
    {k::kSelectorTextBackgroundColor, Form::Number, Target::Label, SetTextColour<false>, 0},
    {k::kPanelButtons[0], Form::Flag, Target::Client, nullptr, 0},
    {k::kPanelButtons[1], Form::Flag, Target::Client, nullptr, 0},
    {k::kPanelButtons[2], Form::Flag, Target::Client, nullptr, 0},
    {k::kPanelButtons[3], Form::Flag, Target::Client, nullptr, 0},
    {k::kPanelButtons[4], Form::Flag, Target::Client, nullptr, 0},
    {k::kPanelButtons[5], Form::Flag, Target::Client, nullptr, 0},
    {k::kPanelButtons[6], Form::Flag, Target::Client, nullptr, 0},
};

bool Reaches(const KeyRule& rule, const BodyContext& c) {
  switch (rule.target) {
    case Target::Label:
      return true;
    case Target::ClientLabel:
    case Target::Client:
      return c.client >= 0;
    case Target::Members:
      return c.members != LabelBodyMembers::None;
  }
  return false;
}

// The label and the client's records as they were before a body: what the
// body changed is handed on whole afterwards, so it is marked and saved as
// a record received from a console would be.
class CBodyChanges {
 public:
  CBodyChanges(CConfigurationData& config, int labelId, int client)
      : m_config(config), m_labelId(labelId), m_client(client) {
    if (const tagLabelInfo* label = config.GetLabelRecord(labelId)) m_label = *label;
    if (client < 0) return;
    m_audio = *config.AudioSettings().Get(client);
    m_options = *config.ClientOptions().Get(client);
    m_selectors = std::make_unique<tagSelectorAssignments>(*config.SelectorAssignments().Get(client));
  }

  void Commit() {
    if (const tagLabelInfo* label = m_config.GetLabelRecord(m_labelId);
        label && std::memcmp(label, &m_label, sizeof m_label) != 0) {
      m_config.OnLabelChanged(static_cast<std::int16_t>(m_labelId));
    }
    if (m_client < 0) return;
    CClientRecordEditor editor(m_config);
    if (tagAudioSettings now; TakeChanged(*m_config.AudioSettings().Get(m_client), m_audio, now)) {
      editor.SetAudioSettings(m_client, &now, sizeof now, false);
    }
    if (tagClientOptions now; TakeChanged(*m_config.ClientOptions().Get(m_client), m_options, now)) {
      editor.SetClientOptions(m_client, &now, sizeof now, false);
    }
    tagSelectorAssignments& current = *m_config.SelectorAssignments().Get(m_client);
    if (std::memcmp(&current, m_selectors.get(), sizeof current) != 0) {
      const auto now = std::make_unique<tagSelectorAssignments>(current);
      current = *m_selectors;
      editor.SetSelectorAssignments(m_client, now.get(),
                                    kSelectorHeaderBytes + kSelectorEntryBytes * SelectorCountOf(*now), false);
    }
  }

 private:
  // When the record changed: its new bytes into now, the old ones back in place.
  template <typename Record>
  static bool TakeChanged(Record& current, const Record& before, Record& now) {
    if (std::memcmp(&current, &before, sizeof current) == 0) return false;
    std::memcpy(&now, &current, sizeof now);
    std::memcpy(&current, &before, sizeof current);
    return true;
  }

  CConfigurationData& m_config;
  int m_labelId;
  int m_client;
  tagLabelInfo m_label{};
  tagAudioSettings m_audio{};
  tagClientOptions m_options{};
  std::unique_ptr<tagSelectorAssignments> m_selectors;
};

const value* Member(const value& body, const char* name) {
  if (!body.is_object()) return nullptr;
  const auto& object = body.as_object();
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &it->second;
}

// One selector element as an entry; false when it makes none (skipped).
bool SelectorEntryOf(const CConfigurationData& config, const value& element, tagSelectorAssignment& entry) {
  std::memset(&entry, 0, sizeof entry);
  const value& alias = element.at(kAlias);
  int layout = 0;
  if (alias.is_string() && FindWord(kLayoutReferenceWords, alias.as_string(), layout)) {
    entry.labelId = kNoLabel;
    entry.type = static_cast<std::uint8_t>(layout);
    return true;
  }
  const std::int64_t labelId = element.at(kId).as_number().to_int64();
  if (labelId < kFirstLabelId || labelId > kLastLabelId || !config.GetLabelRecord(static_cast<int>(labelId)))
    return false;
  entry.labelId = static_cast<std::int16_t>(labelId);
  entry.type = kSelectorTalkListen;
  if (const value* type = Member(element, "TYPE"); type && type->is_string()) {
    const std::string& word = type->as_string();
    if (word == k::kSelectorTalk) entry.type = kSelectorTalk;
    if (word == k::kSelectorListen) entry.type = kSelectorListen;
  }
  static constexpr std::pair<const char*, std::uint8_t> kFlags[] = {
      {"LATCH_DISABLE", kEntryLatchDisable},        {"IFB_DESTINATION", kEntryIfbDestination},
      {"ISO_DESTINATION", kEntryIsoDestination},    {"SPEAKER_DIM", kEntryNoSpeakerDim},
      {"ALWAYS_ON_VISIBLE", kEntryAlwaysOnVisible}, {"ALWAYS_ON_INVISIBLE", kEntryAlwaysOnInvisible}};
  for (const auto& [name, bit] : kFlags) {
    if (element.has_field(name)) entry.flags |= bit;
  }
  if (const value* hotkey = Member(element, "HOTKEY"); hotkey && hotkey->is_integer()) {
    entry.hotkey = static_cast<std::uint16_t>(hotkey->as_number().to_int64() & kHotKeyBits);
  }
  if (const value* gain = Member(element, "AUDIO_RX_LEVEL_GAIN_STEP"); gain && gain->is_integer()) {
    entry.rxGainStep = static_cast<std::uint8_t>(gain->as_number().to_int64() & kGainStepBits);
  }
  return true;
}

// The local client an element's "ID" names (label id, or client index
// below 10000); -1 when it names none or is not a number.
int MemberClient(const CConfigurationData& config, const value& element) {
  const value& id = element.at(kId);
  if (!id.is_integer()) return -1;
  const std::int64_t label = id.as_number().to_int64();
  return label < 0 || label > kLastLabelId ? -1 : LocalClientNumberOf(config, static_cast<int>(label));
}

bool IsLocalOfKind(const CConfigurationData& config, int labelId, int kind, int& number) {
  const tagLabelInfo* record = labelId >= kFirstLabelId ? config.GetLabelRecord(labelId) : nullptr;
  if (!record || record->systemType != kSystemLocal || record->systemIndex != 0 || record->labelCategory != kind) {
    return false;
  }
  number = record->labelIndex;
  return true;
}

// Calls visit(client, element) for each element of a member list naming a
// local client, each client once, up to the first element without "ID".
template <typename Visit>
void ForEachMember(const CConfigurationData& config, const value& list, Visit visit) {
  std::vector<bool> seen(kMaxClients, false);
  const std::size_t count = std::min(list.size(), kMaxListElements);
  for (std::size_t i = 0; i < count; ++i) {
    const value& element = list.at(i);
    if (!element.is_object() || !element.has_field(kId)) return;
    const int client = MemberClient(config, element);
    if (client < 0 || seen[client]) continue;
    seen[client] = true;
    visit(client, element);
  }
}

std::uint8_t PartyLineMode(const value& element, std::uint8_t current) {
  const value* type = Member(element, "SELECTOR_TYPE");
  // Without a type an existing member keeps its own; a new one talks and listens.
  if (!type) return current != 0 ? current : static_cast<std::uint8_t>(kSelectorTalkListen);
  if (!type->is_string()) return kSelectorTalkListen;
  const std::string& word = type->as_string();
  return word == "TALK" ? kSelectorTalk : word == "LISTEN" ? kSelectorListen : kSelectorTalkListen;
}

// The elements replace the block's entries from the first; the count
// becomes the number stored. The split position changes only with a
// split-screen marker.
void ApplySelectorList(CConfigurationData& config, int client, const value& list) {
  tagSelectorAssignments* block = config.SelectorAssignments().Get(client);
  if (!block || !IsClientIndex(client)) return;
  int position = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const value& element = list.at(i);
    if (!element.is_object() || !element.has_field(kId) || !element.has_field(kAlias)) break;
    if (!element.at(kId).is_integer()) continue;
    const value& alias = element.at(kAlias);
    if (alias.is_string() && alias.as_string() == kSplitScreenReference) {
      block->splitScreenPosition = static_cast<std::uint16_t>(position);
      continue;
    }
    if (position >= kMaxSelectors) break;  // a block holds no more
    tagSelectorAssignment entry;
    if (!SelectorEntryOf(config, element, entry)) continue;
    std::memcpy(static_cast<void*>(&block->entries[position]), &entry, sizeof entry);
    ++position;
  }
  block->selectorCount = static_cast<std::int16_t>(position);
}

}  // namespace

CLabelBodyReader::CLabelBodyReader(CConfigurationData& config, std::string soundFolder)
    : m_config(config), m_soundFolder(soundFolder), m_settings(config, std::move(soundFolder)) {}

bool CLabelBodyReader::FindClientByLoginName(std::string_view name, int& labelId) const {
  return orun::FindClientByLoginName(m_config, name, labelId);
}

LabelBodyResult CLabelBodyReader::ReadLabelBody(int labelId, int number, const value& body, LabelBodyMembers members) {
  if (!body.is_object()) return LabelBodyResult::JsonError;
  const int client = LocalClientNumberOf(m_config, labelId) == number && labelId >= kFirstLabelId ? number : -1;
  BodyContext context{m_config, *this, m_soundFolder, body, labelId, client, members, LabelBodyResult::Done};
  CBodyChanges changes(m_config, labelId, client);
  const auto& object = body.as_object();
  for (const KeyRule& rule : kRules) {
    const auto it = object.find(rule.name);
    if (it == object.end() || !Reaches(rule, context)) continue;
    try {
      BodyValue v;
      if (!ReadForm(rule, it->second, m_config, v)) continue;
      if (rule.set) {
        rule.set(context, v);
      } else {
        const std::u16string spelt = FileSpelling(rule, v);
        const std::u16string_view values[] = {spelt};
        m_settings.Apply(Utf8ToUtf16(rule.name), values, 1, client);
      }
    } catch (const web::json::json_exception&) {
      context.result = LabelBodyResult::JsonError;
      break;
    }
  }
  changes.Commit();
  return context.result;
}

LabelBodyResult CLabelBodyReader::ReadSelectorAssignments(int client, const value& body) {
  const value* list = Member(body, kSelectors);
  if (!list || !list->is_array() || !IsClientIndex(client)) return LabelBodyResult::Done;
  CBodyChanges changes(m_config, kNoLabel, client);
  ApplySelectorList(m_config, client, *list);
  changes.Commit();
  return LabelBodyResult::Done;
}

LabelBodyResult CLabelBodyReader::ReadPartyLineMembers(int labelId, const value& body) {
  const value* list = Member(body, kMembers);
  int partyLine = 0;
  if (!list || !list->is_array() || !IsLocalOfKind(m_config, labelId, kKindPartyLine, partyLine)) {
    return LabelBodyResult::Done;
  }
  CPartyLineEditor editor(m_config);
  const PartyLineMembers existing = editor.GetPartyLineMembers(labelId);
  std::vector<PartyLineMember> members;
  ForEachMember(m_config, *list, [&](int client, const value& element) {
    std::uint8_t current = 0;
    for (const PartyLineMember& m : existing.members) {
      if (m.client == client) current = m.type;
    }
    members.push_back({static_cast<std::uint16_t>(client), PartyLineMode(element, current)});
  });
  editor.SetPartyLineMembers(labelId, members);
  return LabelBodyResult::Done;
}

LabelBodyResult CLabelBodyReader::ReadFixedGroupMembers(int labelId, const value& body, bool strict) {
  const value* list = Member(body, kMembers);
  if (!list) return strict ? LabelBodyResult::JsonError : LabelBodyResult::Done;
  int group = 0;
  if (!list->is_array() || !IsLocalOfKind(m_config, labelId, kKindFixedGroup, group)) return LabelBodyResult::Done;
  std::uint8_t bits[kMaxClients / 8] = {};
  ForEachMember(m_config, *list, [&](int client, const value&) {
    bits[client / 8] = static_cast<std::uint8_t>(bits[client / 8] | (1u << (client % 8)));
  });
  CSystemRecordEditor(m_config).SetFixedGroupMembers(group, bits, sizeof bits);
  return LabelBodyResult::Done;
}

}  // namespace orun
