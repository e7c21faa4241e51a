/*
 * Carries one client's session from login to logout: it turns the configuration into codec and
 * receive settings, keeps the online and active marks, applies talk and listen requests, and sends
 * indications to the client or to the online panels. Changes that affect audio set marks which
 * share this client's bit in the session table, and the Resolve methods pass the work to
 * CSessionResolver. Activation resets the session state before audio is marked active;
 * deactivation takes that mark away first and then undoes the rest. Most methods look up the
 * configuration at each call and do little or nothing without one.
 */
#include "server/session/CClientSession.h"

#include <algorithm>
#include <cstring>

#include "common/records/ClientTypes.h"
#include "common/net/ControlFrame.h"
#include "common/base/StringHelpers.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/channel/CAudioReceiveProcessor.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionPropagation.h"
#include "server/session/CSessionResolver.h"
#include "server/session/CSessionTables.h"
#include "server/session/CallNotificationRules.h"
#include "server/session/ISessionLinks.h"
#include "server/session/SessionMessages.h"

namespace orun {
namespace {

constexpr std::uint32_t kSnmpClientGoneTrap = 2;
constexpr std::size_t kSnmpTrapNameBytes = 19;
constexpr std::uint32_t kSelectorStatusSip = 1;
// A reconnect timer "runs" from logout until the next login; its period only
// needs to be non-zero.
constexpr std::uint32_t kReconnectTimerPeriodMs = 0xFFFFFFFFu;

std::uint32_t TraceId(int client) { return TraceCode(kTraceClientState, static_cast<std::uint32_t>(client)); }

// Forwards selector switching to the session (which has no base class).
class CActivationTarget final : public ISelectorActivationTarget {
 public:
  explicit CActivationTarget(CClientSession& session) : m_session(session) {}
  void ActivateSelectors(int flags) override { m_session.ActivateSelectors(flags); }
  void DeactivateSelectors(int flags) override { m_session.DeactivateSelectors(flags); }

 private:
  CClientSession& m_session;
};

}  // namespace

// The mix, talker and listener sets have one bit per client, while the set of label records
// already sent has one bit per label, so the two kinds of index must not be mixed.
CClientSession::CClientSession(int clientIndex, const SessionEnvironment& environment)
    : m_queue(kServerSessionQueueCapacity),
      m_clientIndex(clientIndex),
      m_environment(environment),
      m_audio(clientIndex),
      m_prompts(clientIndex, environment),
      m_mixSet(kMaxClients),
      m_mixerMixSet(kMaxClients),
      m_talkersAtLogout(kMaxClients),
      m_listenersAtLogout(kMaxClients),
      m_requests(clientIndex, environment),
      m_labelRecordsSent(kMaxLabels) {
  // Without a session table, or with an index outside the client range, the shared marks stay
  // unconnected; the index is divided into a word and a bit below and must be valid for that.
  if (environment.sessions && IsClientIndex(clientIndex)) {
    // Sixty-four clients share a word: client 70 uses word 1 and bit 6.
    m_audio.SetPlayingMark(&environment.sessions->PlayingTalkers()[static_cast<std::size_t>(clientIndex / 64)],
                           std::uint64_t{1} << (clientIndex % 64));
    m_audio.SetMixerClients(&environment.sessions->MixerClients());
    // Talk, listen and mix changes set the same bit, so one look at the word tells that this
    // session has something to resolve.
    std::atomic<std::uint64_t>* word = &environment.sessions->SessionsToResolve()[static_cast<std::size_t>(clientIndex / 64)];
    const std::uint64_t bit = std::uint64_t{1} << (clientIndex % 64);
    m_requests.TalkChanged().SetMark(word, bit);
    m_requests.ListenChanged().SetMark(word, bit);
    m_resolveAudio.SetMark(word, bit);
  }
  // A stopped timer means that no logout has been timed yet, and IsRestoreAllowed then applies no
  // time limit.
  m_reconnectTimer.Stop();
  for (auto& gain : m_selectorGains) gain.store(0, std::memory_order_relaxed);
  for (auto& gain : m_workingGains) gain.store(kNoSelectorGain, std::memory_order_relaxed);
  for (auto& gain : m_mixerGains) gain.store(kNoSelectorGain, std::memory_order_relaxed);
}

CClientSession::~CClientSession() = default;

std::int16_t CClientSession::LabelId() const {
  CConfigurationData* configuration = Configuration();
  return configuration ? configuration->ResolveLabelId(m_clientIndex) : kNoLabel;
}

// Falls back to a made-up name such as "Client 12" when there is no label record, so traces and
// thread names have some text.
std::string CClientSession::LabelText() const {
  CConfigurationData* configuration = Configuration();
  if (configuration && configuration->GetLabelRecord(m_clientIndex)) return configuration->GetLabelText(m_clientIndex, 0, true);
  return "Client " + std::to_string(m_clientIndex);
}

// --- Audio resources ---------------------------------------------------------

bool CClientSession::AllocateAudioBuffers() {
  CConfigurationData* configuration = Configuration();
  if (!configuration || !configuration->GetLabelRecord(m_clientIndex)) return false;
  return m_audio.AllocateBuffers(configuration->System().Options().audioMixSampleRateHz, LabelText());
}

// Collects the codec setup from the client's audio settings and the system's mixing rate; without
// a configuration or audio settings no codec is created.
bool CClientSession::CreateAudioCodec(int codec, std::uint32_t clientRateHz) {
  CConfigurationData* configuration = Configuration();
  if (!configuration) return false;
  const tagAudioSettings* audio = configuration->AudioSettings().Get(m_clientIndex);
  if (!audio) return false;
  SessionCodecSetup setup;
  setup.codec = codec;
  setup.clientRateHz = clientRateHz;
  setup.systemRateHz = configuration->System().Options().audioMixSampleRateHz;
  setup.quality = static_cast<std::int8_t>(audio->encodingQuality);
  setup.complexity = static_cast<std::int8_t>(audio->encodingComplexity);
  setup.encryption = audio->encryptionMethod;
  const std::uint8_t type = configuration->ClientTypeOf(m_clientIndex);
  setup.sip = IsSipType(type);
  // Gain control and voice detection are filled in for SIP clients; other types keep the defaults
  // of SessionCodecSetup.
  if (setup.sip) {
    setup.agc = audio->agcEnable != 0;
    setup.agcThreshold = audio->agcThreshold;
    std::uint16_t vadMs = 0;
    bool equalsDefault = false;
    configuration->GetVoiceActivityDetectionTime(m_clientIndex, vadMs, equalsDefault);
    const tagSipClientOptions* sip = configuration->ClientOptions().Sip(m_clientIndex);
    // Detection in the codec is off when RTP packets serve for it or when the time is 0. With 300
    // ms it is on without the flag and off with it.
    const bool rtpVad = sip && (sip->flags & kSipUseRtpPacketsForVoiceActivityDetection);
    setup.voiceActivityDetection = !rtpVad && vadMs != 0;
  }
  return m_audio.CreateCodec(setup);
}

namespace {

// Carries the defaults too: without a configuration or audio settings, 2 frames per packet remain.
struct AudioStart {
  AudioReceiveSettings settings;
  int framesPerPacket = 2;
};

// The client's receive settings and frames per packet, from its audio
// settings (the frame duration is the codec's, filled in by CSessionAudio).
AudioStart AudioStartOf(CConfigurationData* configuration, int client) {
  AudioStart start;
  AudioReceiveSettings& settings = start.settings;
  int& framesPerPacket = start.framesPerPacket;
  if (configuration) {
    settings.systemRateHz = configuration->System().Options().audioMixSampleRateHz;
    if (const tagAudioSettings* audio = configuration->AudioSettings().Get(client)) {
      settings.sequencer.resequencerDepth = audio->packetResequencerDepth;
      // A stored 0 becomes 1, so a packet holds at least one frame; a stored 3 stays 3.
      framesPerPacket = audio->framesPerPacket ? audio->framesPerPacket : 1;
      settings.sequencer.automaticJitter = (audio->flags & kJitterBufferSizeAutomatic) != 0;
      settings.sequencer.jitterMs = audio->jitterBufferSizeMs;
    }
  }
  // Set after the branches so that the sequencer gets the same number the caller passes on,
  // including the default of 2.
  settings.sequencer.framesPerPacket = framesPerPacket;
  return start;
}

}  // namespace

bool CClientSession::StartAudioThreads(std::uint32_t address, std::uint16_t port, CIpSocket2& socket) {
  const AudioStart start = AudioStartOf(Configuration(), m_clientIndex);
  return m_audio.StartThreads(address, port, socket, start.settings, start.framesPerPacket, LabelText().c_str());
}

// Reads the settings again, so a configuration edit takes effect here; address, port and socket
// are not given anew.
bool CClientSession::RestartAudioThreads() {
  const AudioStart start = AudioStartOf(Configuration(), m_clientIndex);
  return m_audio.RestartThreads(start.settings, start.framesPerPacket, LabelText().c_str());
}

// Takes codec and encoding rate from the present settings, and fails when the client has no audio
// settings.
bool CClientSession::RecreateAudioCodec() {
  CConfigurationData* configuration = Configuration();
  const tagAudioSettings* audio = configuration ? configuration->AudioSettings().Get(m_clientIndex) : nullptr;
  return audio && CreateAudioCodec(audio->codec, audio->encodeSampleRateHz);
}

// --- Connection events -------------------------------------------------------

bool CClientSession::IsOnTalkSelectorActivation() const {
  CConfigurationData* configuration = Configuration();
  return configuration && configuration->IsSipOutboundActivationOnTalkSelector(m_clientIndex);
}

void CClientSession::SetOnline(bool online) { Tables().SetOnline(m_clientIndex, online); }

// Keeps the session's own flag and the mixer's copy in step, so the state should be changed
// through here. Becoming active also asks for a new resolution of the mix; becoming inactive does
// not.
void CClientSession::SetActive(bool active) {
  m_active.store(active, std::memory_order_release);
  if (m_environment.sessions) m_environment.sessions->MixerClients().SetActive(m_clientIndex, active);
  if (active) m_resolveAudio.Mark();
}

void CClientSession::SetAudioActive(bool active) {
  m_audioActive.store(active, std::memory_order_release);
  if (m_environment.sessions) m_environment.sessions->MixerClients().SetAudioActive(m_clientIndex, active);
}

// A SIP client that is not activated by a talk selector is left untouched here, because
// OnActivated marks it active and online. With talk selector activation it counts as online from
// login, before a call exists.
void CClientSession::OnLogin() {
  if (!IsSipType(ClientType())) {
    SetActive(true);
  } else if (IsOnTalkSelectorActivation()) {
    SetActive(true);
    SetOnline(true);
  }
}

// Mirrors OnLogin for the SIP case: without talk selector activation the marks are left to
// OnDeactivated.
void CClientSession::OnLogout() {
  if (!IsSipType(ClientType()) || IsOnTalkSelectorActivation()) {
    SetActive(false);
    SetOnline(false);
  }
  // Cleared for every client type, so a request meant for this connection does not carry over to
  // the next.
  m_disconnectRequested.store(false, std::memory_order_release);
}

void CClientSession::OnActivated() {
  CConfigurationData* configuration = Configuration();
  // Asks the configuration first, since the stored type is refreshed only by ResetSessionState
  // below and may still be that of an earlier connection.
  const std::uint8_t type = configuration ? configuration->ClientTypeOf(m_clientIndex) : ClientType();
  if (IsSipType(type)) {
    ResetSessionState();
    if (IsOnTalkSelectorActivation()) {
      // The client is already active and online from login, so the panels are told instead that
      // its selector status is now 1; OnDeactivated sends 0.
      BroadcastSelectorStatus(kSelectorStatusSip, 1);
    } else {
      SetActive(true);
      SetOnline(true);
    }
  } else if (IsPortlinkType(type) || IsPanelType(type)) {
    ResetSessionState();
  }
  m_environment.presence->SetGeoMappingClientPresent(m_clientIndex, PeerAddress());
  // Comes last, so audio is not marked active while the state is still being reset.
  SetAudioActive(true);
}

// Undoes OnActivated, starting with the audio mark. SIP clients are fully reset here, while for
// other types this method does not call ResetAfterLogout.
void CClientSession::OnDeactivated() {
  SetAudioActive(false);
  m_environment.presence->SetGeoMappingClientAbsent(m_clientIndex);
  // Uses the stored type rather than the configured one, so an edit during the connection does not
  // change how it is ended.
  const std::uint8_t type = ClientType();
  if (IsSipType(type)) {
    if (!IsOnTalkSelectorActivation()) {
      SetActive(false);
      SetOnline(false);
    }
    // Puts the saved name back on the label before the trap text below is taken from LabelText.
    if (m_callerId.IsShown()) ClearCallerId();
    BroadcastSelectorStatus(kSelectorStatusSip, 0);
    ResetAfterLogout();
  }
  if (IsPortlinkType(type) || IsSipType(type)) {
    // The name's first 19 bytes, whole characters only; the rest stays zero.
    char text[21] = {};
    // Kept in a local because the cut name is a view into it. At most 19 of the 21 bytes are
    // filled, so the text stays NUL-terminated; a two-byte letter starting at byte 19 is dropped
    // whole and 18 bytes remain.
    const std::string label = LabelText();
    const std::string_view name = CutUtf8Bytes(label, kSnmpTrapNameBytes);
    std::memcpy(text, name.data(), name.size());
    m_environment.presence->SendClientTrap(kSnmpClientGoneTrap, text);
  }
}

// Brings the session to its starting point for a new connection: type, activation, local requests,
// resolution sets and audio are reset first, then the change marks are set so that everything is
// worked out again.
void CClientSession::ResetSessionState() {
  CConfigurationData* configuration = Configuration();
  m_clientType.store(configuration ? configuration->ClientTypeOf(m_clientIndex) : 0, std::memory_order_release);
  m_activation.Reset();
  m_requests.ClearLocalRequests();
  // The requesters go with the resolution sets, but the request itself
  // stays: a SIP call placed by a talk is activated while that talk is on,
  // and its release (which clears the request) is what ends the call.
  m_resolution.Clear();
  // A new connection has not received label records yet; with old bits left, SendCallNotification
  // would skip sending them.
  m_labelRecordsSent.SetAll(false);
  m_mixSetChanged.store(0, std::memory_order_release);
  m_audio.PrepareForConnection();
  LoadSelectorVolumeGains();
  m_prompts.ForgetBatteryLevel();
  // Set at the end, after the sets were cleared, so that a resolution started by these marks works
  // from the reset state.
  m_requests.TalkChanged().store(1, std::memory_order_release);
  m_requests.ListenChanged().store(1, std::memory_order_release);
  m_resolveAudio.store(1, std::memory_order_release);
}

// Ends what the session still has running elsewhere before its own rows are cleared. The order
// matters: receiving stops, propagation ends, remote requests end, and then the state rows and the
// voice mark go.
void CClientSession::ResetAfterLogout() {
  // The longest period is used because the elapsed time is what counts: IsRestoreAllowed compares
  // it with the configured restore times.
  m_reconnectTimer.Start(kReconnectTimerPeriodMs);
  m_audio.SetReceiveEnabled(false);
  m_talksToItself.store(false, std::memory_order_relaxed);

  CSessionPropagation::EndAll(*this);

  CSessionTables& tables = Tables();
  const bool panel = IsPanelType(ClientType());
  // A panel's rows are held while the remote requests end and are not cleared afterwards; other
  // clients' rows are cleared. Both holds must be released again after EndRemoteRequests.
  if (panel) {
    tables.TalkStates().SetHold(m_clientIndex, true);
    tables.ListenStates().SetHold(m_clientIndex, true);
  }
  m_requests.EndRemoteRequests();
  if (panel) {
    tables.TalkStates().SetHold(m_clientIndex, false);
    tables.ListenStates().SetHold(m_clientIndex, false);
  } else {
    tables.TalkStates().ClearRow(m_clientIndex);
    tables.ListenStates().ClearRow(m_clientIndex);
  }
  // Reported as ended only if it was set, so a client that was silent causes no change.
  if (tables.IsClientVoiceActive(m_clientIndex)) tables.SetClientVoiceActivity(m_clientIndex, LabelId(), false);
  m_audio.ResetAfterLogout();
  m_labelRecordsSent.SetAll(false);
}

bool CClientSession::IsTalkRestoreAllowed() const { return IsRestoreAllowed(true); }

bool CClientSession::IsListenRestoreAllowed() const { return IsRestoreAllowed(false); }

// Decides in order: anonymous login forbids restoring, the always-restore flag allows it, a timer
// that is not running allows it, and otherwise the time since logout must be within the limit.
// Talks and listens have their own flag and limit.
bool CClientSession::IsRestoreAllowed(bool talk) const {
  CConfigurationData* configuration = Configuration();
  if (!configuration) return false;
  bool anonymous = false;
  configuration->GetLabelFlagB(m_clientIndex, kAllowAnonymousLogin, anonymous);
  // Checked before the options, so the always-restore flags cannot override it.
  if (anonymous) return false;
  const tagPanelClientOptions* options = configuration->ClientOptions().Panel(m_clientIndex);
  if (!options) return false;
  if (options->flags6 & (talk ? kAlwaysRestoreTalksOnReconnect : kAlwaysRestoreListensOnReconnect)) return true;
  if (!m_reconnectTimer.IsActive()) return true;
  // Rounds to the nearest second: with a limit of 30, a return after 30,499 ms counts as 30 and is
  // allowed, one after 30,500 ms counts as 31 and is not.
  const std::uint64_t seconds = (m_reconnectTimer.GetElapsed() + 500) / 1000;
  return (talk ? options->restoreTalkTimeAfterDisconnect : options->restoreListenTimeAfterDisconnect) >= seconds;
}

// --- Talk and listen -----------------------------------------------------------

bool CClientSession::SetTalkListen(TalkListenAction action, int labelId) { return m_requests.SetTalkListen(action, labelId); }

// Switches on the talks and listens chosen by flags, first for the client's own label when the
// label flag asks for it, then for the assigned selectors. The requests go through SetTalkListen
// like others.
void CClientSession::ActivateSelectors(int flags) {
  CConfigurationData* configuration = Configuration();
  if (!configuration) return;
  bool partyLineOperation = false;
  configuration->GetLabelFlagB(m_clientIndex, kAppendDescriptionToMemberSelectorName, partyLineOperation);
  const std::int16_t ownLabel = LabelId();
  if (partyLineOperation && ownLabel != kNoLabel) {
    if (flags & kSelectTalks) SetTalkListen(kTalkOn, ownLabel);
    if (flags & kSelectListens) SetTalkListen(kListenOn, ownLabel);
  }
  const tagSelectorAssignments* block = configuration->SelectorAssignments().Get(m_clientIndex);
  if (!block) return;
  const int count = block->selectorCount;
  // A count outside the array rejects the whole block before an entry is read.
  if (count < 0 || count > kMaxSelectors) return;
  for (int i = 0; i < count; ++i) {
    const tagSelectorAssignment& entry = block->entries[i];
    if (entry.labelId == kNoLabel) continue;  // layout entries
    // The upper bound keeps out other entry types that happen to contain the talk bit. A
    // talk-listen entry passes this test and the next, so it can switch on both.
    if ((entry.type & kSelectorTalk) && (flags & kSelectTalks) && entry.type <= kSelectorTalkListen)
      SetTalkListen(kTalkOn, entry.labelId);
    if ((entry.type & kSelectorListen) && (flags & kSelectListens) && entry.type <= kSelectorTalkListen)
      SetTalkListen(kListenOn, entry.labelId);
  }
}

// Gathers the present inputs and lets m_activation decide whether the selectors switch. Panels are
// left out, and without an assignment block there is no event to judge by.
void CClientSession::UpdateSelectorActivation() {
  CConfigurationData* configuration = Configuration();
  if (!configuration) return;
  const std::uint8_t type = configuration->ClientTypeOf(m_clientIndex);
  if (IsPanelType(type)) return;
  const tagSelectorAssignments* block = configuration->SelectorAssignments().Get(m_clientIndex);
  if (!block) return;
  SelectorActivationInputs inputs;
  inputs.event = block->activationEvent;
  LabelIdentity named;
  // The activation label counts only if it names a client of the local system; for other labels
  // namedClientOnline keeps its default.
  if (configuration->GetLabelIdentity(block->activationLabel, named) && named.category == kSystemLocal &&
      named.systemIndex == 0 && named.kind == kKindClient) {
    inputs.namedClientOnline = Tables().IsOnline(named.number);
  }
  inputs.voiceActive = Tables().IsClientVoiceActive(m_clientIndex);
  inputs.logicInput = m_logicInput1.load(std::memory_order_acquire) || m_logicInput2.load(std::memory_order_acquire);
  // The target lives on the stack for this call, so it may be used only while Update runs.
  CActivationTarget target(*this);
  m_activation.Update(inputs, target);
}

void CClientSession::ReapplySelectorActivation() {
  CActivationTarget target(*this);
  m_activation.Reapply(target);
}

void CClientSession::SetLogicInputs(bool input1, bool input2) {
  m_logicInput1.store(input1, std::memory_order_release);
  m_logicInput2.store(input2, std::memory_order_release);
}

// Rebuilds the gain table from the configuration. Clearing it first makes an entry that was
// removed fall back to step 0.
void CClientSession::LoadSelectorVolumeGains() {
  for (auto& gain : m_selectorGains) gain.store(0, std::memory_order_relaxed);
  CConfigurationData* configuration = Configuration();
  const tagSelectorVolumeGains* gains =
      configuration ? configuration->GetSelectorVolumeGainsRecord(m_clientIndex) : nullptr;
  if (gains) {
    // The stored count is limited to the array's size, so a negative or too large value cannot
    // lead the loop outside it.
    const int count = std::clamp<int>(gains->count, 0, kMaxSelectorVolumeGains);
    for (int i = 0; i < count; ++i) {
      LabelIdentity identity;
      const tagSelectorVolumeGain& entry = gains->entries[i];
      // Entries whose label is out of range, unknown or on another system are skipped, and the
      // remaining ones still apply.
      if (!IsLabelIdInRange(entry.labelId) || !configuration->GetLabelIdentity(entry.labelId, identity) ||
          identity.category != kSystemLocal || identity.systemIndex != 0) {
        continue;
      }
      int slot = -1;
      if (identity.kind == kKindClient && IsClientIndex(identity.number)) slot = identity.number;
      else if (identity.kind == kKindPartyLine && identity.number >= 0 && identity.number < kMaxPartyLines)
        slot = kMaxClients + identity.number;
      if (slot >= 0) m_selectorGains[static_cast<std::size_t>(slot)].store(static_cast<std::int8_t>(entry.gainStep), std::memory_order_relaxed);
    }
  }
  // Marked even when no gain record exists, since clearing the table may already have changed what
  // is heard.
  m_resolveAudio.store(1, std::memory_order_release);
  m_requests.ListenChanged().store(1, std::memory_order_release);
}

std::int8_t CClientSession::SelectorGain(int slot) const {
  return slot >= 0 && slot < kSelectorGainSlots ? m_selectorGains[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed) : 0;
}

std::int8_t CClientSession::WorkingGain(int client) const {
  return IsClientIndex(client) ? m_workingGains[static_cast<std::size_t>(client)].load(std::memory_order_relaxed)
                               : kNoSelectorGain;
}

// RaiseWorkingGain can only increase a value, so lower gains take hold only after this reset.
void CClientSession::ResetWorkingGains() {
  for (auto& gain : m_workingGains) gain.store(kNoSelectorGain, std::memory_order_relaxed);
}

// Keeps the highest gain offered for a client and tells whether it rose. From 2, an offer of 5 is
// stored and returns true; a following offer of 3 returns false.
bool CClientSession::RaiseWorkingGain(int client, std::int8_t gain) {
  if (!IsClientIndex(client)) return false;
  auto& working = m_workingGains[static_cast<std::size_t>(client)];
  if (working.load(std::memory_order_relaxed) >= gain) return false;
  working.store(gain, std::memory_order_relaxed);
  return true;
}

std::int8_t CClientSession::MixerGain(int source) const {
  return IsClientIndex(source) ? m_mixerGains[static_cast<std::size_t>(source)].load(std::memory_order_relaxed)
                               : kNoSelectorGain;
}

void CClientSession::SetMixerGain(int source, std::int8_t gain) {
  if (IsClientIndex(source)) m_mixerGains[static_cast<std::size_t>(source)].store(gain, std::memory_order_relaxed);
}

void CClientSession::ResolveTalk() { CSessionResolver::ResolveTalk(*this); }
void CClientSession::ResolveListen() { CSessionResolver::ResolveListen(*this); }
void CClientSession::ResolveMix() { CSessionResolver::ResolveMix(*this); }

// Records the coupling and asks for a new mix. Switching on raises the working gain to the
// client's selector gain at once; switching off leaves that gain as it is.
void CClientSession::SetRemotePartyLineListen(int client, bool on) {
  if (!IsClientIndex(client)) return;
  m_resolution.remotePartyLineCoupling.SetBitValue(static_cast<std::uint16_t>(client), on);
  if (on) (void)RaiseWorkingGain(client, SelectorGain(client));
  m_resolveAudio.store(1, std::memory_order_release);
}

// --- Indications ---------------------------------------------------------------

namespace {

// 4000 or 4001 for one label.
bool SendCallNotificationMessage(CClientSession& session, bool on, std::int16_t labelId) {
  const LabelIdPayload payload{static_cast<std::uint16_t>(labelId)};
  return on ? session.SendToClient<MessageId::DESKSET_CALL_NOTIFICATION_ON>(0, payload)
            : session.SendToClient<MessageId::DESKSET_CALL_NOTIFICATION_OFF>(0, payload);
}

}  // namespace

// Sends the notification to an active client, preceded where needed by what it refers to: the
// label's record and a talk selector for it. The messages are queued in that order, so the client
// knows the label before the notification arrives.
void CClientSession::SendCallNotification(int labelId, bool on) {
  CConfigurationData* configuration = Configuration();
  if (!IsActive() || !configuration) return;
  const tagLabelInfo* record = IsLabelIdInRange(labelId) ? configuration->GetLabelRecord(labelId) : nullptr;
  if (!record) {
    TraceWarning(TraceId(m_clientIndex), "[%s]: Ignoring Call Notification for Label ID %d: no such label",
                 LabelText().c_str(), labelId);
    return;
  }
  const std::string labelText = configuration->GetLabelText(labelId, 0, true);
  TraceInfo(TraceId(m_clientIndex), "[%s]: Sending Call Notification %s ... Label: '%s'", LabelText().c_str(),
            on ? "ON" : "OFF", labelText.c_str());
  // Bits in the sent set count from the first label id, so that label has bit 0.
  const auto labelIndex = static_cast<std::uint16_t>(labelId - kFirstLabelId);
  const auto id16 = static_cast<std::int16_t>(labelId);
  // Older clients skip the record and the selector and get the bare notification.
  if (m_version.IsAtLeast(2, 3, CSoftwareVersion::kAny, 0)) {
    if (!m_labelRecordsSent.TestBit(labelIndex)) {
      TraceInfo(TraceId(m_clientIndex), "[%s]: Queuing CONFIGURATION_DATA_LABEL_LIST_UPDATE ... Label: '%s'",
                LabelText().c_str(), labelText.c_str());
      // The bit is set only when the message was accepted, so after a failure the next
      // notification tries the record again.
      if (SendToClient<MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE>(static_cast<std::uint16_t>(labelId), *record))
        m_labelRecordsSent.SetBit(labelIndex);
    }
    const tagPanelClientOptions* options = configuration->ClientOptions().Panel(m_clientIndex);
    tagSelectorAssignments* block = configuration->SelectorAssignments().Get(m_clientIndex);
    // A selector is added only if the option is on, the client's version takes it and the block
    // has no talk selector for this label yet; repeated notifications therefore add one selector,
    // not several.
    if (options && (options->flags6 & kAssignTalkSelectorOnCallNotification) && block &&
        TakesAutomaticTalkSelector(m_version) && !HasTalkSelector(*block, id16)) {
      if (!AppendTalkSelector(*block, id16)) {
        TraceWarning(TraceId(m_clientIndex), "[%s]: No room for a Selector Assignment for Label: '%s'",
                     LabelText().c_str(), labelText.c_str());
      } else {
        TraceInfo(TraceId(m_clientIndex), "[%s]: Added Selector Assignment for Label: '%s'", LabelText().c_str(),
                  labelText.c_str());
        // The block was edited in place, so the change has to be announced and its saving
        // scheduled here.
        configuration->NotifyChange(ChangeItem::SelectorAssignments, m_clientIndex);
        configuration->NotifyChange(ChangeItem::SomeSelectorAssignments, -1);
        configuration->ScheduleSave(kSaveDelayEditMs);
        // The new block is queued directly below, so this client's changed mark is taken back.
        configuration->TestAndClearSelectorAssignmentsChanged(m_clientIndex);
        // Just the used part of the block is sent, not its full capacity.
        const auto size = static_cast<std::uint32_t>(SelectorAssignmentsUsedSize(*block));
        TraceInfo(TraceId(m_clientIndex), "[%s]: Queuing CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS (iSize: %u)",
                  LabelText().c_str(), size);
        (void)QueueChecked(m_queue, MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS,
                           static_cast<std::uint16_t>(m_clientIndex), block, size);
      }
    }
  }
  (void)SendCallNotificationMessage(*this, on, id16);
}

// Keeps one bit per requesting label, and the request stays on while at least one is set. If
// labels A and B both ask and A withdraws, B still holds the interface active.
void CClientSession::SetInterfaceActivationRequest(int labelId, bool on) {
  if (!IsLabelIdInRange(labelId)) {
    TraceWarning(TraceId(m_clientIndex), "[%s]: Ignoring Interface Activation Request from Label ID %d",
                 LabelText().c_str(), labelId);
    return;
  }
  CBitSet& requesters = m_resolution.interfaceActivationRequesters;
  requesters.SetBitValue(static_cast<std::uint16_t>(labelId - kFirstLabelId), on);
  m_interfaceActivationRequested.store(!requesters.IsEmpty(), std::memory_order_release);
  // Woken after the flag is stored, so the SIP client finds the new request when it looks.
  m_sipClient.Wake();
  CConfigurationData* configuration = Configuration();
  const std::string requester = configuration ? configuration->GetLabelText(labelId, 0, true) : std::string("?");
  TraceInfo(TraceId(m_clientIndex), "[%s]: Set Interface Activation Request %s ... Requestor: %s", LabelText().c_str(),
            on ? "ON" : "OFF", requester.c_str());
  // A Portlink device is also told by a call notification that carries the requester's label.
  if (IsPortlinkType(ClientType())) {
    (void)SendCallNotificationMessage(*this, on, static_cast<std::int16_t>(labelId));
  }
}

// Calls fn for panels that are online and have a session, and does nothing without a session table
// or configuration. This session is not left out if it is itself an online panel.
template <class Fn>
void CClientSession::ForEachOnlinePanel(Fn fn) const {
  CClientSessionTable* sessions = m_environment.sessions;
  CConfigurationData* configuration = Configuration();
  if (!sessions || !configuration) return;
  CSessionTables& tables = Tables();
  for (int client = 0; client < kMaxClients; ++client) {
    if (!tables.IsOnline(client) || !configuration->IsPanelClient(client)) continue;
    if (CClientSession* target = sessions->Find(client)) fn(*target, client);
  }
}

// Tells the online panels the state of this client's label. The payload is the same for each of
// them, and a failed send to one does not stop the others.
void CClientSession::BroadcastSelectorStatus(std::uint32_t status, std::uint8_t state) {
  SelectorStatusPayload payload{};
  payload.labelId = static_cast<std::uint16_t>(LabelId());
  payload.status = status;
  payload.state = state;
  ForEachOnlinePanel([&](CClientSession& target, int) {
    (void)target.SendToClient<MessageId::SELECTOR_STATUS_INDICATION>(0, payload);
  });
}

void CClientSession::BroadcastReleaseRemoteTalk() {
  ReleaseRemoteTalkPayload payload{};
  payload.labelId = static_cast<std::uint16_t>(LabelId());
  payload.reason = session_message::kReleaseReasonServer;
  ForEachOnlinePanel([&](CClientSession& target, int client) {
    // Names the receiving panel, so it is set anew before each send while label and reason stay
    // the same.
    payload.clientIndex = static_cast<std::uint16_t>(client);
    (void)target.SendToClient<MessageId::RELEASE_REMOTE_TALK_REQUEST>(0, payload);
  });
}

void CClientSession::SetCallerId(std::string_view name, std::string_view number) {
  CConfigurationData* configuration = Configuration();
  if (!configuration) return;
  const tagSipClientOptions* sip = configuration->ClientOptions().Sip(m_clientIndex);
  // Without SIP options the name is preferred, and CCallerId falls back to the number if the name
  // is empty.
  const bool showNumber = sip && (sip->flags & kSipUsePhoneNumberAsCallerId);
  // Nothing is traced when the caller ID was not taken, for instance because one is already shown.
  if (!m_callerId.Set(*configuration, m_clientIndex, name, number, showNumber)) return;
  TraceInfo(TraceId(m_clientIndex), "[%s]: Set Caller ID ... Name: '%s', Phone #: '%s'", LabelText().c_str(),
            Latin1ToUtf8(name, 41).c_str(), Latin1ToUtf8(number, 41).c_str());
}

void CClientSession::ClearCallerId() {
  CConfigurationData* configuration = Configuration();
  if (configuration && m_callerId.Clear(*configuration, m_clientIndex))
    TraceInfo(TraceId(m_clientIndex), "[%s]: Clear Caller ID", LabelText().c_str());
}

// The label is overwritten only after its present name has been saved, so
// RestoreAnonymousLoginName has something to put back.
bool CClientSession::ShowAnonymousLoginName(std::string_view loginName) {
  CConfigurationData* configuration = Configuration();
  if (!configuration || !m_anonymousName.Save(*configuration, m_clientIndex)) return false;
  configuration->SetSelectorNames(m_clientIndex, kSelectorNameMain, loginName);
  return true;
}

bool CClientSession::RestoreAnonymousLoginName() {
  CConfigurationData* configuration = Configuration();
  return configuration && m_anonymousName.Restore(*configuration, m_clientIndex);
}

// Stores the text for the SIP client under the mutex, cut to kDialStringChars. An empty text
// clears the string, after which HasDialString returns false.
void CClientSession::SetDialString(std::string_view text) {
  std::lock_guard lock(m_dialMutex);
  const std::size_t n = std::min(text.size(), kDialStringChars);
  std::memcpy(m_dialString, text.data(), n);
  // Zeroes the rest, so nothing of a longer earlier text remains: after 12345, storing 67 reads
  // back as 67.
  std::memset(m_dialString + n, 0, sizeof m_dialString - n);
  m_sipClient.Wake();
}

bool CClientSession::HasDialString() const {
  std::lock_guard lock(m_dialMutex);
  return m_dialString[0] != '\0';
}

// Returns a copy made under the lock, so the caller's text stays whole when another thread stores
// a new one.
std::string CClientSession::DialString() const {
  std::lock_guard lock(m_dialMutex);
  return m_dialString;
}

}  // namespace orun
