/*
 * Ties the keys of a label's JSON body to the form their value must have, the kind of record they
 * touch and, for some, a setter that changes the store. RuleReaches tells whether a rule applies
 * to the label at hand, ReadBodyForm checks the JSON value and fills a BodyValue, and a setter
 * takes from it what that form has filled. Setters do not repeat these two checks, so both must
 * have succeeded before one runs. FileSpellingOf serves the client-settings reader instead, which
 * takes values as file text. Rule order decides the outcome when two keys write the same field.
 */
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

// A client's options are laid out according to its type. The setters for SIP and RTSP options
// compare this before they touch a record, because the record of another layout must not be
// written through them.
OptionsLayout LayoutOf(const BodyContext& c) { return LayoutOfClientType(c.config.ClientTypeOf(c.client)); }

// --- label keys ---

template <int Mask>
void SetSelectorName(BodyContext& c, const BodyValue& v) {
  // Mask is fixed by the table row, so one function body serves both the main and the listen-only
  // name. The text has already been cut to 20 units by ReadBodyForm.
  c.config.SetSelectorNames(c.labelId, Mask, v.text);
}
void SetExternalNameLong(BodyContext& c, const BodyValue& v) { c.config.SetExternalNameLong(c.labelId, v.text); }
void SetExternalNameShort(BodyContext& c, const BodyValue& v) { c.config.SetExternalNameShort(c.labelId, v.text); }
void SetDescription(BodyContext& c, const BodyValue& v) { c.config.SetDescription(c.labelId, v.text); }

void SetRestriction(BodyContext& c, const BodyValue& v) {
  int bit = 0;
  // The word gives a bit number, not a mask. The flag passed is always true, so no value of this
  // key asks for a restriction to be lifted, and an unknown word changes nothing.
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
  // The cast loses nothing: labelId comes from FindClientByLoginName, which took it from a 16-bit
  // label. An empty or unknown name already fails the LoginName form, so the link is not
  // overwritten with kNoLabel here.
  c.config.SetLabelLink(c.labelId, Link, static_cast<std::int16_t>(v.labelId));
}

void SetPrivileges(BodyContext& c, const BodyValue& v) {
  int privileges = 0;
  // An unknown word leaves the privileges as they are; the zero above is never stored on its
  // account.
  if (FindWord(kOverseerPrivilegeWords, v.text, privileges)) {
    c.config.SetOverseerPrivileges(c.labelId, static_cast<std::uint8_t>(privileges));
  }
}

template <bool Foreground>
void SetTextColour(BodyContext& c, const BodyValue& v) {
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  // The store takes both colours in one call, so the pair is read first and only one half
  // replaced. With both keys in a body, the background rule runs second and carries the new
  // foreground along. If the colours cannot be read, nothing is written.
  if (!c.config.GetSelectorTextColors(c.labelId, foreground, background)) return;
  (Foreground ? foreground : background) = static_cast<std::uint32_t>(v.number);
  c.config.SetSelectorTextColors(c.labelId, foreground, background);
}

// --- client keys ---

void SetLastConnect(BodyContext& c, const BodyValue& v) {
  LocalTime when;
  // A text that is no time stamp keeps the stored time. The stamp is read as local time and
  // converted to calendar time before it is stored.
  if (ParseLocalTimeStamp(Utf8ToUtf16(v.text), when))
    c.config.SetLastConnectTime(c.client, CalendarTimeFromLocal(when));
}

void SetSelectorsPerRow(BodyContext& c, const BodyValue& v) {
  // Like the other client setters this uses c.client as an index at once, so it may run only after
  // RuleReaches has found a client there.
  c.config.SelectorAssignments().Get(c.client)->selectorsPerRow = static_cast<std::int16_t>(v.number);
}

// The Array form has checked only that the JSON value is an array; its entries are still unchecked
// when the list function gets them.
void SetSelectors(BodyContext& c, const BodyValue& v) { ApplySelectorList(c.config, c.client, *v.json); }

void SetMembers(BodyContext& c, const BodyValue& v) {
  // One key serves two kinds of label, and c.members decides how its value is understood. The form
  // is Any, so even the outer shape of the JSON value is left to the function called.
  if (c.members == LabelBodyMembers::PartyLine) ApplyPartyLineMembers(c.config, c.labelId, *v.json);
  if (c.members == LabelBodyMembers::FixedGroup) ApplyFixedGroupMembers(c.config, c.labelId, *v.json);
}

void SetGains(BodyContext& c, const BodyValue& v) { ApplySelectorVolumeGains(c.config, c.client, *v.json); }

template <ListenSet Which>
void AddListens(BodyContext& c, const BodyValue& v) {
  AddListenMembers(c.config, Which, c.client, *v.json);
}

void SetActivationBlock(BodyContext& c, int event, int labelId) {
  // Event and label are written as a pair, so a change of event also replaces the label of the
  // earlier one. For events that need no other client the caller passes kNoLabel.
  tagSelectorAssignments& block = *c.config.SelectorAssignments().Get(c.client);
  block.activationEvent = static_cast<std::uint8_t>(event);
  block.activationLabel = static_cast<std::int16_t>(labelId);
}

void SetActivationOnDisconnect(BodyContext& c, const BodyValue& v) {
  // This key changes nothing when its client is unknown, since the LoginName form fails first;
  // SetActivation stores the event even then. Its rule stands before that of kSelectorActivation,
  // which therefore decides when a body holds both.
  SetActivationBlock(c, kOnOtherClientDisconnect, v.labelId);
}

// "ON_OTHER_CLIENT_DISCONNECT, name": the name after the first comma, past
// further commas and blanks, up to the next comma.
std::string_view ActivationName(std::string_view text) {
  // For "ON_OTHER_CLIENT_DISCONNECT, Studio 1, x" the comma is at 26, the name starts at 28 and
  // ends before the next comma, giving "Studio 1". Blanks after a name are kept and would spoil
  // the exact match. Without a comma the result is empty, which names no client.
  std::size_t at = text.find(',');
  if (at == std::string_view::npos) return {};
  while (at < text.size() && (text[at] == ',' || text[at] == ' ' || text[at] == '\t')) ++at;
  const std::string_view rest = text.substr(at);
  return CutToUnits(rest.substr(0, rest.find(',')), kActivationNameChars);
}

void SetActivation(BodyContext& c, const BodyValue& v) {
  // Also the fallback: a text that matches no word resets the client to this event instead of
  // leaving the old setting, unlike the keys of form Word that have setters here.
  int event = kOnThisClientConnect;
  int labelId = kNoLabel;
  // The word is searched for inside the text because a client name may follow it, which the exact
  // match of FindWord would not allow.
  if (v.text.find("ON_OTHER_CLIENT_DISCONNECT") != std::string::npos && v.text != "ON_THIS_CLIENT_CONNECT") {
    event = kOnOtherClientDisconnect;
    // The result can be ignored because a failed search sets labelId to kNoLabel; the event is
    // then stored without a client.
    FindClientByLoginName(c.config, ActivationName(v.text), labelId);
  } else if (int word = 0; FindWord(kSelectorActivationWords, v.text, word) && word != kOnOtherClientDisconnect) {
    event = word;
  }
  SetActivationBlock(c, event, labelId);
}

// Texts that go into SIP and RTSP messages; one with a control character is skipped.
template <auto Field>
void SetSipText(BodyContext& c, const BodyValue& v) {
  // Control characters are refused outright rather than removed, so the field keeps its former
  // value.
  if (LayoutOf(c) != OptionsLayout::Sip || HasControlCharacter(v.text)) return;
  // The reference matters: it keeps the array type, so that sizeof below gives the field's
  // capacity. A plain auto would decay to a pointer.
  auto& field = c.config.ClientOptions().Sip(c.client)->*Field;
  // The second cut is needed because the rule limits UTF-16 units while the field holds bytes: 40
  // units of "é" take 80 bytes. One byte is left for the terminator.
  SetNarrowField(field, CutToBytes(v.text, sizeof field - 1));
}

void SetRtspUri(BodyContext& c, const BodyValue& v) {
  if (LayoutOf(c) != OptionsLayout::Rtsp || HasControlCharacter(v.text)) return;
  // The URI goes in through a store method, so no field is at hand here and its capacity is taken
  // from the record type.
  c.config.ClientOptions().SetRtspUri(c.client, CutToBytes(v.text, sizeof(tagRtspClientOptions::rtspUri) - 1));
}

// A sound name is kept only when it names a file the server can read whole
// in its sound folder (a name that is not one plain component is refused).
template <bool RingTone>
void SetSoundName(BodyContext& c, const BodyValue& v) {
  std::uint16_t checksum = 0;
  // The cheap tests come first so that no file is read for a client without SIP options or for an
  // empty name. An empty name is refused, so this key cannot clear a stored one.
  if (LayoutOf(c) != OptionsLayout::Sip || v.text.empty() || !ComputeFileChecksum(v.text, c.soundFolder, checksum)) {
    return;
  }
  tagSipClientOptions& sip = *c.config.ClientOptions().Sip(c.client);
  // The checksum is not stored here; computing it only proved that the file can be read.
  SetWideField(RingTone ? sip.ringToneFileName : sip.answerSoundFileName, v.text);
}

// The keys in the order they are applied.
constexpr BodyKeyRule kRules[] = {
    {k::kLastConnectTime, BodyForm::Text, BodyTarget::Client, SetLastConnect, 0},
    {k::kSelectorName, BodyForm::Text, BodyTarget::Label, SetSelectorName<kSelectorNameMain>, 20},
    {k::kSelectorNameListenOnly, BodyForm::Text, BodyTarget::Label, SetSelectorName<kSelectorNameListenOnly>, 20},
    {k::kExternalNameLong, BodyForm::Text, BodyTarget::Label, SetExternalNameLong, 20},
    {k::kExternalNameShort, BodyForm::Text, BodyTarget::Label, SetExternalNameShort, 8},
    {k::kSelectorAssignmentRestriction, BodyForm::Word, BodyTarget::Label, SetRestriction, 0},
    {k::kDescription, BodyForm::Text, BodyTarget::Label, SetDescription, 50},
    {k::kAudioCodec, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioEncodeSampleRate, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kHideDisabledSelectors, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kHideSelectorLegends, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kPartyLineOperation, BodyForm::Flag, BodyTarget::Label, SetFlagB<kAppendDescriptionToMemberSelectorName>, 0},
    {k::kLatchDisable, BodyForm::Flag, BodyTarget::Label, SetLatchDisable, 0},
    {k::kIfbDestination, BodyForm::Flag, BodyTarget::Label, SetFlagB<kIfbDestination>, 0},
    {k::kIsoDestination, BodyForm::Flag, BodyTarget::Label, SetFlagB<kIsoDestination>, 0},
    {k::kAllowAnonymousLogin, BodyForm::Flag, BodyTarget::Label, SetFlagB<kAllowAnonymousLogin>, 0},
    {k::kUseDomainAuthentication, BodyForm::Flag, BodyTarget::Label, SetFlagB<kUseDomainAuthentication>, 0},
    {k::kShowSelectorWhenOffline, BodyForm::Flag, BodyTarget::ClientLabel, SetFlagB<kShowSelectorWhenOffline>, 0},
    {k::kAudioAgcEnable, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAudioEchoCancellation, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAudioEchoCancellationTailLength, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioAgcThreshold, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioInputLevelGainStep, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioOutputLevelGainStep, BodyForm::StringNumber, BodyTarget::Client, nullptr, 0},
    {k::kSilenceSuppressionTime, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioVariableBitRate, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAudioJitterBufferSize, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioJitterBufferSizeAutomatic, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAudioCaptureBufferSize, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioPacketResequencerDepth, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioFramesPerPacket, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kVoiceActivityDetectionTime, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kVoiceActivityDetectionOffDelay, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAutoAnswerDelayTime, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kConnectionTimeout, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kShowVoiceActivityIndication, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kShowVoiceActivityOnListensOnly, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kSplitSelectorCenterZone, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kRingToneDisable, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kGeoMappingDisable, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kGeoMappingLatitude, BodyForm::Fraction, BodyTarget::Client, nullptr, 0},
    {k::kGeoMappingLongitude, BodyForm::Fraction, BodyTarget::Client, nullptr, 0},
    {k::kAutomaticPageSwitchOnCallNotification, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAudioEncryptionMethod, BodyForm::Word, BodyTarget::Client, nullptr, 0},
    {k::kRestartInBackground, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAdministratorPrivileges, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAutoAnswerRingCount, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAlwaysRestoreTalksOnReconnect, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAlwaysRestoreListensOnReconnect, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kRestoreTalkTimeAfterDisconnect, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kRestoreListenTimeAfterDisconnect, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kActivateTalkSelectorOnCallNotification, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kAssignTalkSelectorOnCallNotification, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kSelectorsPerRow, BodyForm::Number, BodyTarget::Client, SetSelectorsPerRow, 0},
    {kSelectorsKey, BodyForm::Array, BodyTarget::Client, SetSelectors, 0},
    {kMembersKey, BodyForm::Any, BodyTarget::Members, SetMembers, 0},
    {k::kSelectorVolumeGain, BodyForm::Array, BodyTarget::Client, SetGains, 0},
    {k::kSelectorActivationOnClientDisconnectOld, BodyForm::LoginName, BodyTarget::Client, SetActivationOnDisconnect,
     0},
    {k::kSelectorActivation, BodyForm::Text, BodyTarget::Client, SetActivation, 0},
    {k::kAudioEncodingComplexity, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAudioEncodingQuality, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kSpeakerDimReductionStep, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kOperateAsBeltpack, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kDisableIntegratedMicrophoneAndSpeaker, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kSipInboundSessionActivation, BodyForm::Word, BodyTarget::Client, nullptr, 0},
    {k::kSipInboundSessionDeactivation, BodyForm::Word, BodyTarget::Client, nullptr, 0},
    {k::kSipOutboundSessionActivation, BodyForm::Word, BodyTarget::Client, nullptr, 0},
    {k::kSipOutboundSessionDeactivation, BodyForm::Word, BodyTarget::Client, nullptr, 0},
    {k::kSipAutomaticDialSequence, BodyForm::Quoted, BodyTarget::Client,
     SetSipText<&tagSipClientOptions::autoDialSequence>, 25},
    {k::kSipSendSdpWithInviteRequest, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kSipUseSdpForRtpDestination, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kSipUsePhoneNumberAsCallerId, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kSipUseRtpPacketsForVoiceActivity, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kSipTargetUserName, BodyForm::Quoted, BodyTarget::Client, SetSipText<&tagSipClientOptions::targetUserName>, 40},
    {k::kSipTargetPrimaryHost, BodyForm::Quoted, BodyTarget::Client,
     SetSipText<&tagSipClientOptions::targetPrimaryHost>, 40},
    {k::kSipTargetSecondaryHost, BodyForm::Quoted, BodyTarget::Client,
     SetSipText<&tagSipClientOptions::targetSecondaryHost>, 40},
    {k::kSipServerAddress, BodyForm::Dotted, BodyTarget::Client, nullptr, 0},
    {k::kSipServerPort, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kAssociatedFourwire, BodyForm::LoginName, BodyTarget::ClientLabel, SetLink<LabelLink::AssociatedFourwire>, 0},
    {k::kStunServerAddress, BodyForm::Dotted, BodyTarget::Client, nullptr, 0},
    {k::kStunServerPort, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kRtspStreamingMethod, BodyForm::Word, BodyTarget::Client, nullptr, 0},
    {k::kRtspOverHttpPort, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kRtspUri, BodyForm::Quoted, BodyTarget::Client, SetRtspUri, 60},
    {k::kRingToneFileName, BodyForm::Quoted, BodyTarget::Client, SetSoundName<true>, 20},
    {k::kAnswerSoundFileName, BodyForm::Quoted, BodyTarget::Client, SetSoundName<false>, 20},
    {k::kUse16KhzForG722Timestamp, BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kInternalSipClientUserNamePrefix, BodyForm::Text, BodyTarget::Client, nullptr, 0},
    {k::kSipRegistrationExpirationTime, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kSipSessionExpirationTime, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kRtpTimeout, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kRtpKeepAliveMethod, BodyForm::Word, BodyTarget::Client, nullptr, 0},
    {k::kRtpKeepAlivePayloadType, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kForcedListen, BodyForm::Array, BodyTarget::Client, AddListens<ListenSet::Forced>, 0},
    {k::kBlockedListen, BodyForm::Array, BodyTarget::Client, AddListens<ListenSet::Blocked>, 0},
    {k::kNearbyListen, BodyForm::Array, BodyTarget::Client, AddListens<ListenSet::Nearby>, 0},
    {k::kRtpAudioPort, BodyForm::Number, BodyTarget::Client, nullptr, 0},
    {k::kSelectorAssignmentsTemplate, BodyForm::LoginName, BodyTarget::Label,
     SetLink<LabelLink::SelectorAssignmentsTemplate>, 0},
    {k::kAudioSettingsTemplate, BodyForm::LoginName, BodyTarget::Label, SetLink<LabelLink::AudioSettingsTemplate>, 0},
    {k::kClientOptionsTemplate, BodyForm::LoginName, BodyTarget::Label, SetLink<LabelLink::ClientOptionsTemplate>, 0},
    {k::kLabelDisabled, BodyForm::Flag, BodyTarget::Label, SetLabelDisabled, 0},
    {k::kAppendDescriptionToMemberSelectorName, BodyForm::Flag, BodyTarget::Label,
     SetFlagB<kAppendDescriptionToMemberSelectorName>, 0},
    {k::kAllowMemberAssignmentToMultiplePartyLines, BodyForm::Flag, BodyTarget::Label,
     SetFlagB<kAllowMemberAssignmentToMultiplePartyLines>, 0},
    {k::kOverseerPrivileges, BodyForm::Word, BodyTarget::ClientLabel, SetPrivileges, 0},
    {k::kSelectorTextForegroundColor, BodyForm::Number, BodyTarget::Label, SetTextColour<true>, 0},
    {k::kSelectorTextBackgroundColor, BodyForm::Number, BodyTarget::Label, SetTextColour<false>, 0},
    {k::kPanelButtons[0], BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kPanelButtons[1], BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kPanelButtons[2], BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kPanelButtons[3], BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kPanelButtons[4], BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kPanelButtons[5], BodyForm::Flag, BodyTarget::Client, nullptr, 0},
    {k::kPanelButtons[6], BodyForm::Flag, BodyTarget::Client, nullptr, 0},
};

}  // namespace

// The table has static storage, so the span stays valid for the life of the program. Callers must
// keep its order when they apply the rules.
std::span<const BodyKeyRule> LabelBodyKeyRules() { return kRules; }

bool RuleReaches(const BodyKeyRule& rule, const BodyContext& c) {
  switch (rule.target) {
    case BodyTarget::Label:
      return true;
    // Both targets need a client. They differ in what their setters change: ClientLabel setters
    // write to the label through c.labelId, Client setters to records found by c.client.
    case BodyTarget::ClientLabel:
    case BodyTarget::Client:
      return c.client >= 0;
    case BodyTarget::Members:
      return c.members != LabelBodyMembers::None;
  }
  // Reached only with a target that the switch does not name; such a rule applies to nothing.
  return false;
}

bool ReadBodyForm(const BodyKeyRule& rule, const value& json, const CConfigurationData& config, BodyValue& out) {
  // Only the address is kept, so the JSON value must outlive out. It is set before any check, and
  // other members may also be filled when the result is false.
  out.json = &json;
  switch (rule.form) {
    case BodyForm::Number:
      return BodyNumber(json, out.number);
    case BodyForm::Fraction:
      return BodyFraction(json, out.fraction);
    case BodyForm::StringNumber:
      // The value arrives as a string but is kept as a number, so " -3 dB" becomes -3 and is later
      // spelt "-3".
      return BodyStringNumber(json, out.number);
    case BodyForm::Array:
      return json.is_array();
    case BodyForm::Any:
      return true;
    default:
      break;
  }
  // The forms left all need a JSON string. A flag sent as the JSON literal true is therefore
  // refused, while "ON" is read.
  if (!BodyText(json, out.text)) return false;
  switch (rule.form) {
    case BodyForm::Text:
      // A limit of 0 means no limit for this form only.
      if (rule.maxUnits != 0) out.text = std::string(CutToUnits(out.text, rule.maxUnits));
      return true;
    case BodyForm::Quoted:
      // Here a limit of 0 would empty the text, so each Quoted rule must carry one. The new string
      // is built before the assignment because the view points into out.text itself.
      out.text = std::string(CutToUnits(UnquoteBodyText(out.text), rule.maxUnits));
      return true;
    case BodyForm::Flag:
      // Once the value is a string this form cannot fail; whatever the text, it comes out as on or
      // off.
      out.on = ParseBooleanText(out.text);
      return true;
    case BodyForm::LoginName:
      return FindClientByLoginName(config, out.text, out.labelId);
    case BodyForm::Dotted: {
      std::uint32_t address = 0;
      // The address serves only as a check and is dropped. The text stays in out.text, from where
      // FileSpellingOf hands it on unchanged.
      return ParseDottedAddress(out.text, address);
    }
    default:
      // Words pass unchecked here; looking them up is left to whoever applies the value, as
      // SetRestriction and SetPrivileges do.
      return true;
  }
}

// The value as the configuration file spells it, for the client-settings reader.
std::u16string FileSpellingOf(const BodyKeyRule& rule, const BodyValue& v) {
  switch (rule.form) {
    case BodyForm::Number:
    case BodyForm::StringNumber:
      // The number is spelt anew, so a StringNumber sent as "007" goes on as "7".
      return Utf8ToUtf16(std::to_string(v.number));
    case BodyForm::Fraction: {
      char text[kFractionTextChars];
      // Seventeen significant digits are enough for a double to read back as the same value: 52.5
      // stays "52.5", while 0.1 becomes "0.10000000000000001".
      std::snprintf(text, sizeof text, "%.17g", v.fraction);
      return Utf8ToUtf16(text);
    }
    default:
      // Flags go on as the text that was sent, not as v.on, and quoted texts without their quotes,
      // already cut to the rule's limit.
      return Utf8ToUtf16(v.text);
  }
}

}  // namespace orun
