#include "common/records/RecordDefaults.h"

#include <cstring>

namespace orun {

void SetDefaultSystemOptions(tagSystemOptions& o) {
  std::memset(&o, 0, sizeof o);
  o.primaryServerAudioPort = 1000;
  o.audioMixSampleRateHz = 32000;
  o.primaryServerDataPort = 1000;
  // The mix at unity: a talker arrives at the level its capture (input level
  // and gain control) gives it, and the selectors' steps of -3..+3 around the
  // sum of the system's and the client's steps reach both ways. Three steps
  // (+18 dB) made every mix of a talker at a nominal level clip.
  o.audioOutputLevelGainStep = 0;
  o.primaryServerSipPort = 5060;
  o.failoverDataPort = 1001;
  o.telexTrunkMasterPort = 27415;
  o.sparePort = 1002;
  o.telexTrunkMasterBackupPort = 27415;
  o.geoMappingServerPort = 8090;
  o.flags = kSipDomainAuthentication | kSystemOptionBit3;
  o.configurationArchiveIntervalHours = 24;
  o.sipRegistrationExpirationDelaySeconds = 5;
  o.clientConnectSoundId = 12;
  o.clientDisconnectSoundId = 13;
  for (auto& port : o.delecOratisPort) port = 6551;
}

void ResetUserInterfaceSettings(tagUserInterfaceSettings& s) {
  std::memset(&s, 0, sizeof s);
  s.topBorderBackgroundColor = 0xFF400000;
  s.bottomBorderBackgroundColor = 0xFF400000;
  s.selectorVerticalSpacing = 4;
  s.selectorHorizontalSpacing = 4;
  s.normalTextForegroundColor = 0xFF000000;
  s.illuminatedTextForegroundColor = 0xFF000000;
  s.illuminatedTextBackgroundColor = 0xFFFFFFFF;
  s.disabledTextForegroundColor = 0xFFAAAAAA;
}

void SetDefaultAudioSettings(tagAudioSettings& a) {
  std::memset(&a, 0, sizeof a);
  a.codec = 1;
  a.encodeSampleRateHz = 32000;
  a.silenceSuppressionTimeMs = 1000;
  a.packetResequencerDepth = 2;
  a.spare10 = 360;
  a.framesPerPacket = 1;
  a.agcEnable = 1;
  a.variableBitRate = 1;
  a.jitterBufferSizeMs = 20;
  a.spare22 = 200;
  a.echoCancellationTailLength = 100;
  a.captureBufferSizeMs = 20;
}

void SetDefaultPanelClientOptions(tagClientOptions& slot) {
  std::memset(&slot, 0, sizeof slot);
  tagPanelClientOptions& p = slot.panel;
  p.voiceActivityTimeShort = 100;
  p.flags2 = kShowVoiceActivityIndication | kAutomaticPageSwitchOnCallNotification;
  p.flags6 = kAlwaysRestoreListensOnReconnect | kAssignTalkSelectorOnCallNotification;
  p.restoreTalkTimeAfterDisconnect = 120;
  p.restoreListenTimeAfterDisconnect = 600;
  p.voiceActivityDetectionTimeMs = 100;
  p.connectionTimeoutMs = 3500;
}

void SetDefaultSipClientOptions(tagClientOptions& slot) {
  std::memset(&slot, 0, sizeof slot);
  tagSipClientOptions& s = slot.sip;
  s.internalUserNamePrefix = '*';
  s.inboundActivation = 0x11;   // activation on call received, deactivation on forced disconnect
  s.outboundActivation = 0x22;  // activation and deactivation on the talk selector
  s.flags = kSipSendSdpWithInviteRequest | kSipUseSdpForRtpDestination;
  s.voiceActivityDetectionTimeMs = 100;
  s.registrationExpirationSeconds = 300;
  s.rtpKeepAliveMethod = 1;
  s.rtpKeepAlivePayloadType = 121;
}

void SetDefaultSelectorAssignments(tagSelectorAssignments& b) {
  std::memset(&b, 0, sizeof b);
  b.activationLabel = -1;
  b.selectorsPerRow = 10;
}

}  // namespace orun
