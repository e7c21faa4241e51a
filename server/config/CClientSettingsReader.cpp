/*
 * Turns one key and value from a client section, or from the defaults section, into a field of the
 * matching record. Apply finds the key by its text, checks the number against its range and the
 * codec against what can be created, then uses the key's table to choose the record and the
 * function that fills it. The order of the Key enum carries meaning, since TableOf and the button
 * keys compute with it. m_note holds the reason when a value was refused or replaced.
 */
#include "server/config/CClientSettingsReader.h"

#include <cstdint>

#include "common/codec/AudioCodecTable.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigKeyLookup.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"
#include "server/config/CodecSetting.h"
#include "server/config/FileChecksum.h"
#include "server/config/SettingRanges.h"

namespace orun {
namespace {

// A client's own RTP port must lie within this many ports above the base.
constexpr int kRtpPortRange = 2049;
// Older frame counts were given as milliseconds of 20 ms frames.
constexpr int kLegacyFrameMs = 20;

// Panel, Sip and Rtsp keys count only for a client of that layout; Audio and Shared keys are not
// tied to one here.
enum class Table { Audio, Panel, Sip, Rtsp, Shared };

// Grouped by table, and the groups must stay in this order: TableOf compares with the last key of
// each group. Add a key inside its group, not after RtpPort, AutoAnswerRings, RtspMethod or
// DigitOnDeactivation unless TableOf is changed with it. Button0 to Button6 must also stay next to
// each other.
enum class Key {
  // audio settings
  Codec, EncodeRate, Complexity, Quality, Silence, Frames, FramesFromSliceMs, AgcEnable, AgcThreshold, InputStep,
  OutputStep, VariableBitRate, Jitter, JitterAutomatic, Capture, Resequencer, Echo, EchoTail, SpeakerDim, Encryption,
  RtpPort,
  // panel options
  HideDisabled, HideLegends, ShowVoiceActivity, ShowVoiceActivityOnListens, SplitCenter, RingToneDisable, GeoDisable,
  GeoLatitude, GeoLongitude, Button0, Button1, Button2, Button3, Button4, Button5, Button6, AutoPageSwitch,
  PlaySelectorMessages, PlayConnectionSounds, PlayBatteryMessages, RestartInBackground, Beltpack, DisableMicrophone,
  ConnectionTimeout, RestoreTalks, RestoreListens, RestoreTalkTime, RestoreListenTime, ActivateTalkOnCall,
  AssignTalkOnCall, AdministratorPrivileges, AutoAnswerRings,
  // shared by several layouts
  VoiceActivityTime, VoiceActivityOffDelay, RtspMethod,
  // SIP options
  InboundActivation, InboundDeactivation, OutboundActivation, OutboundDeactivation, AutoDial, SendSdp, UseSdp,
  PhoneAsCallerId, RtpForVoiceActivity, AutoAnswerDelay, TargetUser, TargetUri, PrimaryHost, SecondaryHost,
  SipServerAddress, SipServerPort, StunAddress, StunPort, RingTone, AnswerSound, G722At16Khz, UserNamePrefix,
  RegistrationExpiration, SessionExpiration, RtpTimeout, KeepAliveMethod, KeepAlivePayloadType, AccessCode,
  DigitOnActivation, DigitOnDeactivation,
  // RTSP options
  RtspHttpPort, RtspUri,
};

// Each test relies on the ones before it having failed: AutoDial lies behind RtspMethod but not
// behind DigitOnDeactivation, so it comes out as Sip.
Table TableOf(Key key) {
  if (key <= Key::RtpPort) return Table::Audio;
  if (key <= Key::AutoAnswerRings) return Table::Panel;
  if (key <= Key::RtspMethod) return Table::Shared;
  if (key <= Key::DigitOnDeactivation) return Table::Sip;
  return Table::Rtsp;
}

const CKeyLookup<Key>& Keys() {
  namespace k = cfgkey;
  // Built at the first call and kept from then on. Several old spellings lead to the same Key as
  // the current one; the old time slice has its own because its number is milliseconds and must be
  // divided into frames, and the old target URI because it can fill two fields.
  static const CKeyLookup<Key> keys{
      {k::kAudioCodec, Key::Codec}, {k::kAudioEncodeSampleRate, Key::EncodeRate},
      {k::kAudioEncodeSampleRateOld, Key::EncodeRate}, {k::kAudioEncodingComplexity, Key::Complexity},
      {k::kAudioEncodingQuality, Key::Quality}, {k::kSilenceSuppressionTime, Key::Silence},
      {k::kSilenceSuppressionTimeOld, Key::Silence}, {k::kAudioFramesPerPacket, Key::Frames},
      {k::kAudioFramesPerPacketOld, Key::Frames}, {k::kAudioTimeSlicePerPacketOld, Key::FramesFromSliceMs},
      {k::kAudioAgcEnable, Key::AgcEnable}, {k::kAudioAgcThreshold, Key::AgcThreshold},
      {k::kAudioInputLevelGainStep, Key::InputStep}, {k::kAudioInputLevelGainStepOld, Key::InputStep},
      {k::kAudioOutputLevelGainStep, Key::OutputStep}, {k::kAudioOutputLevelGainStepOld, Key::OutputStep},
      {k::kAudioVariableBitRate, Key::VariableBitRate}, {k::kAudioJitterBufferSize, Key::Jitter},
      {k::kAudioJitterBufferSizeOld, Key::Jitter}, {k::kAudioJitterBufferSizeAutomatic, Key::JitterAutomatic},
      {k::kAudioCaptureBufferSize, Key::Capture}, {k::kAudioPacketResequencerDepth, Key::Resequencer},
      {k::kAudioPacketResequencerDepthOld, Key::Resequencer}, {k::kAudioEchoCancellation, Key::Echo},
      {k::kAudioEchoCancellationTailLength, Key::EchoTail}, {k::kSpeakerDimReductionStep, Key::SpeakerDim},
      {k::kAudioEncryptionMethod, Key::Encryption}, {k::kRtpAudioPort, Key::RtpPort},
      {k::kHideDisabledSelectors, Key::HideDisabled}, {k::kHideSelectorLegends, Key::HideLegends},
      {k::kShowVoiceActivityIndication, Key::ShowVoiceActivity},
      {k::kShowVoiceActivityIndicationOld, Key::ShowVoiceActivity},
      {k::kShowVoiceActivityOnListensOnly, Key::ShowVoiceActivityOnListens},
      {k::kSplitSelectorCenterZone, Key::SplitCenter}, {k::kRingToneDisable, Key::RingToneDisable},
      {k::kGeoMappingDisable, Key::GeoDisable}, {k::kGeoMappingLatitude, Key::GeoLatitude},
      {k::kGeoMappingLongitude, Key::GeoLongitude}, {k::kPanelButtons[0], Key::Button0},
      {k::kPanelButtons[1], Key::Button1}, {k::kPanelButtons[2], Key::Button2}, {k::kPanelButtons[3], Key::Button3},
      {k::kPanelButtons[4], Key::Button4}, {k::kPanelButtons[5], Key::Button5}, {k::kPanelButtons[6], Key::Button6},
      {k::kAutomaticPageSwitchOnCallNotification, Key::AutoPageSwitch},
      {k::kPlaySelectorActivationMessages, Key::PlaySelectorMessages},
      {k::kPlayClientConnectionSounds, Key::PlayConnectionSounds},
      {k::kPlayBatteryStatusMessages, Key::PlayBatteryMessages}, {k::kRestartInBackground, Key::RestartInBackground},
      {k::kOperateAsBeltpack, Key::Beltpack}, {k::kDisableIntegratedMicrophoneAndSpeaker, Key::DisableMicrophone},
      {k::kConnectionTimeout, Key::ConnectionTimeout}, {k::kAlwaysRestoreTalksOnReconnect, Key::RestoreTalks},
      {k::kAlwaysRestoreListensOnReconnect, Key::RestoreListens},
      {k::kRestoreTalkTimeAfterDisconnect, Key::RestoreTalkTime},
      {k::kRestoreListenTimeAfterDisconnect, Key::RestoreListenTime},
      {k::kActivateTalkSelectorOnCallNotification, Key::ActivateTalkOnCall},
      {k::kAssignTalkSelectorOnCallNotification, Key::AssignTalkOnCall},
      {k::kAdministratorPrivileges, Key::AdministratorPrivileges}, {k::kAutoAnswerRingCount, Key::AutoAnswerRings},
      {k::kVoiceActivityDetectionTime, Key::VoiceActivityTime},
      {k::kVoiceActivityDetectionOffDelay, Key::VoiceActivityOffDelay}, {k::kRtspStreamingMethod, Key::RtspMethod},
      {k::kSipInboundSessionActivation, Key::InboundActivation},
      {k::kSipInboundSessionDeactivation, Key::InboundDeactivation},
      {k::kSipOutboundSessionActivation, Key::OutboundActivation},
      {k::kSipOutboundSessionDeactivation, Key::OutboundDeactivation}, {k::kSipAutomaticDialSequence, Key::AutoDial},
      {k::kSipSendSdpWithInviteRequest, Key::SendSdp}, {k::kSipUseSdpForRtpDestination, Key::UseSdp},
      {k::kSipUsePhoneNumberAsCallerId, Key::PhoneAsCallerId},
      {k::kSipUseRtpPacketsForVoiceActivity, Key::RtpForVoiceActivity}, {k::kAutoAnswerDelayTime, Key::AutoAnswerDelay},
      {k::kSipTargetUserName, Key::TargetUser}, {k::kSipTargetUserNameOld, Key::TargetUser},
      {k::kSipTargetUriOld, Key::TargetUri}, {k::kSipTargetPrimaryHost, Key::PrimaryHost},
      {k::kSipTargetPrimaryHostOld, Key::PrimaryHost}, {k::kSipTargetSecondaryHost, Key::SecondaryHost},
      {k::kSipServerAddress, Key::SipServerAddress}, {k::kSipServerPort, Key::SipServerPort},
      {k::kStunServerAddress, Key::StunAddress}, {k::kStunServerPort, Key::StunPort},
      {k::kRingToneFileName, Key::RingTone}, {k::kAnswerSoundFileName, Key::AnswerSound},
      {k::kUse16KhzForG722Timestamp, Key::G722At16Khz}, {k::kInternalSipClientUserNamePrefix, Key::UserNamePrefix},
      {k::kSipRegistrationExpirationTime, Key::RegistrationExpiration},
      {k::kSipSessionExpirationTime, Key::SessionExpiration}, {k::kRtpTimeout, Key::RtpTimeout},
      {k::kRtpKeepAliveMethod, Key::KeepAliveMethod}, {k::kRtpKeepAlivePayloadType, Key::KeepAlivePayloadType},
      {k::kAutoAnswerAccessCode, Key::AccessCode}, {k::kDigitOnInterfaceActivation, Key::DigitOnActivation},
      {k::kDigitOnInterfaceDeactivation, Key::DigitOnDeactivation}, {k::kRtspOverHttpPort, Key::RtspHttpPort},
      {k::kRtspUri, Key::RtspUri}};
  return keys;
}

// The range a key's value must lie in (SettingRanges.h); nullptr for a key without one.
const SettingRange* RangeOf(Key key) {
  namespace k = cfgkey;
  // The range is looked up under the current name, so a value under an old spelling meets the same
  // limits. FramesFromSliceMs shares the range of Frames, which is why Apply converts to frames
  // before it compares.
  const char* name = nullptr;
  switch (key) {
    case Key::Codec: name = k::kAudioCodec; break;
    case Key::EncodeRate: name = k::kAudioEncodeSampleRate; break;
    case Key::Complexity: name = k::kAudioEncodingComplexity; break;
    case Key::Quality: name = k::kAudioEncodingQuality; break;
    case Key::Silence: name = k::kSilenceSuppressionTime; break;
    case Key::Frames:
    case Key::FramesFromSliceMs: name = k::kAudioFramesPerPacket; break;
    case Key::AgcThreshold: name = k::kAudioAgcThreshold; break;
    case Key::InputStep: name = k::kAudioInputLevelGainStep; break;
    case Key::OutputStep: name = k::kAudioOutputLevelGainStep; break;
    case Key::Jitter: name = k::kAudioJitterBufferSize; break;
    case Key::Capture: name = k::kAudioCaptureBufferSize; break;
    case Key::Resequencer: name = k::kAudioPacketResequencerDepth; break;
    case Key::EchoTail: name = k::kAudioEchoCancellationTailLength; break;
    case Key::SpeakerDim: name = k::kSpeakerDimReductionStep; break;
    // Keys without an entry skip the range check in Apply; the RTP port is tested against the
    // system's base in ApplyAudio instead.
    default: return nullptr;
  }
  return FindSettingRange(SettingSection::Client, name);
}

// The cast keeps the low bits only: 300 would become 44 in a byte. For keys with a range Apply has
// already put a valid number in place of such a value.
std::uint8_t U8(std::u16string_view v) { return static_cast<std::uint8_t>(ParseNumber(v)); }
std::uint16_t U16(std::u16string_view v) { return static_cast<std::uint16_t>(ParseNumber(v)); }
std::uint8_t OnOff(std::u16string_view v) { return ParseSwitch(v) ? 1 : 0; }

// N comes from the field itself, so no caller has to pass a length. The value arrives as UTF-16
// and goes into the record as UTF-8.
template <std::size_t N>
void SetNarrowText(char (&field)[N], std::u16string_view value) {
  SetNarrowField(field, Utf16ToUtf8(QuotedOrWhole(value)));
}

// Expects a number that Apply has already brought into range where the key has one. isClient is
// false for the defaults, which take no RTP port.
void ApplyAudio(tagAudioSettings& a, Key key, std::u16string_view v, bool isClient, std::uint16_t rtpBase) {
  switch (key) {
    case Key::Codec: a.codec = U8(v); break;
    case Key::EncodeRate: a.encodeSampleRateHz = U16(v); break;
    case Key::Complexity: a.encodingComplexity = U8(v); break;
    case Key::Quality: a.encodingQuality = U8(v); break;
    case Key::Silence: a.silenceSuppressionTimeMs = U16(v); break;
    case Key::Frames: a.framesPerPacket = U8(v); break;
    // 60 ms gives 3 frames; a remainder is dropped, so 50 ms gives 2.
    case Key::FramesFromSliceMs: a.framesPerPacket = static_cast<std::uint8_t>(ParseNumber(v) / kLegacyFrameMs); break;
    case Key::AgcEnable: a.agcEnable = OnOff(v); break;
    case Key::AgcThreshold: a.agcThreshold = U16(v); break;
    case Key::InputStep: a.inputLevelGainStep = U8(v); break;
    case Key::OutputStep: a.outputLevelGainStep = U8(v); break;
    case Key::VariableBitRate: a.variableBitRate = OnOff(v); break;
    case Key::Jitter: a.jitterBufferSizeMs = U16(v); break;
    case Key::JitterAutomatic: SetFlag(a.flags, kJitterBufferSizeAutomatic, ParseSwitch(v)); break;
    case Key::Capture: a.captureBufferSizeMs = U16(v); break;
    case Key::Resequencer: a.packetResequencerDepth = U8(v); break;
    case Key::Echo: a.echoCancellation = OnOff(v); break;
    case Key::EchoTail: a.echoCancellationTailLength = U16(v); break;
    case Key::SpeakerDim: a.speakerDimReductionStep = U8(v); break;
    case Key::Encryption: {
      int method = 0;
      // An unknown word leaves the stored method as it is.
      if (FindWord(kEncryptionMethodWords, v, method)) a.encryptionMethod = static_cast<std::uint8_t>(method);
      break;
    }
    case Key::RtpPort: {
      if (!isClient) break;
      // Only a port of the system's own range is kept; anything else is handed out anew.
      const std::int64_t port = ParseNumber(v);
      // With a base of 10000 the ports 10000 to 12049 pass, both ends included. With a base of 0
      // none passes and the field becomes 0.
      const bool inRange = rtpBase != 0 && port >= rtpBase && port <= rtpBase + kRtpPortRange;
      a.rtpAudioPort = inRange ? static_cast<std::uint16_t>(port) : 0;
      break;
    }
    default: break;
  }
}

// Flags of several keys share a byte, so they go through SetFlag with their own mask, while
// numbers and plain switches have a field of their own. GeoDisable does not arrive here, because
// Apply hands it to the configuration.
void ApplyPanel(tagPanelClientOptions& p, Key key, std::u16string_view v) {
  switch (key) {
    case Key::HideDisabled: p.hideDisabledSelectors = OnOff(v); break;
    case Key::HideLegends: p.hideSelectorLegends = OnOff(v); break;
    case Key::ShowVoiceActivity: SetFlag(p.flags2, kShowVoiceActivityIndication, ParseSwitch(v)); break;
    case Key::ShowVoiceActivityOnListens:
      SetFlag(p.flags2, kShowVoiceActivityIndicationOnListensOnly, ParseSwitch(v));
      break;
    case Key::SplitCenter: SetFlag(p.flags6, kSplitSelectorCenterZone, ParseSwitch(v)); break;
    case Key::RingToneDisable: SetFlag(p.flags2, kRingToneDisable, ParseSwitch(v)); break;
    case Key::GeoLatitude:
    case Key::GeoLongitude: {
      double degrees = 0.0;
      // Text that does not parse leaves the stored coordinate untouched.
      if (!ParseFraction(v, degrees)) break;
      StoreF64(key == Key::GeoLatitude ? p.geoMappingLatitude : p.geoMappingLongitude, degrees);
      break;
    }
    case Key::Button0:
    case Key::Button1:
    case Key::Button2:
    case Key::Button3:
    case Key::Button4:
    case Key::Button5:
    case Key::Button6: {
      // Button3 gives 3 and so the bit 8; this holds only while the seven keys follow one another
      // in the enum.
      const int button = static_cast<int>(key) - static_cast<int>(Key::Button0);
      const auto bit = static_cast<std::uint16_t>(1u << button);
      const bool on = ParseSwitch(v);
      // One bit changes and the others stay: 0x05 with Button1 on becomes 0x07, with Button0 off
      // 0x04.
      p.buttons = static_cast<std::uint16_t>(on ? (p.buttons | bit) : (p.buttons & ~bit));
      // This button's state is held twice, in buttons and in flags2, and both must be written
      // together to agree.
      if (button == kPartyLineAssignmentButton) SetFlag(p.flags2, kPartyLineAssignmentButtonCopy, on);
      break;
    }
    case Key::AutoPageSwitch: SetFlag(p.flags2, kAutomaticPageSwitchOnCallNotification, ParseSwitch(v)); break;
    case Key::PlaySelectorMessages: SetFlag(p.flags7, kPlaySelectorActivationMessages, ParseSwitch(v)); break;
    case Key::PlayConnectionSounds: SetFlag(p.flags7, kPlayClientConnectionSounds, ParseSwitch(v)); break;
    case Key::PlayBatteryMessages: SetFlag(p.flags7, kPlayBatteryStatusMessages, ParseSwitch(v)); break;
    case Key::RestartInBackground: SetFlag(p.flags12, kRestartInBackground, ParseSwitch(v)); break;
    case Key::Beltpack: SetFlag(p.flags12, kOperateAsBeltpack, ParseSwitch(v)); break;
    case Key::DisableMicrophone: SetFlag(p.flags12, kDisableIntegratedMicrophoneAndSpeaker, ParseSwitch(v)); break;
    case Key::ConnectionTimeout: p.connectionTimeoutMs = U16(v); break;
    case Key::RestoreTalks: SetFlag(p.flags6, kAlwaysRestoreTalksOnReconnect, ParseSwitch(v)); break;
    case Key::RestoreListens: SetFlag(p.flags6, kAlwaysRestoreListensOnReconnect, ParseSwitch(v)); break;
    case Key::RestoreTalkTime: p.restoreTalkTimeAfterDisconnect = U16(v); break;
    case Key::RestoreListenTime: p.restoreListenTimeAfterDisconnect = U16(v); break;
    case Key::ActivateTalkOnCall: SetFlag(p.flags6, kActivateTalkSelectorOnCallNotification, ParseSwitch(v)); break;
    case Key::AssignTalkOnCall: SetFlag(p.flags6, kAssignTalkSelectorOnCallNotification, ParseSwitch(v)); break;
    case Key::AdministratorPrivileges: p.administratorPrivileges = OnOff(v); break;
    case Key::AutoAnswerRings: p.autoAnswerRingCount = U8(v); break;
    default: break;
  }
}

// One byte holds two settings, one per nibble, so each key writes its own half only. A word
// missing from the table returns before the byte is touched.
void SetNibbleWord(std::uint8_t& byte, bool high, const ConfigWordTable& table, std::u16string_view v) {
  int value = 0;
  if (!FindWord(table, v, value)) return;
  if (high) SetHighNibble(byte, static_cast<std::uint8_t>(value));
  else SetLowNibble(byte, static_cast<std::uint8_t>(value));
}

// "user@host" or "@host": the user part and the primary host.
void ApplyTargetUri(tagSipClientOptions& s, std::u16string_view uri) {
  // The split is at the first @; a second one would become part of the host.
  const std::size_t at = uri.find(u'@');
  // Without an @ the whole text is the user, and the stored host stays.
  if (at == std::u16string_view::npos) {
    SetNarrowField(s.targetUserName, Utf16ToUtf8(uri));
    return;
  }
  // "@host" has its @ at 0, and the stored user name is then kept rather than emptied.
  if (at > 0) SetNarrowField(s.targetUserName, Utf16ToUtf8(uri.substr(0, at)));
  SetNarrowField(s.targetPrimaryHost, Utf16ToUtf8(uri.substr(at + 1)));
}

// Keys of the SIP table that single clients carry and the defaults do not.
bool IsClientOnlySipKey(Key key) {
  // Found in the defaults section, these keys are consumed by Apply without an effect, so one
  // client's target or access code does not become the SIP default.
  switch (key) {
    case Key::TargetUser:
    case Key::TargetUri:
    case Key::PrimaryHost:
    case Key::SecondaryHost:
    case Key::SipServerAddress:
    case Key::SipServerPort:
    case Key::StunAddress:
    case Key::StunPort:
    case Key::RingTone:
    case Key::AnswerSound:
    case Key::AccessCode:
    case Key::DigitOnActivation:
    case Key::DigitOnDeactivation: return true;
    default: return false;
  }
}

// Fills the SIP slot of one client or the SIP default record; Apply has already left out the
// client-only keys for the default. Words that are not found and sounds missing from soundFolder
// leave the field as it was.
void ApplySip(tagSipClientOptions& s, Key key, std::u16string_view v, const std::string& soundFolder) {
  switch (key) {
    // The bool picks the half of the byte: false the low one for activation, true the high one for
    // deactivation.
    case Key::InboundActivation: SetNibbleWord(s.inboundActivation, false, kSipInboundActivationWords, v); break;
    case Key::InboundDeactivation: SetNibbleWord(s.inboundActivation, true, kSipDeactivationWords, v); break;
    case Key::OutboundActivation: SetNibbleWord(s.outboundActivation, false, kSipOutboundActivationWords, v); break;
    case Key::OutboundDeactivation: SetNibbleWord(s.outboundActivation, true, kSipDeactivationWords, v); break;
    case Key::AutoDial: SetNarrowText(s.autoDialSequence, v); break;
    case Key::SendSdp: SetFlag(s.flags, kSipSendSdpWithInviteRequest, ParseSwitch(v)); break;
    case Key::UseSdp: SetFlag(s.flags, kSipUseSdpForRtpDestination, ParseSwitch(v)); break;
    case Key::PhoneAsCallerId: SetFlag(s.flags, kSipUsePhoneNumberAsCallerId, ParseSwitch(v)); break;
    case Key::RtpForVoiceActivity: SetFlag(s.flags, kSipUseRtpPacketsForVoiceActivityDetection, ParseSwitch(v)); break;
    case Key::AutoAnswerDelay: s.autoAnswerDelayMs = U16(v); break;
    case Key::TargetUser: SetNarrowText(s.targetUserName, v); break;
    // Fills the same two fields as TargetUser and PrimaryHost, so of these keys the one applied
    // later wins.
    case Key::TargetUri: ApplyTargetUri(s, QuotedOrWhole(v)); break;
    case Key::PrimaryHost: SetNarrowText(s.targetPrimaryHost, v); break;
    case Key::SecondaryHost: SetNarrowText(s.targetSecondaryHost, v); break;
    case Key::SipServerAddress: s.sipServerAddress = ParseIpv4(v); break;
    case Key::SipServerPort: s.sipServerPort = U16(v); break;
    case Key::StunAddress: s.stunServerAddress = ParseIpv4(v); break;
    case Key::StunPort: s.stunServerPort = U16(v); break;
    case Key::RingTone:
    case Key::AnswerSound: {
      // Only a sound the server can play is kept.
      const std::string name = Utf16ToUtf8(QuotedOrWhole(v));
      if (!IsFileInFolder(soundFolder, name)) break;
      if (key == Key::RingTone) SetWideField(s.ringToneFileName, name);
      else SetWideField(s.answerSoundFileName, name);
      break;
    }
    case Key::G722At16Khz: SetFlag(s.flags, kUse16KhzForG722Timestamp, ParseSwitch(v)); break;
    case Key::UserNamePrefix: s.internalUserNamePrefix = ParseCharacter(v); break;
    case Key::RegistrationExpiration: s.registrationExpirationSeconds = U16(v); break;
    case Key::SessionExpiration: s.sessionExpirationSeconds = U16(v); break;
    case Key::RtpTimeout: s.rtpTimeoutSeconds = U16(v); break;
    case Key::KeepAliveMethod: {
      int method = 0;
      if (FindWord(kRtpKeepAliveMethodWords, v, method)) s.rtpKeepAliveMethod = static_cast<std::uint8_t>(method);
      break;
    }
    case Key::KeepAlivePayloadType: s.rtpKeepAlivePayloadType = U8(v); break;
    case Key::AccessCode: SetNarrowField(s.autoAnswerAccessCode, Utf16ToUtf8(PlainOrQuoted(v))); break;
    case Key::DigitOnActivation: s.digitOnActivation = ParseCharacter(v); break;
    case Key::DigitOnDeactivation: s.digitOnDeactivation = ParseCharacter(v); break;
    default: break;
  }
}

}  // namespace

// The result tells the caller what became of the key: NotMine for a key this reader does not know,
// Refused when the record keeps its old codec, Replaced when a number was moved into range, Taken
// otherwise. Taken also covers keys dropped without effect, such as a SIP key for a panel client.
// For Refused and Replaced the reason is in m_note.
SettingOutcome CClientSettingsReader::Apply(std::u16string_view keyText, const std::u16string_view* values, int count,
                                            int index) {
  Key key;
  if (!Keys().Find(keyText, key)) return SettingOutcome::NotMine;
  const bool isDefaults = index == kDefaultRecord;
  if (!isDefaults && !IsClientIndex(index)) return SettingOutcome::Taken;  // a section without a usable client number
  // A key without a value is read as empty text, and `values` is not touched when count is 0.
  std::u16string_view v = count > 0 ? values[0] : std::u16string_view();
  SettingOutcome outcome = SettingOutcome::Taken;
  // Declared out here because v is a view: after a replacement it points into this string and is
  // read until the end of the function.
  std::u16string nearest;
  if (const SettingRange* range = RangeOf(key)) {
    // A number outside is never narrowed into the field: the nearest valid one is taken instead.
    const std::int64_t scale = key == Key::FramesFromSliceMs ? kLegacyFrameMs : 1;
    // The old time slice is compared in frames. If 200 ms, or 10 frames, had 6 as its nearest
    // valid count, the note would name 6 while v became "120", which ApplyAudio divides back into
    // 6.
    const std::int64_t number = ParseNumber(v) / scale;
    if (!IsWithinRange(*range, number)) {
      m_note = RangeRefusal(*range, number);
      // The nearest codec number is no nearer a codec: the record keeps its own.
      if (key == Key::Codec) return SettingOutcome::Refused;
      const std::int64_t used = NearestValid(*range, number);
      m_note += "; " + std::to_string(used) + " is used instead";
      nearest = Utf8ToUtf16(std::to_string(used * scale));
      v = nearest;
      outcome = SettingOutcome::Replaced;
    }
  }
  // A number can lie in the range and still name no codec that can be created; it is refused
  // rather than replaced, and the record keeps its own.
  if (key == Key::Codec && !CanCreateAudioCodec(U8(v))) {
    m_note = CodecRefusal(U8(v));
    return SettingOutcome::Refused;
  }
  // The client's type must already be known when an option key arrives, since its layout decides
  // which keys count. The defaults section is treated as a panel.
  const OptionsLayout layout = isDefaults ? OptionsLayout::Panel : LayoutOfClientType(m_config.ClientTypeOf(index));
  CClientOptionsTable& options = m_config.ClientOptions();
  switch (TableOf(key)) {
    case Table::Audio:
      if (tagAudioSettings* audio = m_config.AudioSettings().Get(index)) {
        // The base is read at this moment, so it must be set before a client's RTP port is
        // applied; otherwise the port is stored as 0.
        ApplyAudio(*audio, key, v, !isDefaults, m_config.System().Options().rtpAudioPortBase);
      }
      break;
    case Table::Panel:
      // A panel key for a client of another layout is dropped, because its slot is laid out
      // differently.
      if (layout != OptionsLayout::Panel) break;
      if (key == Key::GeoDisable) {
        m_config.SetGeoMappingDisable(index, ParseSwitch(v));
      } else if (tagPanelClientOptions* panel = options.Panel(index)) {
        ApplyPanel(*panel, key, v);
      }
      break;
    case Table::Shared:
      // Neither time depends on the layout here: the configuration's setters get the index, -1
      // included. The streaming method is skipped for the defaults.
      if (key == Key::VoiceActivityTime) {
        m_config.SetVoiceActivityDetectionTime(index, U16(v));
      } else if (key == Key::VoiceActivityOffDelay) {
        m_config.SetVoiceActivityDetectionOffDelay(index, U16(v));
      } else if (!isDefaults) {
        int method = 0;
        if (FindWord(kRtspStreamingMethodWords, v, method)) m_config.SetRtspStreamingMethod(index, static_cast<std::uint8_t>(method));
      }
      break;
    case Table::Sip:
      if (isDefaults) {
        // The defaults section feeds more than one record: panel and audio keys go to index -1,
        // SIP keys to the SIP default at kSipDefaultOptions.
        if (!IsClientOnlySipKey(key)) ApplySip(*options.Sip(kSipDefaultOptions), key, v, m_soundFolder);
      } else if (layout == OptionsLayout::Sip) {
        ApplySip(*options.Sip(index), key, v, m_soundFolder);
      }
      break;
    case Table::Rtsp:
      if (layout != OptionsLayout::Rtsp || isDefaults) break;
      // Only two keys have the Rtsp table, so the other one must be the URI. A third key placed
      // after DigitOnDeactivation would end up in this else.
      if (key == Key::RtspHttpPort) options.Get(index)->rtsp.rtspOverHttpPort = U16(v);
      else options.SetRtspUri(index, Utf16ToUtf8(QuotedOrWhole(v)));
      break;
  }
  return outcome;
}

}  // namespace orun
