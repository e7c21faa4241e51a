/*
 * Reads and writes single settings of a client in two stores, audio records and option records,
 * and tells the caller whether a value matches the default. A getter hands the value out through
 * its reference and returns the match, so false can mean a differing value, the default record
 * itself or no record at all. Option records have a panel layout and a SIP layout; for fields
 * found in both, the client's type picks the one to use. The named methods are thin: a few shared
 * helpers find the record, pick out the bit, nibble or text, and compare it with the same part of
 * the default.
 */
#include "overseer/CConsoleClientSettings.h"

#include "common/records/ClientTypes.h"
#include "common/records/RecordDefaults.h"

namespace orun {
namespace {

// These two keys name default records. Comparing one with itself would report a match that means
// nothing, so the SIP getters return false for them.
bool IsDefaultKey(int client) { return client == kDefaultRecord || client == kSipDefaultOptions; }

// Two overloads, one for narrow and one for wide fields, give the same string type, so GetSipText
// can serve both kinds.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return NarrowFieldToString(field);
}
template <std::size_t N>
std::string FieldText(const WideTextBytes<N>& field) {
  return WideFieldToUtf8(field);
}

// Plain functions with a fixed signature, to be passed as the read argument of GetSipPart.
std::uint8_t ReadLow(std::uint8_t byte) { return LowNibble(byte); }
std::uint8_t ReadHigh(std::uint8_t byte) { return HighNibble(byte); }

}  // namespace

void CConsoleClientSettings::ResetClientSettings() {
  m_audio.Reset();
  // The default audio values go in after the reset, so that the reset cannot undo them.
  SetDefaultAudioSettings(m_audio.Default());
  m_options.Reset();
}

// --- Audio settings ---

template <typename T>
bool CConsoleClientSettings::GetAudio(int client, T tagAudioSettings::*field, T& value) const {
  bool equals = false;
  // Two answers are folded into one: the call must succeed and must also report equality. A caller
  // that needs the value has to look at it even when the result is false.
  return m_audio.GetEqualsDefault(client, field, value, equals) && equals;
}

template <typename T>
void CConsoleClientSettings::SetAudio(int client, T tagAudioSettings::*field, T value) {
  // T is deduced from both the field and the value, so the two types must agree exactly; a 16-bit
  // field does not take a plain int. Without a record the value is dropped silently.
  if (tagAudioSettings* record = m_audio.Get(client)) StoreField(*record, field, value);
}

bool CConsoleClientSettings::GetAudioAgcEnable(int client, std::uint8_t& value) const {
  return GetAudio(client, &tagAudioSettings::agcEnable, value);
}
bool CConsoleClientSettings::GetAudioAgcThreshold(int client, std::uint16_t& value) const {
  return GetAudio(client, &tagAudioSettings::agcThreshold, value);
}
void CConsoleClientSettings::SetAudioAgcThreshold(int client, std::uint16_t value) {
  SetAudio(client, &tagAudioSettings::agcThreshold, value);
}
bool CConsoleClientSettings::GetAudioEncodingComplexity(int client, std::uint8_t& value) const {
  return GetAudio(client, &tagAudioSettings::encodingComplexity, value);
}
bool CConsoleClientSettings::GetAudioVariableBitRate(int client, std::uint8_t& value) const {
  return GetAudio(client, &tagAudioSettings::variableBitRate, value);
}
bool CConsoleClientSettings::GetAudioJitterBufferSize(int client, std::uint16_t& ms) const {
  return GetAudio(client, &tagAudioSettings::jitterBufferSizeMs, ms);
}
void CConsoleClientSettings::SetAudioJitterBufferSize(int client, std::uint16_t ms) {
  SetAudio(client, &tagAudioSettings::jitterBufferSizeMs, ms);
}
bool CConsoleClientSettings::GetAudioEchoCancellation(int client, std::uint8_t& value) const {
  return GetAudio(client, &tagAudioSettings::echoCancellation, value);
}
bool CConsoleClientSettings::GetAudioEchoCancellationTailLength(int client, std::uint16_t& value) const {
  return GetAudio(client, &tagAudioSettings::echoCancellationTailLength, value);
}
bool CConsoleClientSettings::GetAudioEncodingQuality(int client, std::uint8_t& value) const {
  return GetAudio(client, &tagAudioSettings::encodingQuality, value);
}
void CConsoleClientSettings::SetAudioJitterBufferSizeAutomatic(int client, bool on) {
  // Changes one bit of the flags and leaves jitterBufferSizeMs alone, so a size set earlier is
  // still stored when automatic is switched off.
  if (tagAudioSettings* record = m_audio.Get(client)) SetFlag(record->flags, kJitterBufferSizeAutomatic, on);
}

// --- Panel options ---

bool CConsoleClientSettings::GetPanelBit(int client, std::uint8_t tagPanelClientOptions::*field, std::uint8_t mask,
                                         bool& on) const {
  const tagPanelClientOptions* options = m_options.Panel(client);
  // Here on keeps whatever the caller had in it, so it should be initialised before the call.
  if (!options) return false;
  on = TestFlag(options->*field, mask);
  // The default record gets its bit in on but returns false. For another client with the bit set,
  // the result is true if the default has it set too, and false if the default has it clear.
  return client != kDefaultRecord && on == TestFlag(m_options.PanelDefault().panel.*field, mask);
}

void CConsoleClientSettings::SetPanelBit(int client, std::uint8_t tagPanelClientOptions::*field, std::uint8_t mask,
                                         bool on) {
  if (tagPanelClientOptions* options = m_options.Panel(client)) SetFlag(options->*field, mask, on);
}

// Makes one getter and setter pair for a single bit. The flags members named below are all
// std::uint8_t, so the compiler cannot notice a mask paired with the wrong byte; check both when
// adding an entry.
#define ORUN_PANEL_BIT(Name, field, mask)                                                            \
  bool CConsoleClientSettings::Get##Name(int client, bool& on) const {                               \
    return GetPanelBit(client, &tagPanelClientOptions::field, mask, on);                             \
  }                                                                                                  \
  void CConsoleClientSettings::Set##Name(int client, bool on) {                                      \
    SetPanelBit(client, &tagPanelClientOptions::field, mask, on);                                    \
  }
ORUN_PANEL_BIT(ShowVoiceActivityIndication, flags2, kShowVoiceActivityIndication)
ORUN_PANEL_BIT(RingToneDisable, flags2, kRingToneDisable)
ORUN_PANEL_BIT(AutomaticPageSwitchOnCallNotification, flags2, kAutomaticPageSwitchOnCallNotification)
ORUN_PANEL_BIT(SplitSelectorCenterZone, flags6, kSplitSelectorCenterZone)
ORUN_PANEL_BIT(PlayClientConnectionSounds, flags7, kPlayClientConnectionSounds)
ORUN_PANEL_BIT(PlayBatteryStatusMessages, flags7, kPlayBatteryStatusMessages)
ORUN_PANEL_BIT(PlaySelectorActivationMessages, flags7, kPlaySelectorActivationMessages)
ORUN_PANEL_BIT(RestartInBackground, flags12, kRestartInBackground)
ORUN_PANEL_BIT(OperateAsBeltpack, flags12, kOperateAsBeltpack)
ORUN_PANEL_BIT(DisableIntegratedMicrophoneAndSpeaker, flags12, kDisableIntegratedMicrophoneAndSpeaker)
#undef ORUN_PANEL_BIT

void CConsoleClientSettings::SetGeoMappingDisable(int client, bool on) {
  m_options.SetGeoMappingDisable(client, ClientTypeOfClient(client), on);
}

bool CConsoleClientSettings::GetRtspStreamingMethod(int client, std::uint8_t& method) const {
  // When the store has no method for this key, the default record still gets its value from the
  // panel default, though the result is false.
  if (!m_options.GetRtspStreamingMethod(client, ClientTypeOfClient(client), method)) {
    if (client != kDefaultRecord) return false;
    method = m_options.PanelDefault().panel.rtspStreamingMethod;
    return false;
  }
  // An RTSP source keeps the method at byte 0, the default (panel layout) at byte 21.
  return method == m_options.PanelDefault().panel.rtspStreamingMethod;
}

void CConsoleClientSettings::SetRtspStreamingMethod(int client, std::uint8_t method) {
  // The default record is written straight into its panel layout, without asking for a client
  // type.
  if (client == kDefaultRecord) {
    m_options.Panel(kDefaultRecord)->rtspStreamingMethod = method;
    return;
  }
  m_options.SetRtspStreamingMethod(client, ClientTypeOfClient(client), method);
}

// --- Fields both layouts hold ---

bool CConsoleClientSettings::GetVoiceActivityDetectionTime(int client, std::uint16_t& ms) const {
  bool equals = false;
  return m_options.GetVoiceActivityDetectionTime(client, ClientTypeOfClient(client), ms, equals) && equals;
}

void CConsoleClientSettings::SetVoiceActivityDetectionTime(int client, std::uint16_t ms) {
  m_options.SetVoiceActivityDetectionTime(client, ClientTypeOfClient(client), ms);
}

bool CConsoleClientSettings::GetVoiceActivityDetectionOffDelay(int client, std::uint16_t& ms) const {
  // A SIP client is measured against the SIP default and others against the panel default. With
  // 500 ms in the client and in the SIP default the result is true, even if the panel default says
  // 300. The default record is tested first, so its type is not looked up here.
  if (client != kDefaultRecord && IsSipType(ClientTypeOfClient(client))) {
    const tagSipClientOptions* options = m_options.Sip(client);
    if (!options) return false;
    ms = LoadField(*options, &tagSipClientOptions::voiceActivityDetectionOffDelayMs);
    return ms == m_options.SipDefault().sip.voiceActivityDetectionOffDelayMs;
  }
  bool equals = false;
  return m_options.GetPanelEqualsDefault(client, &tagPanelClientOptions::voiceActivityDetectionOffDelayMs, ms,
                                         equals) &&
         equals;
}

void CConsoleClientSettings::SetVoiceActivityDetectionOffDelay(int client, std::uint16_t ms) {
  m_options.SetVoiceActivityDetectionOffDelay(client, ClientTypeOfClient(client), ms);
}

// --- SIP layout ---

template <typename T, typename Read>
bool CConsoleClientSettings::GetSipPart(int client, std::uint8_t tagSipClientOptions::*field, Read read,
                                        T& value) const {
  const tagSipClientOptions* options = m_options.Sip(client);
  if (!options) return false;
  value = read(options->*field);
  // read is applied to both sides, so only the wanted part of the byte is compared. With 0x21 in
  // the client and 0x31 in the default, ReadLow gives 1 and 1, a match, while ReadHigh gives 2 and
  // 3, no match.
  return !IsDefaultKey(client) && value == read(m_options.SipDefault().sip.*field);
}

template <typename Write>
void CConsoleClientSettings::SetSipPart(int client, std::uint8_t tagSipClientOptions::*field, Write write) {
  // write gets the byte by reference and changes it in place, so a writer must keep the bits that
  // belong to other settings.
  if (tagSipClientOptions* options = m_options.Sip(client)) write(options->*field);
}

bool CConsoleClientSettings::GetSipInboundSessionActivation(int client, std::uint8_t& value) const {
  return GetSipPart(client, &tagSipClientOptions::inboundActivation, ReadLow, value);
}
void CConsoleClientSettings::SetSipInboundSessionActivation(int client, std::uint8_t value) {
  // Activation is the low nibble and deactivation the high nibble of one byte: writing 3 here
  // turns 0x21 into 0x23 and leaves the deactivation value 2 as it was.
  SetSipPart(client, &tagSipClientOptions::inboundActivation, [&](std::uint8_t& b) { SetLowNibble(b, value); });
}
bool CConsoleClientSettings::GetSipInboundSessionDeactivation(int client, std::uint8_t& value) const {
  return GetSipPart(client, &tagSipClientOptions::inboundActivation, ReadHigh, value);
}
void CConsoleClientSettings::SetSipInboundSessionDeactivation(int client, std::uint8_t value) {
  SetSipPart(client, &tagSipClientOptions::inboundActivation, [&](std::uint8_t& b) { SetHighNibble(b, value); });
}
bool CConsoleClientSettings::GetSipOutboundSessionActivation(int client, std::uint8_t& value) const {
  // The outbound pair uses the same nibble order as the inbound one, but in a byte of its own.
  return GetSipPart(client, &tagSipClientOptions::outboundActivation, ReadLow, value);
}
void CConsoleClientSettings::SetSipOutboundSessionActivation(int client, std::uint8_t value) {
  SetSipPart(client, &tagSipClientOptions::outboundActivation, [&](std::uint8_t& b) { SetLowNibble(b, value); });
}
bool CConsoleClientSettings::GetSipOutboundSessionDeactivation(int client, std::uint8_t& value) const {
  return GetSipPart(client, &tagSipClientOptions::outboundActivation, ReadHigh, value);
}
void CConsoleClientSettings::SetSipOutboundSessionDeactivation(int client, std::uint8_t value) {
  SetSipPart(client, &tagSipClientOptions::outboundActivation, [&](std::uint8_t& b) { SetHighNibble(b, value); });
}

bool CConsoleClientSettings::GetSipBit(int client, std::uint8_t mask, bool& on) const {
  // Compares the tested bit, not the whole byte: flags 0x05 and 0x04 match for mask 0x04, although
  // bit 0 differs.
  return GetSipPart(client, &tagSipClientOptions::flags, [mask](std::uint8_t b) { return TestFlag(b, mask); }, on);
}

void CConsoleClientSettings::SetSipBit(int client, std::uint8_t mask, bool on) {
  SetSipPart(client, &tagSipClientOptions::flags, [&](std::uint8_t& b) { SetFlag(b, mask, on); });
}

// This pair and the three after it work on the same flags byte through GetSipBit and SetSipBit,
// told apart by the mask alone.
bool CConsoleClientSettings::GetSipSendSdpWithInviteRequest(int client, bool& on) const {
  return GetSipBit(client, kSipSendSdpWithInviteRequest, on);
}
void CConsoleClientSettings::SetSipSendSdpWithInviteRequest(int client, bool on) {
  SetSipBit(client, kSipSendSdpWithInviteRequest, on);
}
bool CConsoleClientSettings::GetSipUseSdpForRtpDestination(int client, bool& on) const {
  return GetSipBit(client, kSipUseSdpForRtpDestination, on);
}
void CConsoleClientSettings::SetSipUseSdpForRtpDestination(int client, bool on) {
  SetSipBit(client, kSipUseSdpForRtpDestination, on);
}
bool CConsoleClientSettings::GetSipUseRtpPacketsForVoiceActivityDetection(int client, bool& on) const {
  return GetSipBit(client, kSipUseRtpPacketsForVoiceActivityDetection, on);
}
void CConsoleClientSettings::SetSipUseRtpPacketsForVoiceActivityDetection(int client, bool on) {
  SetSipBit(client, kSipUseRtpPacketsForVoiceActivityDetection, on);
}
bool CConsoleClientSettings::GetUse16kHzForG722Timestamp(int client, bool& on) const {
  return GetSipBit(client, kUse16KhzForG722Timestamp, on);
}
void CConsoleClientSettings::SetUse16kHzForG722Timestamp(int client, bool on) {
  SetSipBit(client, kUse16KhzForG722Timestamp, on);
}

template <typename Field>
bool CConsoleClientSettings::GetSipText(int client, Field tagSipClientOptions::*field, std::string& text) const {
  const tagSipClientOptions* options = m_options.Sip(client);
  if (!options) return false;
  text = FieldText(options->*field);
  // Both sides go through the same FieldText overload, so it is the converted texts that are
  // compared, not the raw bytes of the fields.
  return !IsDefaultKey(client) && text == FieldText(m_options.SipDefault().sip.*field);
}

bool CConsoleClientSettings::GetSipAutomaticDialSequence(int client, std::string& text) const {
  return GetSipText(client, &tagSipClientOptions::autoDialSequence, text);
}
bool CConsoleClientSettings::GetRingToneFileName(int client, std::string& text) const {
  return GetSipText(client, &tagSipClientOptions::ringToneFileName, text);
}
bool CConsoleClientSettings::GetAnswerSoundFileName(int client, std::string& text) const {
  return GetSipText(client, &tagSipClientOptions::answerSoundFileName, text);
}
bool CConsoleClientSettings::GetSipTargetUserName(int client, std::string& text) const {
  return GetSipText(client, &tagSipClientOptions::targetUserName, text);
}
bool CConsoleClientSettings::GetSipTargetHost(int client, int index, std::string& text) const {
  // Index 0 is the primary host and 1 the secondary. Another index returns false and leaves text
  // untouched, the same result as for a client without a SIP record.
  if (index == 0) return GetSipText(client, &tagSipClientOptions::targetPrimaryHost, text);
  if (index == 1) return GetSipText(client, &tagSipClientOptions::targetSecondaryHost, text);
  return false;
}

bool CConsoleClientSettings::GetAutoAnswerDelayTime(int client, std::uint16_t& ms) const {
  // A key that is neither a default key nor a client index is turned away before its type is
  // looked up, and ms stays unchanged.
  if (!IsDefaultKey(client) && !IsClientIndex(client)) return false;
  const int type = ClientTypeOfClient(client);
  ms = m_options.GetAutoAnswerDelayTime(client, type);
  // ms is filled by now whatever the type, but a match is reported only for a SIP client. For
  // another type the result is false even if the number equals the SIP default.
  return IsClientIndex(client) && IsSipType(type) && ms == m_options.SipDefault().sip.autoAnswerDelayMs;
}

}  // namespace orun
