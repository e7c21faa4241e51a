#pragma once
// The server's state for one client index (0..999). All 1,000 sessions are
// made when the server starts and live until it stops; a connection, a SIP
// call or a Telex line binds to the session of its client index.
//
// The session is a composition of parts with one job each:
//   CTalkListenRequests     talk/listen requests, remote talks/listens, state rows
//   CSessionResolutionSets  what data processing derives from the requests
//   CSelectorActivation     selectors of non-panel clients switched by events
//   CCallerId               caller ID shown on the label
//   CSessionAudio           rings, codec, audio address, decode
//   CSessionPrompts         the recorded-prompt players and the battery rule
// and the session itself ties them to the connection events (login,
// activation, logout) and the indications it sends to other clients.
//
// Threads: the thread serving the client (connection, SIP or Telex thread)
// calls the connection events, requests and indications; data processing
// reads the requests and writes the resolution sets; the mixer reads its
// copy of the mix set (under the mixer mutex) and the gains; the audio
// threads use CSessionAudio. Nothing here takes a lock except the outgoing
// queue; flags are atomics raised with release after the data they announce.
// Logout runs under both control mutexes (held by the caller).
// The mixer's cycle reads no session object (but its first, which may
// build the plan): the session keeps its rings and activity flags in the
// table's CMixerClients as they change.
// Sessions live in huge pages (platform/HugePageMemory.h): the audio
// threads visit a thousand of them every few milliseconds.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "common/base/CBitSet.h"
#include "common/net/CMessageFifo.h"
#include "common/net/MessageSend.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/CTimeout.h"
#include "common/records/ConfigurationLimits.h"
#include "platform/HugePageMemory.h"
#include "server/session/CCallerId.h"
#include "server/session/CSavedSelectorName.h"
#include "server/session/CSelectorActivation.h"
#include "server/channel/CSessionAudio.h"
#include "server/session/CSessionPrompts.h"
#include "server/session/CSessionResolutionSets.h"
#include "server/session/CSipClientLink.h"
#include "server/session/CTalkListenRequests.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

class CConfigurationData;
class CSessionTables;
class CIpSocket2;

class CClientSession {
 public:
  ORUN_HUGE_PAGE_OBJECTS
  static constexpr int kSelectorGainSlots = 1050;  // 0..999 clients, 1000..1049 party lines
  static constexpr std::size_t kDialStringChars = 25;

  CClientSession(int clientIndex, const SessionEnvironment& environment);
  ~CClientSession();
  CClientSession(const CClientSession&) = delete;
  CClientSession& operator=(const CClientSession&) = delete;

  // --- Audio resources -------------------------------------------------
  // Rings for the client (only when the configuration has its label); also
  // marks its statistics record disconnected at its last-connect time.
  bool AllocateAudioBuffers();
  void FreeAudioBuffers() { m_audio.FreeBuffers(); }
  bool CreateAudioCodec(int codec, std::uint32_t clientRateHz);
  bool RecreateAudioCodec();
  void DeleteAudioCodec() { m_audio.DeleteCodec(); }
  // The path test (receive-buffering thread): learn the address (host
  // order) and the socket the test came through, start the audio with the
  // client's audio settings. False when the session's audio is not ready
  // (no login has made its codec, or the logout has reset it).
  [[nodiscard]] bool StartAudioThreads(std::uint32_t address, std::uint16_t port, CIpSocket2& socket);
  // After a change of the audio settings: the audio starts again with the
  // new settings on the path learnt last; false when none was learnt.
  bool RestartAudioThreads();
  void StopAudioThreads() { m_audio.StopThreads(); }

  // --- Connection events -------------------------------------------------
  void OnLogin();
  void OnLogout();
  void OnActivated();
  void OnDeactivated();
  void ResetSessionState();
  void ResetAfterLogout();
  bool IsTalkRestoreAllowed() const;
  bool IsListenRestoreAllowed() const;
  void SetOnline(bool online);

  // --- Talk and listen -----------------------------------------------------
  // A label id that names no existing label is ignored (traced); false then.
  bool SetTalkListen(TalkListenAction action, int labelId);
  void ActivateSelectors(int flags);
  void DeactivateSelectors(int flags) { m_requests.DeactivateAll(flags); }
  void UpdateSelectorActivation();
  void ReapplySelectorActivation();
  void LoadSelectorVolumeGains();
  void SetRemotePartyLineListen(int client, bool on);
  void SetLogicInputs(bool input1, bool input2);

  // --- Resolution (data-processing thread) -----------------------------------
  // Each runs only when its flag (talk-changed, listen-changed, resolve-audio)
  // is up and clears it first; see CSessionResolver.
  void ResolveTalk();
  void ResolveListen();
  void ResolveMix();

  // --- Indications to this and other clients -------------------------------
  void SendCallNotification(int labelId, bool on);
  void SetInterfaceActivationRequest(int labelId, bool on);
  void BroadcastSelectorStatus(std::uint32_t status, std::uint8_t state);
  void BroadcastReleaseRemoteTalk();
  // name and number: 8-bit text (from CALLER_ID_INDICATION or a SIP call).
  void SetCallerId(std::string_view name, std::string_view number);
  void ClearCallerId();
  void SetDialString(std::string_view text);
  std::string DialString() const;
  bool HasDialString() const;

  // Anonymous login shows the login name on the label until logout.
  bool ShowAnonymousLoginName(std::string_view loginName);
  bool RestoreAnonymousLoginName();

  // --- Recorded prompts (see CSessionPrompts) ------------------------------
  void PlayRingToneToListeners(bool on) { m_prompts.PlayRingToneToListeners(on, LabelId()); }
  void PlayAnswerSound() { m_prompts.PlayAnswerSound(); }
  void PlayReorderTone() { m_prompts.PlayReorderTone(); }
  void PlayDialTone(bool on) { m_prompts.PlayDialTone(on); }
  void PlayRingbackTone(bool on) { m_prompts.PlayRingbackTone(on); }
  void PlayDtmfTone(int digit) { m_prompts.PlayDtmfTone(digit); }
  void PlayConnectSound(bool connect) { m_prompts.PlayConnectSound(connect); }
  void PlayBatteryLevelSound(int level) { m_prompts.PlayBatteryLevelSound(level); }
  void PlayLowBatteryAlert(int soundId) { m_prompts.PlayLowBatteryAlert(soundId); }
  void PlaySelectorSound(int soundId) { m_prompts.PlaySelectorSound(soundId); }
  void ReportBattery(std::uint8_t level, std::uint8_t state) { m_prompts.ReportBattery(level, state); }
  CSessionPrompts& Prompts() { return m_prompts; }

  // --- Accessors -------------------------------------------------------------
  int ClientIndex() const { return m_clientIndex; }
  std::uint8_t ClientType() const { return m_clientType.load(std::memory_order_acquire); }
  std::int16_t LabelId() const;
  std::string LabelText() const;
  CMessageFifo& Queue() { return m_queue; }
  CSoftwareVersion& Version() { return m_version; }
  void SetApplicationId(std::uint32_t id) { m_applicationId.store(id, std::memory_order_release); }
  std::uint32_t ApplicationId() const { return m_applicationId.load(std::memory_order_acquire); }
  void SetPeerAddress(std::uint32_t addressHost) { m_peerAddress.store(addressHost, std::memory_order_release); }
  std::uint32_t PeerAddress() const { return m_peerAddress.load(std::memory_order_acquire); }
  std::atomic<std::uint32_t>& LoginCount() { return m_loginCount; }
  // The label a deletion left to this client's logout to delete (its own,
  // disabled meanwhile), or -1 (server/session/LabelDeletion.h). Under the
  // store's edit lock.
  int& LabelDeletionAtLogout() { return m_labelDeletionAtLogout; }
  // Raised by the first refused second login (or login while disabled) in a
  // row, so the activity log gets one line per row; a login that passes the
  // check lowers it.
  std::atomic<bool>& SecondLoginReported() { return m_secondLoginReported; }
  std::atomic<bool>& DisabledLoginReported() { return m_disabledLoginReported; }

  bool IsActive() const { return m_active.load(std::memory_order_acquire); }
  bool IsAudioActive() const { return m_audioActive.load(std::memory_order_acquire); }
  bool IsDisconnectRequested() const { return m_disconnectRequested.load(std::memory_order_acquire); }
  void RequestDisconnect() {
    m_disconnectRequested.store(true, std::memory_order_release);
    m_sipClient.Wake();
  }
  void ClearDisconnectRequest() { m_disconnectRequested.store(false, std::memory_order_release); }
  // The SIP client running this label, while one runs.
  CSipClientLink& SipClient() { return m_sipClient; }
  bool IsInterfaceActivationRequested() const { return m_interfaceActivationRequested.load(std::memory_order_acquire); }
  bool IsCallerIdShown() const { return m_callerId.IsShown(); }

  CTalkListenRequests& Requests() { return m_requests; }
  CSessionResolutionSets& Resolution() { return m_resolution; }
  CSelectorActivation& Activation() { return m_activation; }
  CSessionAudio& Audio() { return m_audio; }
  CBitSet& MixSet() { return m_mixSet; }
  CBitSet& MixerMixSet() { return m_mixerMixSet; }
  CBitSet& LabelRecordsSent() { return m_labelRecordsSent; }
  CBitSet& TalkersAtLogout() { return m_talkersAtLogout; }
  CBitSet& ListenersAtLogout() { return m_listenersAtLogout; }
  std::atomic<std::uint32_t>& MixSetChanged() { return m_mixSetChanged; }
  // The flags that ask data processing to resolve this session; raising
  // one marks the session in its table's SessionsToResolve().
  CResolveFlag& ResolveAudio() { return m_resolveAudio; }
  CResolveFlag& TalkChanged() { return m_requests.TalkChanged(); }
  CResolveFlag& ListenChanged() { return m_requests.ListenChanged(); }
  bool IsResolveFlagUp() {
    return TalkChanged().load(std::memory_order_acquire) != 0 || ListenChanged().load(std::memory_order_acquire) != 0 ||
           m_resolveAudio.load(std::memory_order_acquire) != 0;
  }
  std::int8_t SelectorGain(int slot) const;
  std::int8_t WorkingGain(int client) const;
  // Data processing: every working gain back to kNoSelectorGain; raising
  // keeps the larger gain and says whether it rose.
  void ResetWorkingGains();
  bool RaiseWorkingGain(int client, std::int8_t gain);
  // The per-source gains the mixer applies: written by data processing and
  // read by the mixer without a lock (each a single relaxed byte).
  std::int8_t MixerGain(int source) const;
  void SetMixerGain(int source, std::int8_t gain);
  std::atomic<std::int8_t>& InputShift() { return m_inputShift; }
  std::atomic<std::int8_t>& OutputShift() { return m_outputShift; }
  std::atomic<bool>& TalksToItself() { return m_talksToItself; }
  const SessionEnvironment& Environment() const { return m_environment; }

  // Queues message kId to this session's client through the catalogue's
  // typed sender.
  template <MessageId kId, class T>
  bool SendToClient(std::uint16_t parameter, const T& payload) {
    return QueueMessage<kId>(m_queue, parameter, payload);
  }

 private:
  CConfigurationData* Configuration() const { return m_environment.configuration; }
  CSessionTables& Tables() const { return *m_environment.tables; }
  // Calls fn(session, client) for every online panel client's session.
  template <class Fn>
  void ForEachOnlinePanel(Fn fn) const;
  bool IsOnTalkSelectorActivation() const;
  bool IsRestoreAllowed(bool talk) const;
  // Flags raised while the session was inactive wait for it: becoming
  // active marks it for data processing.
  void SetActive(bool active);
  void SetAudioActive(bool active);

  CMessageFifo m_queue;
  const int m_clientIndex;
  const SessionEnvironment& m_environment;
  std::atomic<std::uint8_t> m_clientType{0};
  std::atomic<std::uint32_t> m_loginCount{0};
  int m_labelDeletionAtLogout = -1;
  std::atomic<bool> m_secondLoginReported{false};
  std::atomic<bool> m_disabledLoginReported{false};
  std::atomic<std::uint32_t> m_mixSetChanged{0};
  std::atomic<std::uint32_t> m_peerAddress{0};
  // Both also in the table's CMixerClients (SetActive, SetAudioActive).
  std::atomic<bool> m_active{false};
  std::atomic<bool> m_audioActive{false};
  CSessionAudio m_audio;
  CSessionPrompts m_prompts;
  CSoftwareVersion m_version;
  std::atomic<std::uint32_t> m_applicationId{0};
  CBitSet m_mixSet;
  CBitSet m_mixerMixSet;   // written only under the mixer mutex
  CSavedSelectorName m_anonymousName;
  CCallerId m_callerId;
  CBitSet m_talkersAtLogout;
  CBitSet m_listenersAtLogout;
  CTalkListenRequests m_requests;
  CSessionResolutionSets m_resolution;
  CResolveFlag m_resolveAudio;
  std::atomic<std::int8_t> m_inputShift{0};
  std::atomic<std::int8_t> m_outputShift{0};
  std::array<std::atomic<std::int8_t>, kSelectorGainSlots> m_selectorGains{};
  std::array<std::atomic<std::int8_t>, kMaxClients> m_mixerGains{};
  std::array<std::atomic<std::int8_t>, kMaxClients> m_workingGains{};
  CSelectorActivation m_activation;
  mutable std::mutex m_dialMutex;  // the SIP thread reads what the connection thread writes
  char m_dialString[kDialStringChars + 1] = {};
  std::atomic<bool> m_interfaceActivationRequested{false};
  std::atomic<bool> m_disconnectRequested{false};
  std::atomic<bool> m_logicInput1{false};
  std::atomic<bool> m_logicInput2{false};
  CTimeout m_reconnectTimer;
  CBitSet m_labelRecordsSent;
  std::atomic<bool> m_talksToItself{false};
  CSipClientLink m_sipClient;
};

}  // namespace orun
