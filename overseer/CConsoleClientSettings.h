#pragma once
// The console's per-client audio settings and client options, each with its
// default records: audio default (-1), panel options default (-1) and SIP
// options default (-2). The records and their layouts are the shared ones;
// what is the console's own is the accessor shape the dialogs use:
//
//   getter (client, out value) -> true when the value equals the same field
//                                 of the default that applies to the client
//                                 (always false for -1, which reads the
//                                 default itself, and for an unknown client)
//   setter (client, value)     -> writes the client's record, or the default
//                                 for -1; nothing for an unknown client
//
// Panel fields compare with the panel default; fields of the SIP layout
// (bytes 8-10, the texts, the SIP times) with the SIP default, which -1 (and
// -2) also address. A field both layouts hold at different places (the
// voice-activity times) follows the client's type, and its default setter
// writes both defaults.
//
// Threads: the user-interface thread only (see CConsoleStore).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/records/CClientOptionsTable.h"
#include "common/records/CClientRecordTable.h"
#include "common/records/ClientRecords.h"

namespace orun {

class CConsoleClientSettings {
 public:
  CConsoleClientSettings() = default;
  virtual ~CConsoleClientSettings() = default;
  CConsoleClientSettings(const CConsoleClientSettings&) = delete;
  CConsoleClientSettings& operator=(const CConsoleClientSettings&) = delete;

  // Every client record 0, the three defaults as a new configuration has them.
  void ResetClientSettings();

  // --- Audio settings ---
  bool GetAudioAgcEnable(int client, std::uint8_t& value) const;
  bool GetAudioAgcThreshold(int client, std::uint16_t& value) const;
  void SetAudioAgcThreshold(int client, std::uint16_t value);
  bool GetAudioEncodingComplexity(int client, std::uint8_t& value) const;
  bool GetAudioVariableBitRate(int client, std::uint8_t& value) const;
  bool GetAudioJitterBufferSize(int client, std::uint16_t& ms) const;
  void SetAudioJitterBufferSize(int client, std::uint16_t ms);
  bool GetAudioEchoCancellation(int client, std::uint8_t& value) const;
  bool GetAudioEchoCancellationTailLength(int client, std::uint16_t& value) const;
  bool GetAudioEncodingQuality(int client, std::uint8_t& value) const;
  void SetAudioJitterBufferSizeAutomatic(int client, bool on);

  // --- Panel options (bits of bytes 2, 6, 7 and 12) ---
  bool GetShowVoiceActivityIndication(int client, bool& on) const;
  void SetShowVoiceActivityIndication(int client, bool on);
  bool GetRingToneDisable(int client, bool& on) const;
  void SetRingToneDisable(int client, bool on);
  bool GetAutomaticPageSwitchOnCallNotification(int client, bool& on) const;
  void SetAutomaticPageSwitchOnCallNotification(int client, bool on);
  bool GetSplitSelectorCenterZone(int client, bool& on) const;
  void SetSplitSelectorCenterZone(int client, bool on);
  bool GetPlayClientConnectionSounds(int client, bool& on) const;
  void SetPlayClientConnectionSounds(int client, bool on);
  bool GetPlayBatteryStatusMessages(int client, bool& on) const;
  void SetPlayBatteryStatusMessages(int client, bool on);
  bool GetPlaySelectorActivationMessages(int client, bool& on) const;
  void SetPlaySelectorActivationMessages(int client, bool on);
  bool GetRestartInBackground(int client, bool& on) const;
  void SetRestartInBackground(int client, bool on);
  bool GetOperateAsBeltpack(int client, bool& on) const;
  void SetOperateAsBeltpack(int client, bool on);
  bool GetDisableIntegratedMicrophoneAndSpeaker(int client, bool& on) const;
  void SetDisableIntegratedMicrophoneAndSpeaker(int client, bool on);
  // Byte 200 bit 0; for panel clients and the panel default also byte 2 bit 6.
  void SetGeoMappingDisable(int client, bool on);
  // Byte 0 for RTSP sources, else byte 21.
  bool GetRtspStreamingMethod(int client, std::uint8_t& method) const;
  void SetRtspStreamingMethod(int client, std::uint8_t method);

  // --- Fields both layouts hold: panel u16 at 22 (with byte 1 = the value,
  // 255 when larger) and 24, SIP u16 at 43 and 45 ---
  bool GetVoiceActivityDetectionTime(int client, std::uint16_t& ms) const;
  void SetVoiceActivityDetectionTime(int client, std::uint16_t ms);
  bool GetVoiceActivityDetectionOffDelay(int client, std::uint16_t& ms) const;
  void SetVoiceActivityDetectionOffDelay(int client, std::uint16_t ms);

  // --- SIP layout ---
  bool GetSipInboundSessionActivation(int client, std::uint8_t& value) const;
  void SetSipInboundSessionActivation(int client, std::uint8_t value);
  bool GetSipInboundSessionDeactivation(int client, std::uint8_t& value) const;
  void SetSipInboundSessionDeactivation(int client, std::uint8_t value);
  bool GetSipOutboundSessionActivation(int client, std::uint8_t& value) const;
  void SetSipOutboundSessionActivation(int client, std::uint8_t value);
  bool GetSipOutboundSessionDeactivation(int client, std::uint8_t& value) const;
  void SetSipOutboundSessionDeactivation(int client, std::uint8_t value);
  bool GetSipSendSdpWithInviteRequest(int client, bool& on) const;
  void SetSipSendSdpWithInviteRequest(int client, bool on);
  bool GetSipUseSdpForRtpDestination(int client, bool& on) const;
  void SetSipUseSdpForRtpDestination(int client, bool on);
  bool GetSipUseRtpPacketsForVoiceActivityDetection(int client, bool& on) const;
  void SetSipUseRtpPacketsForVoiceActivityDetection(int client, bool on);
  bool GetUse16kHzForG722Timestamp(int client, bool& on) const;
  void SetUse16kHzForG722Timestamp(int client, bool on);
  // Texts (compared up to their terminators).
  bool GetSipAutomaticDialSequence(int client, std::string& text) const;
  bool GetRingToneFileName(int client, std::string& text) const;
  bool GetAnswerSoundFileName(int client, std::string& text) const;
  bool GetSipTargetUserName(int client, std::string& text) const;
  // Index 0 SIP_TARGET_PRIMARY_HOST, 1 SIP_TARGET_SECONDARY_HOST.
  bool GetSipTargetHost(int client, int index, std::string& text) const;
  // SIP clients and the SIP default; other clients read 0 (never "default").
  bool GetAutoAnswerDelayTime(int client, std::uint16_t& ms) const;

 protected:
  // The client type of a client index (its label's), -1 when it has none.
  virtual int ClientTypeOfClient(int client) const = 0;

  CClientRecordTable<tagAudioSettings> m_audio;
  CClientOptionsTable m_options;

 private:
  // A bit of a panel-layout byte: its state and whether it equals the panel default's.
  bool GetPanelBit(int client, std::uint8_t tagPanelClientOptions::*field, std::uint8_t mask, bool& on) const;
  void SetPanelBit(int client, std::uint8_t tagPanelClientOptions::*field, std::uint8_t mask, bool on);
  // A SIP-layout byte through get/set functions of the byte (nibbles, bits).
  template <typename T, typename Read>
  bool GetSipPart(int client, std::uint8_t tagSipClientOptions::*field, Read read, T& value) const;
  template <typename Write>
  void SetSipPart(int client, std::uint8_t tagSipClientOptions::*field, Write write);
  bool GetSipBit(int client, std::uint8_t mask, bool& on) const;
  void SetSipBit(int client, std::uint8_t mask, bool on);
  // A SIP-layout text field and whether it equals the SIP default's.
  template <typename Field>
  bool GetSipText(int client, Field tagSipClientOptions::*field, std::string& text) const;
  template <typename T>
  bool GetAudio(int client, T tagAudioSettings::*field, T& value) const;
  template <typename T>
  void SetAudio(int client, T tagAudioSettings::*field, T value);
};

}  // namespace orun
