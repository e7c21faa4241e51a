/*
 * Supplies the text constants that name what the configuration file stores, grouped by section and
 * then by the lettered tables of keys. Being inline constexpr, they hold no run-time state, need
 * no initialisation order and can be included from many source files. Some entries are not whole
 * keys but prefixes completed with a number, and some are arrays indexed by bit, button or file
 * number. Superseded spellings have names ending in Old or Old2. CodecSetting.cpp shows the use:
 * one constant both finds a JSON member and names the setting in a refusal.
 */
#pragma once
// The section names and keys of SystemConfiguration.txt, listed once for the
// writer, the reader and the JSON view (whose member names are these keys).
// Spellings are the file's own, including its historical misspellings
// ("HORTIZONTAL", "PRIVELEGES", "ASSIGMENT", "INTEFACE", "INVISBLE"): files in
// the field carry them, so they must not be corrected.
namespace orun::cfgkey {

// Section names (without the brackets).
inline constexpr char kFileInformation[] = "FILE_INFORMATION";
// Differs from kSystemSettingsOld by its underscore as well as its case, so a comparison that
// ignores case still does not make the two equal.
inline constexpr char kSystemSettings[] = "SYSTEM_SETTINGS";
inline constexpr char kUserInterfaceSettings[] = "USER_INTERFACE_SETTINGS";
inline constexpr char kClientDefaults[] = "ORUN_CLIENT_DEFAULTS";
inline constexpr char kEndOfFile[] = "EOF";
// Older section names, still read.
inline constexpr char kFileInfoOld[] = "FileInfo";
inline constexpr char kSystemSettingsOld[] = "SystemSettings";
// The percent signs belong to the name. Pass it as an argument to a "%s" format, not as the format
// itself, where its percent signs would be taken as the start of conversions.
inline constexpr char kClientDefaultsOld[] = "%ClientDefaults%";
// Also the opening of kSystemSettingsOld, so section names need a whole comparison: testing only
// the first six characters would take [SystemSettings] for this one.
inline constexpr char kSystemOld[] = "System";
inline constexpr char kClientListOld[] = "ClientList";
inline constexpr char kPartyLinesOld[] = "PartyLines";
inline constexpr char kGroupsOld[] = "Groups";
// An external-system section is "[~name~]".
inline constexpr char kExternalSystemMark = '~';

// [FILE_INFORMATION]
inline constexpr char kFileVersion[] = "FILE_VERSION";
// An int, not text like the keys around it, so versions can be ordered as numbers; as strings,
// "10" would sort before "5".
inline constexpr int kCurrentFileVersion = 5;
// The time of the configuration's last edit, ms since 1970 (UTC); older
// readers skip the unknown key.
inline constexpr char kLastChangeTime[] = "LAST_CHANGE_TIME";
// The configuration's lineage, 16 hexadecimal digits (ConfigurationLineage.h);
// older readers skip it too.
inline constexpr char kConfigurationLineage[] = "CONFIGURATION_LINEAGE";

// [SYSTEM_SETTINGS]
inline constexpr char kAdministratorLoginName[] = "SYSTEM_ADMINISTRATOR_LOGIN_NAME";
// Ends in the text of kLoginPassword, the client key of table B. Searching a line for that key
// anywhere in it would match here too, so a comparison has to start at the first character.
inline constexpr char kAdministratorLoginPassword[] = "SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD";
// A system-wide rate in Hz. A client's kAudioEncodeSampleRate in table C is a separate setting in
// the same unit.
inline constexpr char kAudioMixSampleRate[] = "AUDIO_MIX_SAMPLE_RATE_IN_HZ";
inline constexpr char kPrimaryServerAddress[] = "IP_ADDRESS_FOR_PRIMARY_SERVER";
// OF_NAT stands in the middle of the key, so this one cannot be made by appending to
// kPrimaryServerAddress.
inline constexpr char kPrimaryServerNatAddress[] = "IP_ADDRESS_OF_NAT_FOR_PRIMARY_SERVER";
inline constexpr char kPrimaryServerDataPort[] = "IP_PORT_FOR_PRIMARY_SERVER_DATA";
inline constexpr char kPrimaryServerAudioPort[] = "IP_PORT_FOR_PRIMARY_SERVER_AUDIO";
inline constexpr char kPrimaryServerSipPort[] = "IP_PORT_FOR_PRIMARY_SERVER_SIP";
// Without _BASE this would be kRtpAudioPort, the port key among the audio settings of table C.
inline constexpr char kRtpAudioPortBase[] = "IP_PORT_FOR_RTP_AUDIO_BASE";
// The secondary server has keys for its address, NAT address, data port and audio port; unlike the
// primary, it has none here for a SIP port.
inline constexpr char kSecondaryServerAddress[] = "IP_ADDRESS_FOR_SECONDARY_SERVER";
inline constexpr char kSecondaryServerNatAddress[] = "IP_ADDRESS_OF_NAT_FOR_SECONDARY_SERVER";
inline constexpr char kSecondaryServerDataPort[] = "IP_PORT_FOR_SECONDARY_SERVER_DATA";
inline constexpr char kSecondaryServerAudioPort[] = "IP_PORT_FOR_SECONDARY_SERVER_AUDIO";
inline constexpr char kFailoverDataPort[] = "IP_PORT_FOR_FAILOVER_DATA";
inline constexpr char kTelexTrunkMasterInterface[] = "IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER";
inline constexpr char kTelexTrunkMasterAddress[] = "IP_ADDRESS_FOR_TELEX_TRUNK_MASTER";
inline constexpr char kTelexTrunkMasterPort[] = "IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA";
inline constexpr char kTelexTrunkMasterBackupAddress[] = "IP_ADDRESS_FOR_TELEX_TRUNK_MASTER_BACKUP";
// The backup port drops the _DATA ending of the main key: MASTER_DATA becomes MASTER_BACKUP, not
// MASTER_DATA_BACKUP. Building the name from kTelexTrunkMasterPort would give a key that is not in
// this list. The TIF master keys follow the same pattern.
inline constexpr char kTelexTrunkMasterBackupPort[] = "IP_PORT_FOR_TELEX_TRUNK_MASTER_BACKUP";
inline constexpr char kIgnore8CharacterUnicodeAlphas[] = "IGNORE_8_CHARACTER_UNICODE_ALPHAS";
inline constexpr char kDelecOratisInterface[] = "IP_ADDRESS_OF_INTERFACE_FOR_DELEC_ORATIS";
// Followed by "_n" for link n = 1..6 ("%s_%1d").
inline constexpr char kDelecOratisAddressPrefix[] = "IP_ADDRESS_FOR_DELEC_ORATIS";
// _DATA comes before the link number, so link 3 is IP_PORT_FOR_DELEC_ORATIS_DATA_3. The width in
// %1d is a minimum: it would not cut a number of two digits.
inline constexpr char kDelecOratisPortPrefix[] = "IP_PORT_FOR_DELEC_ORATIS_DATA";
inline constexpr char kGeoMappingServerAddress[] = "IP_ADDRESS_FOR_GEO_MAPPING_SERVER";
// A 0 handed to CSystemSettings::SetGeoMappingServerAddress is kept as 8090, so afterwards it
// cannot be told from an explicit 8090.
inline constexpr char kGeoMappingServerPort[] = "IP_PORT_FOR_GEO_MAPPING_SERVER";
inline constexpr char kGeoMappingMissionName[] = "GEO_MAPPING_MISSION_NAME";
inline constexpr char kLumicastAddress[] = "IP_ADDRESS_FOR_LUMICAST";
inline constexpr char kLumicastRtspPort[] = "IP_PORT_FOR_LUMICAST_RTSP";
// Begins with the whole of kLumicastRtspPort, and without LUMICAST_ it would be kRtspOverHttpPort
// of table F. Three settings hang on small differences in one text.
inline constexpr char kLumicastRtspOverHttpPort[] = "IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP";
inline constexpr char kWebServerHttpPort[] = "IP_PORT_FOR_WEB_SERVER_HTTP";
inline constexpr char kWebServerHttpsPort[] = "IP_PORT_FOR_WEB_SERVER_HTTPS";
inline constexpr char kTelexTifMasterInterface[] = "IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TIF_MASTER";
inline constexpr char kTelexTifMasterAddress[] = "IP_ADDRESS_FOR_TELEX_TIF_MASTER";
// Trunk and TIF masters are separate settings with matching keys, though one constant,
// CSystemSettings::kTelexDefaultPort, is the default port for both.
inline constexpr char kTelexTifMasterPort[] = "IP_PORT_FOR_TELEX_TIF_MASTER_DATA";
inline constexpr char kTelexTifMasterBackupAddress[] = "IP_ADDRESS_FOR_TELEX_TIF_MASTER_BACKUP";
inline constexpr char kTelexTifMasterBackupPort[] = "IP_PORT_FOR_TELEX_TIF_MASTER_BACKUP";
inline constexpr char kVoiceActivityTextColor[] = "VOICE_ACTIVITY_INDICATION_TEXT_COLOR";
inline constexpr char kVoiceActivityBackgroundColor[] = "VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR";
inline constexpr char kAudioOutputLevelGainStep[] = "AUDIO_OUTPUT_LEVEL_GAIN_STEP";  // also table C
inline constexpr char kSipDomainName[] = "SIP_DOMAIN_NAME";
inline constexpr char kSipDomainAuthentication[] = "SIP_DOMAIN_AUTHENTICATION";
// Differs from kSipRegistrationExpirationTime in table E by the word DELAY alone. This one is
// system-wide and that one belongs to a SIP client; swapping the two constants would compile
// without complaint.
inline constexpr char kSipRegistrationExpirationDelay[] = "SIP_REGISTRATION_EXPIRATION_DELAY_TIME_IN_SECONDS";
// Neither this key nor kFailoverAutomaticFailbackTime states a unit, unlike the keys ending in
// _IN_SECONDS or _IN_HOURS, so the unit has to be taken from the code that uses the value.
inline constexpr char kFailoverActivationDelay[] = "FAILOVER_ACTIVATION_DELAY";
inline constexpr char kFailoverAutomaticFailbackType[] = "FAILOVER_AUTOMATIC_FAILBACK_TYPE";
inline constexpr char kFailoverAutomaticFailbackTime[] = "FAILOVER_AUTOMATIC_FAILBACK_TIME";
inline constexpr char kConfigurationArchiveInterval[] = "CONFIGURATION_ARCHIVE_INTERVAL_TIME_IN_HOURS";
// Bits 0..5 of the battery-message set, 5 % steps from 5 to 30.
inline constexpr const char* kBatteryLevelMessages[6] = {
    "BATTERY_LEVEL_MESSAGE_5_PERCENT",  "BATTERY_LEVEL_MESSAGE_10_PERCENT", "BATTERY_LEVEL_MESSAGE_15_PERCENT",
    "BATTERY_LEVEL_MESSAGE_20_PERCENT", "BATTERY_LEVEL_MESSAGE_25_PERCENT", "BATTERY_LEVEL_MESSAGE_30_PERCENT"};
inline constexpr char kAllowAssignmentOfSelectorForSelf[] = "ALLOW_ASSIGNMENT_OF_SELECTOR_FOR_SELF";
// Only the id has a key; none here holds the checksum. CSystemSettings::SetClientConnectSound
// works the sum out from the sound file, so an id read back has to go through that setter to keep
// the pair in step. The same holds for the disconnect sound.
inline constexpr char kClientConnectSoundId[] = "CLIENT_CONNECT_SOUND_RESOURCE_ID";
inline constexpr char kClientDisconnectSoundId[] = "CLIENT_DISCONNECT_SOUND_RESOURCE_ID";

// External-system sections (SYSTEM_TYPE and SYSTEM_INDEX also in table A).
inline constexpr char kSystemType[] = "SYSTEM_TYPE";
// Has meaning only together with kSystemType: an index such as 31 does not say by itself which
// kind of system it counts.
inline constexpr char kSystemIndex[] = "SYSTEM_INDEX";
inline constexpr char kSystemName[] = "SYSTEM_NAME";

// [USER_INTERFACE_SETTINGS]
inline constexpr char kUiTopBorderBackgroundColor[] = "UI_TOP_BORDER_BACKGROUND_COLOR";
// Nine colour keys stand in this group, while the colour numbers CSystemSettings accepts run 0..7.
// A key's place in the list is therefore not its colour number.
inline constexpr char kUiBottomBorderBackgroundColor[] = "UI_BOTTOM_BORDER_BACKGROUND_COLOR";
inline constexpr char kUiSelectorWindowBackgroundColor[] = "UI_SELECTOR_WINDOW_BACKGROUND_COLOR";
inline constexpr char kUiNormalTextForegroundColor[] = "UI_SELECTOR_NORMAL_TEXT_FOREGROUND_COLOR";
inline constexpr char kUiNormalTextBackgroundColor[] = "UI_SELECTOR_NORMAL_TEXT_BACKGROUND_COLOR";
inline constexpr char kUiIlluminatedTextForegroundColor[] = "UI_SELECTOR_ILLUMINATED_TEXT_FOREGROUND_COLOR";
inline constexpr char kUiIlluminatedTextBackgroundColor[] = "UI_SELECTOR_ILLUMINATED_TEXT_BACKGROUND_COLOR";
inline constexpr char kUiDisabledTextForegroundColor[] = "UI_SELECTOR_DISABLED_TEXT_FOREGROUND_COLOR";
inline constexpr char kUiDisabledTextBackgroundColor[] = "UI_SELECTOR_DISABLED_TEXT_BACKGROUND_COLOR";
inline constexpr char kUiSelectorVerticalSpacing[] = "UI_SELECTOR_VERTICAL_SPACING";
// Only the text carries the misspelling; the constant's own name is spelled correctly. Searching
// the sources for HORIZONTAL in capitals does not find this key.
inline constexpr char kUiSelectorHorizontalSpacing[] = "UI_SELECTOR_HORTIZONTAL_SPACING";
// Files 0..2 of the record: window background, selector background, logo.
inline constexpr const char* kUiFileNames[3] = {"UI_SELECTOR_WINDOW_BACKGROUND_FILENAME",
                                                "UI_SELECTOR_BACKGROUND_FILENAME", "UI_LOGO_FILENAME"};

// Table A: identity keys of every label section.
inline constexpr char kLabelId[] = "LABEL_ID";
inline constexpr char kLabelCategory[] = "LABEL_CATEGORY";
inline constexpr char kLabelIndex[] = "LABEL_INDEX";
inline constexpr char kLabelType[] = "LABEL_TYPE";
inline constexpr char kDescription[] = "DESCRIPTION";
inline constexpr char kSelectorName[] = "SELECTOR_NAME";
// Extends kSelectorName. Where a line is matched by its beginning, this longer key must be tried
// first, or it would be read as SELECTOR_NAME.
inline constexpr char kSelectorNameListenOnly[] = "SELECTOR_NAME_LISTEN_ONLY";
inline constexpr char kExternalNameLong[] = "EXTERNAL_NAME_LONG";
inline constexpr char kExternalNameShort[] = "EXTERNAL_NAME_SHORT";
inline constexpr char kSelectorAssignmentRestriction[] = "SELECTOR_ASSIGNMENT_RESTRICTION";
// Kept per label section, unlike the UI_SELECTOR text colours of [USER_INTERFACE_SETTINGS], which
// are system-wide.
inline constexpr char kSelectorTextForegroundColor[] = "SELECTOR_TEXT_FOREGROUND_COLOR";
inline constexpr char kSelectorTextBackgroundColor[] = "SELECTOR_TEXT_BACKGROUND_COLOR";

// Table B: client keys.
inline constexpr char kLastConnectTime[] = "LAST_CONNECT_TIME";
inline constexpr char kLoginName[] = "LOGIN_NAME";
inline constexpr char kLoginPassword[] = "LOGIN_PASSWORD";
inline constexpr char kPartyLineOperation[] = "PARTY_LINE_OPERATION";
inline constexpr char kLatchDisable[] = "LATCH_DISABLE";  // also table I and a selector option
inline constexpr char kIfbDestination[] = "IFB_DESTINATION";
inline constexpr char kIsoDestination[] = "ISO_DESTINATION";
inline constexpr char kAllowAnonymousLogin[] = "ALLOW_ANONYMOUS_LOGIN";
inline constexpr char kUseDomainAuthentication[] = "USE_DOMAIN_AUTHENTICATION";
inline constexpr char kShowSelectorWhenOffline[] = "SHOW_SELECTOR_WHEN_OFFLINE";
// ASSIGNMENTS is plural here but singular in kSelectorAssignmentRestriction and in the selector
// assignment button; the S is part of the key.
inline constexpr char kSelectorAssignmentsTemplate[] = "SELECTOR_ASSIGNMENTS_TEMPLATE";
inline constexpr char kAudioSettingsTemplate[] = "AUDIO_SETTINGS_TEMPLATE";
inline constexpr char kClientOptionsTemplate[] = "CLIENT_OPTIONS_TEMPLATE";
inline constexpr char kAssociatedFourwire[] = "ASSOCIATED_FOURWIRE";
inline constexpr char kRtsAlphaFunctionType[] = "RTS_ALPHA_FUNCTION_TYPE";
inline constexpr char kRtsAlphaFunctionIndex[] = "RTS_ALPHA_FUNCTION_INDEX";
// A client key despite its LABEL_ start, which it shares with the identity keys of table A.
inline constexpr char kLabelDisabled[] = "LABEL_DISABLED";
inline constexpr char kAllowMemberAssignmentToMultiplePartyLines[] = "ALLOW_MEMBER_ASSIGMENT_TO_MULTIPLE_PARTY_LINES";
// Spelled correctly here, while kAdministratorPrivileges in table D is written PRIVELEGES. The two
// must not be brought into line.
inline constexpr char kOverseerPrivileges[] = "OVERSEER_PRIVILEGES";

// Table C: audio settings.
inline constexpr char kAudioCodec[] = "AUDIO_CODEC";
// BodyAudioRefusal looks this key up beside kAudioCodec, because a codec may be creatable at one
// rate and not at another. A body that gives only one of the two is checked with the held value of
// the other.
inline constexpr char kAudioEncodeSampleRate[] = "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ";
inline constexpr char kAudioEncodingComplexity[] = "AUDIO_ENCODING_COMPLEXITY";
inline constexpr char kAudioEncodingQuality[] = "AUDIO_ENCODING_QUALITY";
inline constexpr char kSilenceSuppressionTime[] = "SILENCE_SUPPRESSION_TIME_IN_MS";
inline constexpr char kAudioFramesPerPacket[] = "AUDIO_FRAMES_PER_PACKET";
inline constexpr char kAudioAgcEnable[] = "AUDIO_AGC_ENABLE";
inline constexpr char kAudioAgcThreshold[] = "AUDIO_AGC_THRESHOLD";
inline constexpr char kAudioInputLevelGainStep[] = "AUDIO_INPUT_LEVEL_GAIN_STEP";
inline constexpr char kAudioVariableBitRate[] = "AUDIO_VARIABLE_BIT_RATE";
inline constexpr char kAudioJitterBufferSize[] = "AUDIO_JITTER_BUFFER_SIZE_IN_MS";
// A key of its own, not a special value of kAudioJitterBufferSize, so a section can carry both a
// size in ms and the automatic choice.
inline constexpr char kAudioJitterBufferSizeAutomatic[] = "AUDIO_JITTER_BUFFER_SIZE_AUTOMATIC";
inline constexpr char kAudioCaptureBufferSize[] = "AUDIO_CAPTURE_BUFFER_SIZE_IN_MS";
inline constexpr char kAudioPacketResequencerDepth[] = "AUDIO_PACKET_RESEQUENCER_DEPTH";
inline constexpr char kAudioEchoCancellation[] = "AUDIO_ECHO_CANCELLATION";
inline constexpr char kAudioEchoCancellationTailLength[] = "AUDIO_ECHO_CANCELLATION_TAIL_LENGTH";
inline constexpr char kSpeakerDimReductionStep[] = "SPEAKER_DIM_REDUCTION_STEP";
inline constexpr char kAudioEncryptionMethod[] = "AUDIO_ENCRYPTION_METHOD";
inline constexpr char kRtpAudioPort[] = "IP_PORT_FOR_RTP_AUDIO";

// Table D: panel (and every other non-SIP, non-RTSP) options.
inline constexpr char kHideDisabledSelectors[] = "HIDE_DISABLED_SELECTORS";
inline constexpr char kHideSelectorLegends[] = "HIDE_SELECTOR_LEGENDS";
inline constexpr char kShowVoiceActivityIndication[] = "SHOW_VOICE_ACTIVITY_INDICATION";
inline constexpr char kShowVoiceActivityOnListensOnly[] = "SHOW_VOICE_ACTIVITY_INDICATION_ON_LISTENS_ONLY";
inline constexpr char kSplitSelectorCenterZone[] = "SPLIT_SELECTOR_CENTER_ZONE";
inline constexpr char kRingToneDisable[] = "RING_TONE_DISABLE";
inline constexpr char kGeoMappingDisable[] = "GEO_MAPPING_DISABLE";
inline constexpr char kGeoMappingLatitude[] = "GEO_MAPPING_LATITUDE";
// Latitude and longitude are separate keys, so a section can carry one without the other.
inline constexpr char kGeoMappingLongitude[] = "GEO_MAPPING_LONGITUDE";
// Panel buttons 0..6 (PanelButton).
inline constexpr const char* kPanelButtons[7] = {"PARTY_LINE_ASSIGNMENT_BUTTON",   "SELECTOR_VOLUME_ADJUSTMENT_BUTTONS",
                                                 "DIAL_PAD_BUTTON",                "SELECTOR_ASSIGNMENT_BUTTON",
                                                 "REVEAL_HIDDEN_SELECTORS_BUTTON", "GEO_MAPPING_BUTTON",
                                                 "SELECTOR_RELOCATION_BUTTON"};
// The seven button keys above are picked by number, so their order carries meaning: entry 5 is
// GEO_MAPPING_BUTTON, and inserting a key before it would shift that one to 6. From here on each
// option has a constant of its own again.
inline constexpr char kAutomaticPageSwitchOnCallNotification[] = "AUTOMATIC_PAGE_SWITCH_ON_CALL_NOTIFICATION";
inline constexpr char kPlaySelectorActivationMessages[] = "PLAY_SELECTOR_ACTIVATION_MESSAGES";
inline constexpr char kPlayClientConnectionSounds[] = "PLAY_CLIENT_CONNECTION_SOUNDS";
inline constexpr char kPlayBatteryStatusMessages[] = "PLAY_BATTERY_STATUS_MESSAGES";
inline constexpr char kRestartInBackground[] = "RESTART_IN_BACKGROUND";
inline constexpr char kOperateAsBeltpack[] = "OPERATE_AS_BELTPACK";
inline constexpr char kDisableIntegratedMicrophoneAndSpeaker[] = "DISABLE_INTEGRATED_MICROPHONE_AND_SPEAKER";
inline constexpr char kVoiceActivityDetectionTime[] = "VOICE_ACTIVITY_DETECTION_TIME_IN_MS";  // also table E
inline constexpr char kVoiceActivityDetectionOffDelay[] = "VOICE_ACTIVITY_DETECTION_OFF_DELAY_TIME_IN_MS";  // and E
// In ms, whereas kRtpTimeout in table E is in seconds: five seconds is 5000 here and 5 there.
inline constexpr char kConnectionTimeout[] = "CONNECTION_TIMEOUT_IN_MS";
inline constexpr char kAlwaysRestoreTalksOnReconnect[] = "ALWAYS_RESTORE_TALKS_ON_RECONNECT";
inline constexpr char kAlwaysRestoreListensOnReconnect[] = "ALWAYS_RESTORE_LISTENS_ON_RECONNECT";
// Talk and listen each have a pair of keys: an ALWAYS_RESTORE one and a RESTORE one with a time.
// The time keys name no unit.
inline constexpr char kRestoreTalkTimeAfterDisconnect[] = "RESTORE_TALK_TIME_AFTER_DISCONNECT";
inline constexpr char kRestoreListenTimeAfterDisconnect[] = "RESTORE_LISTEN_TIME_AFTER_DISCONNECT";
inline constexpr char kActivateTalkSelectorOnCallNotification[] = "ACTIVATE_TALK_SELECTOR_ON_CALL_NOTIFICATION";
// Only the first word, ASSIGN against ACTIVATE, sets this apart from the key before it.
inline constexpr char kAssignTalkSelectorOnCallNotification[] = "ASSIGN_TALK_SELECTOR_ON_CALL_NOTIFICATION";
inline constexpr char kAdministratorPrivileges[] = "ADMINISTRATOR_PRIVELEGES";
inline constexpr char kAutoAnswerRingCount[] = "AUTO_ANSWER_RING_COUNT";
inline constexpr char kRtspStreamingMethod[] = "RTSP_STREAMING_METHOD";  // also table F

// Table E: SIP client options.
inline constexpr char kSipInboundSessionActivation[] = "SIP_INBOUND_SESSION_ACTIVATION";
inline constexpr char kSipInboundSessionDeactivation[] = "SIP_INBOUND_SESSION_DEACTIVATION";
inline constexpr char kSipOutboundSessionActivation[] = "SIP_OUTBOUND_SESSION_ACTIVATION";
inline constexpr char kSipOutboundSessionDeactivation[] = "SIP_OUTBOUND_SESSION_DEACTIVATION";
inline constexpr char kSipAutomaticDialSequence[] = "SIP_AUTOMATIC_DIAL_SEQUENCE";
inline constexpr char kSipSendSdpWithInviteRequest[] = "SIP_SEND_SDP_WITH_INVITE_REQUEST";
inline constexpr char kSipUseSdpForRtpDestination[] = "SIP_USE_SDP_FOR_RTP_DESTINATION";
inline constexpr char kSipUsePhoneNumberAsCallerId[] = "SIP_USE_PHONE_NUMBER_AS_CALLER_ID";
inline constexpr char kSipUseRtpPacketsForVoiceActivity[] = "SIP_USE_RTP_PACKETS_FOR_VOICE_ACTIVITY_DETECTION";
// A delay in ms for SIP clients; the similar kAutoAnswerRingCount of table D counts rings instead,
// so a number cannot be moved from one to the other.
inline constexpr char kAutoAnswerDelayTime[] = "AUTO_ANSWER_DELAY_TIME_IN_MS";
// Three keys can supply this value: this one, SIP_USER_NAME and the part of SIP_TARGET_URI before
// the @.
inline constexpr char kSipTargetUserName[] = "SIP_TARGET_USER_NAME";
inline constexpr char kSipTargetPrimaryHost[] = "SIP_TARGET_PRIMARY_HOST";
// No older key in this list leads here: SIP_HOST and the host part of SIP_TARGET_URI both mean the
// primary host.
inline constexpr char kSipTargetSecondaryHost[] = "SIP_TARGET_SECONDARY_HOST";
inline constexpr char kSipServerAddress[] = "IP_ADDRESS_FOR_SIP_SERVER";
inline constexpr char kSipServerPort[] = "IP_PORT_FOR_SIP_SERVER";
inline constexpr char kStunServerAddress[] = "IP_ADDRESS_FOR_STUN_SERVER";
inline constexpr char kStunServerPort[] = "IP_PORT_FOR_STUN_SERVER";
inline constexpr char kRingToneFileName[] = "RING_TONE_FILE_NAME";
inline constexpr char kAnswerSoundFileName[] = "ANSWER_SOUND_FILE_NAME";
// G.722 samples at 16 kHz, but its standard RTP clock runs at 8 kHz. Over a 20 ms packet the
// timestamp advances by 160 at 8 kHz and by 320 at 16 kHz, so both ends must count the same way.
inline constexpr char kUse16KhzForG722Timestamp[] = "USE_16KHZ_FOR_G722_TIMESTAMP";
inline constexpr char kInternalSipClientUserNamePrefix[] = "INTERNAL_SIP_CLIENT_USER_NAME_PREFIX";
inline constexpr char kSipRegistrationExpirationTime[] = "SIP_REGISTRATION_EXPIRATION_TIME_IN_SECONDS";
inline constexpr char kSipSessionExpirationTime[] = "SIP_SESSION_EXPIRATION_TIME_IN_SECONDS";
inline constexpr char kRtpTimeout[] = "RTP_TIMEOUT_IN_SECONDS";
inline constexpr char kRtpKeepAliveMethod[] = "RTP_KEEP_ALIVE_METHOD";
// The payload type is a 7-bit field of the RTP header, so a usable number lies in 0..127.
inline constexpr char kRtpKeepAlivePayloadType[] = "RTP_KEEP_ALIVE_PAYLOAD_TYPE";
inline constexpr char kAutoAnswerAccessCode[] = "AUTO_ANSWER_ACCESS_CODE";
inline constexpr char kDigitOnInterfaceActivation[] = "DIGIT_TO_SEND_ON_INTERFACE_ACTIVATION";
inline constexpr char kDigitOnInterfaceDeactivation[] = "DIGIT_TO_SEND_ON_INTERFACE_DEACTIVATION";

// Table F: RTSP video sources.
inline constexpr char kRtspOverHttpPort[] = "IP_PORT_FOR_RTSP_AND_RTP_OVER_HTTP";
inline constexpr char kRtspUri[] = "RTSP_URI";

// Table G: selector list.
inline constexpr char kSelectorActivation[] = "SELECTOR_ACTIVATION";
inline constexpr char kSelectorsPerRow[] = "SELECTORS_PER_ROW";
inline constexpr char kDefaultSelectorsToLatchDisable[] = "DEFAULT_SELECTOR_ASSIGNMENTS_TO_LATCH_DISABLE";
// The shortest of a family: SELECTOR_TALK, SELECTOR_LISTEN and SELECTORS_PER_ROW all begin with
// it. It has to be matched as a whole key, or tried after the longer ones.
inline constexpr char kSelector[] = "SELECTOR";
inline constexpr char kSelectorTalk[] = "SELECTOR_TALK";
inline constexpr char kSelectorListen[] = "SELECTOR_LISTEN";

// Table H: gains and listen lists.
inline constexpr char kSelectorVolumeGain[] = "SELECTOR_VOLUME_GAIN";
inline constexpr char kForcedListen[] = "FORCED_LISTEN";
inline constexpr char kBlockedListen[] = "BLOCKED_LISTEN";
inline constexpr char kNearbyListen[] = "NEARBY_LISTEN";

// Table I: party lines and fixed groups.
inline constexpr char kAppendDescriptionToMemberSelectorName[] = "APPEND_DESCRIPTION_TO_MEMBER_SELECTOR_NAME";
inline constexpr char kMember[] = "MEMBER";

// Older key names, read but never written (the current key in the comment).
inline constexpr char kPrimaryServerAddressOld[] = "IP_ADDRESS";                         // kPrimaryServerAddress
inline constexpr char kPrimaryServerDataPortOld[] = "IP_PORT_FOR_DATA";                  // kPrimaryServerDataPort
// With two older spellings, a reader has three texts to try for the primary data port, the current
// key included. The audio port below is the same case.
inline constexpr char kPrimaryServerDataPortOld2[] = "IP_PORT_FOR_DATA_TRANSPORT";       // kPrimaryServerDataPort
inline constexpr char kPrimaryServerAudioPortOld[] = "IP_PORT_FOR_AUDIO";                // kPrimaryServerAudioPort
inline constexpr char kPrimaryServerAudioPortOld2[] = "IP_PORT_FOR_AUDIO_TRANSPORT";     // kPrimaryServerAudioPort
// Also the opening of kSipServerPort (IP_PORT_FOR_SIP_SERVER) in table E. Only a whole-key
// comparison keeps a client's SIP server port from being taken for the primary server's own port.
inline constexpr char kPrimaryServerSipPortOld[] = "IP_PORT_FOR_SIP";                    // kPrimaryServerSipPort
// A stored 16000 stays 16000. Multiplying by 1000 because the key says KHZ would give 16000000,
// far beyond the 16 bits to which BodyAudioRefusal narrows a rate.
inline constexpr char kAudioEncodeSampleRateOld[] = "AUDIO_SAMPLE_FREQUENCY_IN_KHZ";     // number kept as it is
inline constexpr char kSilenceSuppressionTimeOld[] = "SILENCE_SUPPRESSION_IN_SECONDS";   // number kept as it is
inline constexpr char kAudioFramesPerPacketOld[] = "AUDIO_PACKET_MAX_PER_TRANSMISSION";  // number kept as it is
// The division turns a time into a count: 60 ms per packet becomes 3. Unlike the three entries
// above, the number cannot be copied over unchanged.
inline constexpr char kAudioTimeSlicePerPacketOld[] = "AUDIO_TIME_SLICE_PER_PACKET_IN_MS";  // number / 20
inline constexpr char kAudioInputLevelGainStepOld[] = "AUDIO_INPUT_LEVEL";
inline constexpr char kAudioOutputLevelGainStepOld[] = "AUDIO_OUTPUT_LEVEL";
inline constexpr char kAudioJitterBufferSizeOld[] = "AUDIO_JITTER_BUFFER_MIN_SIZE_IN_MS";
inline constexpr char kAudioPacketResequencerDepthOld[] = "AUDIO_PACKET_RESEQUENCER_MAX_DEPTH";
// Also the opening of the system-wide keys kVoiceActivityTextColor and
// kVoiceActivityBackgroundColor, so a match by beginning would take a colour for this switch.
inline constexpr char kShowVoiceActivityIndicationOld[] = "VOICE_ACTIVITY_INDICATION";
inline constexpr char kSipTargetUserNameOld[] = "SIP_USER_NAME";
// One line feeds two current settings: "user1@host1" gives user1 to kSipTargetUserName and host1
// to kSipTargetPrimaryHost, while "@host1" has no user part and gives only the host.
inline constexpr char kSipTargetUriOld[] = "SIP_TARGET_URI";  // "user@host" or "@host": user and primary host
inline constexpr char kSipTargetPrimaryHostOld[] = "SIP_HOST";
inline constexpr char kAssociatedFourwireOld[] = "SIP_ASSOCIATED_FOURWIRE_NAME";
// FOURWIRE and 4WIRE are both older forms of kAssociatedFourwire, which has neither the SIP_ start
// nor the _NAME ending, so each spelling needs its own comparison.
inline constexpr char kAssociatedFourwireOld2[] = "SIP_ASSOCIATED_4WIRE_NAME";
// Starts with the whole text of kSelectorActivation, which is still a current key, so the two must
// be compared in full.
inline constexpr char kSelectorActivationOnClientDisconnectOld[] = "SELECTOR_ACTIVATION_ON_CLIENT_DISCONNECT";
inline constexpr char kInterfaceTypeOld[] = "INTERFACE_TYPE";  // word of kInterfaceTypeWords: a client type

}  // namespace orun::cfgkey
