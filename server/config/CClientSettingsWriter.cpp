/*
 * Turns audio settings and client options held in the configuration data into key and value pairs,
 * handed one by one to a sink in a fixed order. Most values pass through CDefaultsCompare, which
 * sets a client's value against the default record and tells the sink, through KeyUse, whether the
 * file leaves the line out. A client's file lines are therefore complete only together with the
 * defaults they were compared with. Keys without a default to compare bypass that helper and go
 * straight to the sink, often only when set. The client type decides which option layout is read,
 * and a record that is not found writes nothing.
 */
#include "server/config/CClientSettingsWriter.h"

#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

// These three ports replace a stored port of 0 when the line is written; the record itself keeps
// its 0.
constexpr std::uint16_t kDefaultSipServerPort = 5060;
constexpr std::uint16_t kDefaultStunServerPort = 3478;
constexpr std::uint16_t kDefaultRtspOverHttpPort = 8080;

// Treats 0 as "not set": with the SIP fallback, 0 gives 5060, while 5070 stays 5070.
std::uint16_t OrDefault(std::uint16_t port, std::uint16_t fallback) { return port != 0 ? port : fallback; }

// The wide flag says which of the two strings counts, so only that one is compared. A wide and a
// narrow text are different even when they spell the same characters.
bool SameText(const ConfigText& a, const ConfigText& b) {
  if (a.wide != b.wide) return false;
  return a.wide ? a.utf16 == b.utf16 : a.utf8 == b.utf8;
}

// Compares every member whatever the kind, so two values match only if the members their kind does
// not use match as well. Fractions are compared exactly, without a tolerance: a difference in the
// last digit already makes a client's line appear.
bool SameValue(const ConfigValue& a, const ConfigValue& b) {
  return a.kind == b.kind && a.number == b.number && a.number2 == b.number2 && a.fraction == b.fraction &&
         SameText(a.text, b.text) && SameText(a.text2, b.text2);
}

// Writes keys of one record against its default record.
class CDefaultsCompare {
 public:
  CDefaultsCompare(IConfigurationSink& sink, bool isDefaults) : m_sink(sink), m_isDefaults(isDefaults) {}

  // Hands over one value together with where it is to appear. A client value equal to the default
  // is still sent, marked FileOmits, so that a view other than the file can show it.
  void Key(const char* key, const ConfigValue& value, const ConfigValue& defaultValue,
           KeyUse use = KeyUse::Both) {
    // The defaults record is exempt because it would be compared with itself and lose every line.
    // Example: a client with 2 frames per packet and a default of 2 is omitted from the file; with
    // 3 the line is written.
    const bool omit = !m_isDefaults && SameValue(value, defaultValue);
    if (omit && use == KeyUse::FileOnly) return;  // neither view shows it
    m_sink.Key(key, value, omit ? KeyUse::FileOmits : use);
  }
  // A text written in the defaults only when not empty; for a client, any
  // text that differs from the default (even an empty one, so the client
  // does not inherit the default's text when read back).
  void Text(const char* key, const ConfigValue& value, const ConfigValue& defaultValue) {
    // Here the sink is not called at all, unlike an omitted key, which still reaches it as
    // FileOmits.
    if (m_isDefaults && value.text.empty()) return;
    Key(key, value, defaultValue);
  }
  // A panel button: "ON" in the defaults; for a client a line only when the
  // bit differs from the default's ("OFF" included, or a default's button
  // would come back on a client that has it off).
  void Button(const char* key, bool on, bool defaultOn) {
    // Example: default on and client off gives omit = false, so the client gets an "OFF" line.
    // Both off, or both on, leaves the line out. In the defaults only the buttons that are on get
    // a line.
    const bool omit = m_isDefaults ? !on : on == defaultOn;
    m_sink.Key(key, ConfigValue::Switch(on), omit ? KeyUse::FileOmits : KeyUse::Both);
  }
  bool IsDefaults() const { return m_isDefaults; }
  IConfigurationSink& Sink() { return m_sink; }

 private:
  IConfigurationSink& m_sink;
  bool m_isDefaults;
};

ConfigValue Num(std::int64_t n) { return ConfigValue::Number(n); }
// For settings that can be negative but are kept in an unsigned byte: a stored 253 is written as
// -3. Without the cast the file would show 253.
ConfigValue Signed8(std::uint8_t n) { return ConfigValue::Number(static_cast<std::int8_t>(n)); }
ConfigValue On(bool on) { return ConfigValue::Switch(on); }
ConfigValue Flag(std::uint8_t byte, std::uint8_t mask) { return ConfigValue::Switch(TestFlag(byte, mask)); }

}  // namespace

// Serves a client or, with kDefaultRecord, the defaults. Both use the same key list, so a key
// added here appears in both unless it is guarded by IsDefaults().
void CClientSettingsWriter::WriteAudioSettings(IConfigurationSink& sink, int index) const {
  const tagAudioSettings* record = m_config.AudioSettings().Get(index);
  if (!record) return;
  const tagAudioSettings& a = *record;
  const tagAudioSettings& d = m_config.AudioSettings().Default();
  CDefaultsCompare out(sink, index == kDefaultRecord);
  out.Key(cfgkey::kAudioCodec, Num(a.codec), Num(d.codec));
  out.Key(cfgkey::kAudioEncodeSampleRate, Num(a.encodeSampleRateHz), Num(d.encodeSampleRateHz));
  out.Key(cfgkey::kAudioEncodingComplexity, Signed8(a.encodingComplexity), Signed8(d.encodingComplexity));
  out.Key(cfgkey::kAudioEncodingQuality, Signed8(a.encodingQuality), Signed8(d.encodingQuality));
  out.Key(cfgkey::kSilenceSuppressionTime, Num(a.silenceSuppressionTimeMs), Num(d.silenceSuppressionTimeMs));
  out.Key(cfgkey::kAudioFramesPerPacket, Num(a.framesPerPacket), Num(d.framesPerPacket));
  // Switch bytes are reduced to zero or non-zero before the comparison, so a stored 1 and a stored
  // 2 are the same "on" and cause no line.
  out.Key(cfgkey::kAudioAgcEnable, On(a.agcEnable != 0), On(d.agcEnable != 0));
  // The threshold is read as a signed 16-bit number: a stored 65526 is written as -10. Both sides
  // need the same cast, or equal thresholds would look different.
  out.Key(cfgkey::kAudioAgcThreshold, Num(static_cast<std::int16_t>(a.agcThreshold)),
          Num(static_cast<std::int16_t>(d.agcThreshold)));
  out.Key(cfgkey::kAudioInputLevelGainStep, Signed8(a.inputLevelGainStep), Signed8(d.inputLevelGainStep));
  // The output step is asked of the selector-volume interface, which knows
  // whether it equals the default.
  std::uint8_t outputStep = a.outputLevelGainStep;
  // Only the returned verdict is used. The value written below comes from the record itself, not
  // from outputStep.
  const bool outputIsDefault = m_config.GetClientAudioOutputLevelGainStep(index, outputStep);
  // In the defaults the verdict is ignored, so the step is written there even though it equals the
  // default.
  sink.Key(cfgkey::kAudioOutputLevelGainStep, Signed8(a.outputLevelGainStep),
           outputIsDefault && !out.IsDefaults() ? KeyUse::FileOmits : KeyUse::Both);
  out.Key(cfgkey::kAudioVariableBitRate, On(a.variableBitRate != 0), On(d.variableBitRate != 0));
  out.Key(cfgkey::kAudioJitterBufferSize, Num(a.jitterBufferSizeMs), Num(d.jitterBufferSizeMs));
  out.Key(cfgkey::kAudioJitterBufferSizeAutomatic, Flag(a.flags, kJitterBufferSizeAutomatic),
          Flag(d.flags, kJitterBufferSizeAutomatic));
  out.Key(cfgkey::kAudioCaptureBufferSize, Num(a.captureBufferSizeMs), Num(d.captureBufferSizeMs));
  out.Key(cfgkey::kAudioPacketResequencerDepth, Num(a.packetResequencerDepth), Num(d.packetResequencerDepth));
  out.Key(cfgkey::kAudioEchoCancellation, On(a.echoCancellation != 0), On(d.echoCancellation != 0));
  out.Key(cfgkey::kAudioEchoCancellationTailLength, Num(a.echoCancellationTailLength), Num(d.echoCancellationTailLength));
  out.Key(cfgkey::kSpeakerDimReductionStep, Signed8(a.speakerDimReductionStep), Signed8(d.speakerDimReductionStep));
  // The comparison is between the words, not the stored codes: two codes that yield the same word
  // count as equal and give a client no line.
  out.Key(cfgkey::kAudioEncryptionMethod, ConfigValue::Word(WordOrInvalid(kEncryptionMethodWords, a.encryptionMethod)),
          ConfigValue::Word(WordOrInvalid(kEncryptionMethodWords, d.encryptionMethod)));
  // A port belongs to a single client, so it has no default to compare with and never appears in
  // the defaults. 0 means none is set.
  if (!out.IsDefaults() && a.rtpAudioPort != 0) sink.Key(cfgkey::kRtpAudioPort, Num(a.rtpAudioPort));
}

// For single clients only, since the layout comes from the client's type; the defaults go through
// the panel and SIP methods with kDefaultRecord. The switch has no default branch, so a new layout
// needs its own case here or its clients would write no options.
void CClientSettingsWriter::WriteClientOptions(IConfigurationSink& sink, int client) const {
  switch (LayoutOfClientType(m_config.ClientTypeOf(client))) {
    case OptionsLayout::Sip: WriteSipOptions(sink, client); break;
    case OptionsLayout::Rtsp: WriteRtspOptions(sink, client); break;
    case OptionsLayout::Panel: WritePanelOptions(sink, client); break;
  }
}

// Reads the panel layout, for a client or for the defaults. The caller must have made sure that a
// client really uses this layout, as WriteClientOptions does.
void CClientSettingsWriter::WritePanelOptions(IConfigurationSink& sink, int index) const {
  const tagPanelClientOptions* record = m_config.ClientOptions().Panel(index);
  if (!record) return;
  const tagPanelClientOptions& p = *record;
  const tagPanelClientOptions& d = m_config.ClientOptions().PanelDefault().panel;
  CDefaultsCompare out(sink, index == kDefaultRecord);
  out.Key(cfgkey::kHideDisabledSelectors, On(p.hideDisabledSelectors != 0), On(d.hideDisabledSelectors != 0));
  out.Key(cfgkey::kHideSelectorLegends, On(p.hideSelectorLegends != 0), On(d.hideSelectorLegends != 0));
  out.Key(cfgkey::kShowVoiceActivityIndication, Flag(p.flags2, kShowVoiceActivityIndication),
          Flag(d.flags2, kShowVoiceActivityIndication));
  out.Key(cfgkey::kShowVoiceActivityOnListensOnly, Flag(p.flags2, kShowVoiceActivityIndicationOnListensOnly),
          Flag(d.flags2, kShowVoiceActivityIndicationOnListensOnly));
  out.Key(cfgkey::kSplitSelectorCenterZone, Flag(p.flags6, kSplitSelectorCenterZone), Flag(d.flags6, kSplitSelectorCenterZone));
  out.Key(cfgkey::kRingToneDisable, Flag(p.flags2, kRingToneDisable), Flag(d.flags2, kRingToneDisable));
  out.Key(cfgkey::kGeoMappingDisable, Flag(p.geoFlags, kGeoMappingDisable), Flag(d.geoFlags, kGeoMappingDisable));
  out.Key(cfgkey::kGeoMappingLatitude, ConfigValue::Fraction(LoadF64(p.geoMappingLatitude)),
          ConfigValue::Fraction(LoadF64(d.geoMappingLatitude)));
  out.Key(cfgkey::kGeoMappingLongitude, ConfigValue::Fraction(LoadF64(p.geoMappingLongitude)),
          ConfigValue::Fraction(LoadF64(d.geoMappingLongitude)));
  // Bit n of the button mask belongs to entry n of the key table: button 3 is tested with mask 8.
  // Reordering the table would give the bits to other buttons.
  for (int button = 0; button < kPanelButtonCount; ++button) {
    const unsigned bit = 1u << button;
    out.Button(cfgkey::kPanelButtons[button], (p.buttons & bit) != 0, (d.buttons & bit) != 0);
  }
  out.Key(cfgkey::kAutomaticPageSwitchOnCallNotification, Flag(p.flags2, kAutomaticPageSwitchOnCallNotification),
          Flag(d.flags2, kAutomaticPageSwitchOnCallNotification));
  // This and the next two keys are FileOnly: a client that matches the default sends nothing to
  // the sink, and one that differs sends a line meant for the file alone.
  out.Key(cfgkey::kPlaySelectorActivationMessages, Flag(p.flags7, kPlaySelectorActivationMessages),
          Flag(d.flags7, kPlaySelectorActivationMessages), KeyUse::FileOnly);
  out.Key(cfgkey::kPlayClientConnectionSounds, Flag(p.flags7, kPlayClientConnectionSounds),
          Flag(d.flags7, kPlayClientConnectionSounds), KeyUse::FileOnly);
  out.Key(cfgkey::kPlayBatteryStatusMessages, Flag(p.flags7, kPlayBatteryStatusMessages),
          Flag(d.flags7, kPlayBatteryStatusMessages), KeyUse::FileOnly);
  out.Key(cfgkey::kRestartInBackground, Flag(p.flags12, kRestartInBackground), Flag(d.flags12, kRestartInBackground));
  out.Key(cfgkey::kOperateAsBeltpack, Flag(p.flags12, kOperateAsBeltpack), Flag(d.flags12, kOperateAsBeltpack));
  out.Key(cfgkey::kDisableIntegratedMicrophoneAndSpeaker, Flag(p.flags12, kDisableIntegratedMicrophoneAndSpeaker),
          Flag(d.flags12, kDisableIntegratedMicrophoneAndSpeaker));
  out.Key(cfgkey::kVoiceActivityDetectionTime, Num(p.voiceActivityDetectionTimeMs), Num(d.voiceActivityDetectionTimeMs));
  out.Key(cfgkey::kVoiceActivityDetectionOffDelay, Num(p.voiceActivityDetectionOffDelayMs),
          Num(d.voiceActivityDetectionOffDelayMs));
  out.Key(cfgkey::kConnectionTimeout, Num(p.connectionTimeoutMs), Num(d.connectionTimeoutMs));
  out.Key(cfgkey::kAlwaysRestoreTalksOnReconnect, Flag(p.flags6, kAlwaysRestoreTalksOnReconnect),
          Flag(d.flags6, kAlwaysRestoreTalksOnReconnect));
  out.Key(cfgkey::kAlwaysRestoreListensOnReconnect, Flag(p.flags6, kAlwaysRestoreListensOnReconnect),
          Flag(d.flags6, kAlwaysRestoreListensOnReconnect));
  out.Key(cfgkey::kRestoreTalkTimeAfterDisconnect, Num(p.restoreTalkTimeAfterDisconnect), Num(d.restoreTalkTimeAfterDisconnect));
  out.Key(cfgkey::kRestoreListenTimeAfterDisconnect, Num(p.restoreListenTimeAfterDisconnect),
          Num(d.restoreListenTimeAfterDisconnect));
  out.Key(cfgkey::kActivateTalkSelectorOnCallNotification, Flag(p.flags6, kActivateTalkSelectorOnCallNotification),
          Flag(d.flags6, kActivateTalkSelectorOnCallNotification));
  out.Key(cfgkey::kAssignTalkSelectorOnCallNotification, Flag(p.flags6, kAssignTalkSelectorOnCallNotification),
          Flag(d.flags6, kAssignTalkSelectorOnCallNotification));
  out.Key(cfgkey::kAdministratorPrivileges, On(p.administratorPrivileges != 0), On(d.administratorPrivileges != 0));
  out.Key(cfgkey::kAutoAnswerRingCount, Num(p.autoAnswerRingCount), Num(d.autoAnswerRingCount));
  // Written for a client only when set; 0 means no method was chosen. It is not compared with the
  // panel default, so the line appears even if that default holds the same method.
  if (!out.IsDefaults() && p.rtspStreamingMethod != 0) {
    sink.Key(cfgkey::kRtspStreamingMethod, ConfigValue::Word(WordOrInvalid(kRtspStreamingMethodWords, p.rtspStreamingMethod)));
  }
}

// Reads the SIP layout, for a client or for the defaults. Keys of single clients are mixed in at
// their place in the section, which is why the isDefaults test occurs several times.
void CClientSettingsWriter::WriteSipOptions(IConfigurationSink& sink, int index) const {
  const bool isDefaults = index == kDefaultRecord;
  const tagSipClientOptions* record = m_config.ClientOptions().Sip(index);
  if (!record) return;
  const tagSipClientOptions& s = *record;
  const tagSipClientOptions& d = m_config.ClientOptions().SipDefault().sip;
  CDefaultsCompare out(sink, isDefaults);
  const auto word = [](const ConfigWordTable& table, int value) { return ConfigValue::Word(WordOrInvalid(table, value)); };
  // One byte packs two settings: the low nibble says how a session is activated, the high nibble
  // how it is deactivated. A stored 0x21 gives activation code 1 and deactivation code 2. Each
  // nibble is compared alone, so a client that differs in one gets only that line.
  out.Key(cfgkey::kSipInboundSessionActivation, word(kSipInboundActivationWords, LowNibble(s.inboundActivation)),
          word(kSipInboundActivationWords, LowNibble(d.inboundActivation)));
  out.Key(cfgkey::kSipInboundSessionDeactivation, word(kSipDeactivationWords, HighNibble(s.inboundActivation)),
          word(kSipDeactivationWords, HighNibble(d.inboundActivation)));
  // The outbound byte is packed the same way. Its activation codes have their own word table,
  // while the deactivation codes share one with the inbound side.
  out.Key(cfgkey::kSipOutboundSessionActivation, word(kSipOutboundActivationWords, LowNibble(s.outboundActivation)),
          word(kSipOutboundActivationWords, LowNibble(d.outboundActivation)));
  out.Key(cfgkey::kSipOutboundSessionDeactivation, word(kSipDeactivationWords, HighNibble(s.outboundActivation)),
          word(kSipDeactivationWords, HighNibble(d.outboundActivation)));
  // Goes through Text, so a client with an empty sequence under a non-empty default still gets a
  // line with an empty quoted text.
  out.Text(cfgkey::kSipAutomaticDialSequence, ConfigValue::Quoted(NarrowFieldView(s.autoDialSequence)),
           ConfigValue::Quoted(NarrowFieldView(d.autoDialSequence)));
  out.Key(cfgkey::kSipSendSdpWithInviteRequest, Flag(s.flags, kSipSendSdpWithInviteRequest),
          Flag(d.flags, kSipSendSdpWithInviteRequest));
  out.Key(cfgkey::kSipUseSdpForRtpDestination, Flag(s.flags, kSipUseSdpForRtpDestination),
          Flag(d.flags, kSipUseSdpForRtpDestination));
  out.Key(cfgkey::kSipUsePhoneNumberAsCallerId, Flag(s.flags, kSipUsePhoneNumberAsCallerId),
          Flag(d.flags, kSipUsePhoneNumberAsCallerId));
  out.Key(cfgkey::kSipUseRtpPacketsForVoiceActivity, Flag(s.flags, kSipUseRtpPacketsForVoiceActivityDetection),
          Flag(d.flags, kSipUseRtpPacketsForVoiceActivityDetection));
  if (isDefaults) {
    // One default detection time and release delay serve panels and SIP
    // clients alike; both sections' lines carry the panel default's value.
    const tagPanelClientOptions& panel = m_config.ClientOptions().PanelDefault().panel;
    sink.Key(cfgkey::kVoiceActivityDetectionTime, Num(panel.voiceActivityDetectionTimeMs));
    sink.Key(cfgkey::kVoiceActivityDetectionOffDelay, Num(panel.voiceActivityDetectionOffDelayMs));
  } else {
    // A client is compared with the SIP default, while the defaults section shows the panel
    // default's times, so both defaults must hold the same times. With 300 in the SIP default and
    // 200 in the panel default, a client at 300 would get no line and seem to use 200.
    out.Key(cfgkey::kVoiceActivityDetectionTime, Num(s.voiceActivityDetectionTimeMs), Num(d.voiceActivityDetectionTimeMs));
    out.Key(cfgkey::kVoiceActivityDetectionOffDelay, Num(s.voiceActivityDetectionOffDelayMs),
            Num(d.voiceActivityDetectionOffDelayMs));
  }
  out.Key(cfgkey::kAutoAnswerDelayTime, Num(s.autoAnswerDelayMs), Num(d.autoAnswerDelayMs));
  if (!isDefaults) {
    // Keys of single clients: written when set.
    for (const auto& [key, text] : {std::pair{cfgkey::kSipTargetUserName, NarrowFieldView(s.targetUserName)},
                                    std::pair{cfgkey::kSipTargetPrimaryHost, NarrowFieldView(s.targetPrimaryHost)},
                                    std::pair{cfgkey::kSipTargetSecondaryHost, NarrowFieldView(s.targetSecondaryHost)}}) {
      if (!text.empty()) sink.Key(key, ConfigValue::Quoted(text));
    }
    // An address of 0 means no server is set. The port is written only along with an address, and
    // a stored port of 0 then appears as 5060. The STUN pair below follows the same rule with
    // 3478.
    if (s.sipServerAddress != 0) {
      sink.Key(cfgkey::kSipServerAddress, ConfigValue::Ipv4(s.sipServerAddress));
      sink.Key(cfgkey::kSipServerPort, Num(OrDefault(s.sipServerPort, kDefaultSipServerPort)));
    }
    if (s.stunServerAddress != 0) {
      sink.Key(cfgkey::kStunServerAddress, ConfigValue::Ipv4(s.stunServerAddress));
      sink.Key(cfgkey::kStunServerPort, Num(OrDefault(s.stunServerPort, kDefaultStunServerPort)));
    }
    // The names are copied out of the record first; the copy serves both the length test and the
    // view, and stays alive until the sink call has returned.
    const auto ringTone = CopyWideField(s.ringToneFileName);
    const auto answerSound = CopyWideField(s.answerSoundFileName);
    if (ringTone.length > 0) sink.Key(cfgkey::kRingToneFileName, ConfigValue::Quoted(ringTone.View()));
    if (answerSound.length > 0) sink.Key(cfgkey::kAnswerSoundFileName, ConfigValue::Quoted(answerSound.View()));
  }
  out.Key(cfgkey::kUse16KhzForG722Timestamp, Flag(s.flags, kUse16KhzForG722Timestamp), Flag(d.flags, kUse16KhzForG722Timestamp));
  out.Key(cfgkey::kInternalSipClientUserNamePrefix, ConfigValue::Character(s.internalUserNamePrefix),
          ConfigValue::Character(d.internalUserNamePrefix));
  out.Key(cfgkey::kSipRegistrationExpirationTime, Num(s.registrationExpirationSeconds), Num(d.registrationExpirationSeconds));
  out.Key(cfgkey::kSipSessionExpirationTime, Num(s.sessionExpirationSeconds), Num(d.sessionExpirationSeconds));
  out.Key(cfgkey::kRtpTimeout, Num(s.rtpTimeoutSeconds), Num(d.rtpTimeoutSeconds));
  out.Key(cfgkey::kRtpKeepAliveMethod, word(kRtpKeepAliveMethodWords, s.rtpKeepAliveMethod),
          word(kRtpKeepAliveMethodWords, d.rtpKeepAliveMethod));
  out.Key(cfgkey::kRtpKeepAlivePayloadType, Num(s.rtpKeepAlivePayloadType), Num(d.rtpKeepAlivePayloadType));
  if (!isDefaults) {
    // The access code is passed as plain text, unlike the names and hosts above, which are quoted.
    if (const std::string_view code = NarrowFieldView(s.autoAnswerAccessCode); !code.empty()) {
      sink.Key(cfgkey::kAutoAnswerAccessCode, ConfigValue::Plain(code));
    }
    // A digit of 0 is the zero byte, meaning none is set; the character '0' is a different value
    // and is written.
    if (s.digitOnActivation != 0) sink.Key(cfgkey::kDigitOnInterfaceActivation, ConfigValue::Character(s.digitOnActivation));
    if (s.digitOnDeactivation != 0) {
      sink.Key(cfgkey::kDigitOnInterfaceDeactivation, ConfigValue::Character(s.digitOnDeactivation));
    }
  }
}

// RTSP options have no default record here, so nothing is compared and the lines go straight to
// the sink, only for a real client index.
void CClientSettingsWriter::WriteRtspOptions(IConfigurationSink& sink, int client) const {
  const tagClientOptions* slot = m_config.ClientOptions().Get(client);
  // Both tests are needed: a slot may be found for an index that is not a client's, such as the
  // defaults, and that must not be written as RTSP options.
  if (!slot || !IsClientIndex(client)) return;
  const tagRtspClientOptions& r = slot->rtsp;
  sink.Key(cfgkey::kRtspStreamingMethod, ConfigValue::Word(WordOrInvalid(kRtspStreamingMethodWords, r.streamingMethod)));
  // The port matters only when streaming runs over HTTP, so other methods get no port line even if
  // one is stored. A stored 0 is written as 8080.
  if (r.streamingMethod == kRtspAndRtpOverHttp) {
    sink.Key(cfgkey::kRtspOverHttpPort, Num(OrDefault(r.rtspOverHttpPort, kDefaultRtspOverHttpPort)));
  }
  if (const std::string_view uri = NarrowFieldView(r.rtspUri); !uri.empty()) sink.Key(cfgkey::kRtspUri, ConfigValue::Quoted(uri));
}

}  // namespace orun
