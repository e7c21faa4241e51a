#include "server/config/LabelBodyKeys.h"

#include <cstdio>

#include "common/base/DataFile.h"
#include "common/base/StringHelpers.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"
#include "server/config/LabelBodyForms.h"
#include "server/config/LabelBodyLists.h"

namespace orun {
namespace {

using web::json::value;
namespace k = cfgkey;

// The login name in "ON_OTHER_CLIENT_DISCONNECT, name" is read up to this length.
constexpr std::size_t kActivationNameChars = 49;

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

void SetSelectors(BodyContext& c, const BodyValue& v) { ApplySelectorList(c.config, c.client, *v.json); }

void SetMembers(BodyContext& c, const BodyValue& v) {
  if (c.members == LabelBodyMembers::PartyLine) ApplyPartyLineMembers(c.config, c.labelId, *v.json);
  if (c.members == LabelBodyMembers::FixedGroup) ApplyFixedGroupMembers(c.config, c.labelId, *v.json);
}

void SetGains(BodyContext& c, const BodyValue& v) { ApplySelectorVolumeGains(c.config, c.client, *v.json); }

template <ListenSet Which>
void AddListens(BodyContext& c, const BodyValue& v) {
  AddListenMembers(c.config, Which, c.client, *v.json);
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
    {kSelectorsKey, Form::Array, Target::Client, SetSelectors, 0},
    {kMembersKey, Form::Any, Target::Members, SetMembers, 0},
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

}  // namespace

std::span<const KeyRule> LabelBodyKeyRules() { return kRules; }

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

}  // namespace orun
