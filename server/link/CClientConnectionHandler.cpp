/*
 * Serves one client link, from its login to its disconnect. Messages arrive in OnMessage, which
 * sends them to the login path until a client is logged in and afterwards dispatches them by id to
 * the On specialisations, most of which hand over to m_requests. Between messages, ProcessState
 * sends login refusals that were held back and replays the requests that waited, while OnIdle
 * feeds output, watches for a disabled label or a shutdown and turns change flags into queued
 * records. The login, request and record helpers share m_context, which OnConnected fills from the
 * peer. Access to the configuration store goes through its read or edit lock.
 */
#include "server/link/CClientConnectionHandler.h"

#include <new>

#include "common/log/ActivityLog.h"
#include "common/records/ClientTypes.h"
#include "common/net/ControlFrame.h"
#include "common/net/MessageDispatch.h"
#include "common/net/MessageParsers.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/services/ApplicationTable.h"
#include "server/session/CClientSession.h"
#include "server/session/CSessionTables.h"

namespace orun {
namespace {

// Before login the client is -1, which the cast turns into 0xFFFFFFFF.
std::uint32_t TraceId(int client) { return TraceCode(kTraceClientHandler, static_cast<std::uint32_t>(client)); }

// Served by the connection thread before any handler existed.
bool IsPreHandlerMessage(std::uint16_t id) {
  // These ids are dropped without a trace both before login and after it, because a late copy from
  // the peer is no error.
  return id == Id(MessageId::APPLICATION_ID) || id == Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST) ||
         id == Id(MessageId::APPLICATION_INFO_REQUEST) || id == Id(MessageId::APPLICATION_COMPONENT_INFO_REQUEST) ||
         id == Id(MessageId::APPLICATION_COMPONENT_DATA_REQUEST);
}

}  // namespace

// The caller must have entered the family already: the constructor does not call Enter, yet the
// destructor calls Leave.
CClientConnectionHandler::CClientConnectionHandler(CHandlerFamily& family, const SessionEnvironment& environment,
                                                   IClientHandlerServices& services)
    : m_family(family),
      m_context(environment, services),
      m_login(m_context, *this),
      m_requests(m_context),
      m_records(m_context) {
  // OnIdle starts this timer only when it is inactive, so it has to begin stopped.
  m_voiceActivityTimer.Stop();
  m_family.AddWake(&LinkWake());
}

CClientConnectionHandler::~CClientConnectionHandler() {
  // The family was given a pointer to this link's wake, so it is withdrawn before Leave reports
  // the handler as gone.
  m_family.RemoveWake(&LinkWake());
  m_family.Leave();
}

// Copies the peer's identity into the shared context and clears what an earlier connection may
// have left: display name, request state, held refusal and failure count. The base class goes
// first, since the peer getters are read right after it.
void CClientConnectionHandler::OnConnected() {
  CConnectionHandler::OnConnected();
  m_context.peerText = GetPeerText();
  m_context.peerAddress = GetPeerAddress();
  m_context.peerPort = GetPeerPort();
  m_context.applicationId = GetPeerApplicationId();
  m_context.packedVersion = GetPeerVersion();
  m_context.version.SetPacked(m_context.packedVersion);
  m_context.displayName.clear();
  // Replies can be queued from here on. OnDisconnected sets the target back to null.
  m_context.out.SetTarget(GetOutgoingQueue());
  m_requests.ResetForConnection();
  m_login.HeldRefusal().Forget();
  m_loginFailures = 0;
}

void CClientConnectionHandler::OnDisconnected() {
  if (m_context.IsLoggedIn()) {
    // This needs the client number, so it comes before Logout ends the login.
    m_context.Config().ClientFlags().ForgetWake(m_context.client, &LinkWake());
    m_login.Logout();
  }
  m_login.HeldRefusal().Forget();  // wipes the passwords of requests that waited
  // The target was the connection's own outgoing queue, so it is detached before the base class
  // finishes the disconnect.
  m_context.out.SetTarget(nullptr);
  CConnectionHandler::OnDisconnected();
}

// Only a login request gets an answer here; other ids are ignored or traced. While a refusal is
// held back, further requests are set aside, and ProcessState feeds them through OnMessage again
// later.
void CClientConnectionHandler::OnMessageBeforeLogin(std::uint16_t id, const std::uint8_t* payload, int length) {
  if (IsPreHandlerMessage(id)) return;
  if (id != Id(MessageId::CLIENT_LOGIN_REQUEST)) {
    TraceError(TraceId(-1), "[%s] *** ERROR *** Message ID %d received before client login (Size: %d)",
               m_context.Name(), id, length);
    return;
  }
  if (m_login.HeldRefusal().IsHeld()) {
    // Defer returns false when it does not take the request, which is then dropped with a warning
    // and gets no reply.
    if (!m_login.HeldRefusal().Defer(payload, length))
      TraceWarning(TraceId(-1), "[%s] CLIENT_LOGIN_REQUEST (Size: %d) while refusals are held back ... Dropped",
                   m_context.Name(), length);
    return;
  }
  // Tested before Config() is used for the lock below. The peer is told InvalidCredentials, so it
  // can't tell this case from a wrong password; the trace can.
  if (m_context.environment.configuration == nullptr || m_context.environment.sessions == nullptr) {
    TraceError(TraceId(-1), "[%s] ***ERROR*** No configuration loaded: login refused", m_context.Name());
    const std::uint8_t reason = static_cast<std::uint8_t>(LoginRejectReason::InvalidCredentials);
    (void)m_context.out.Copy(MessageId::CLIENT_LOGIN_REJECTED, 0, &reason, 1);
    return;
  }
  LoginResult result = LoginResult::Ignored;
  {
    // The lock covers only the login itself and is released at the end of this block, before the
    // wake is registered and a refusal counted.
    const CConfigurationEditLock store(m_context.Config());
    result = m_login.ProcessLoginRequest(payload, length);
  }
  // From here on, a change flag set for this client can wake the link. OnDisconnected undoes it
  // with ForgetWake.
  if (m_context.IsLoggedIn()) m_context.Config().ClientFlags().RegisterWake(m_context.client, &LinkWake());
  // Refusals that go out late are counted in ProcessState when they are sent.
  if (result == LoginResult::Rejected) CountRefusedLogin();
}

void CClientConnectionHandler::CountRefusedLogin() {
  // The count goes up before the test, so with a limit of 3 the first two refusals return here and
  // the third closes the connection.
  if (++m_loginFailures < kMaxLoginFailures) return;
  LogActivity("[%s]: %d refused logins on one connection ... Closing connection", m_context.peerText.c_str(),
              m_loginFailures);
  RequestClose();
}

void CClientConnectionHandler::OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                         int length) {
  // A negative length would turn into a huge size in the cast to size_t below.
  if (length < 0) return;
  if (!m_context.IsLoggedIn()) {
    OnMessageBeforeLogin(id, payload, length);
    return;
  }
  const auto bytes = static_cast<std::size_t>(length);
  // A busy panel reports a hundred times a second: those reports only read
  // the store, so the link loops answer them side by side.
  if (id == Id(MessageId::CLIENT_STATUS_REPORT) && m_requests.FirstReportSeen()) {
    const CConfigurationReadLock reading(m_context.Config());
    (void)m_requests.StatusReport(payload, bytes);
    return;
  }
  // Requests may change the store: each is handled under its edit lock.
  const CConfigurationEditLock store(m_context.Config());
  // Any first report makes the client online, even one of a size not stored.
  if (id == Id(MessageId::CLIENT_STATUS_REPORT)) {
    (void)m_requests.StatusReport(payload, bytes);
    // Status reports return before DispatchMessage, so a size that its payload check would reject
    // still counts as a report.
    return;
  }
  PayloadCheck check = PayloadCheck::Ok;
  // Calls the On specialisation for the id while the edit lock is held. A payload that fails its
  // check comes back as Rejected with the reason in check, which is why several handlers below
  // read payload bytes without looking at the size.
  switch (DispatchMessage(*this, id, parameter, payload, bytes, &check)) {
    case DispatchResult::Dispatched: break;
    case DispatchResult::UnknownId:
      TraceWarning(TraceId(m_context.client), "[%s] Message ID %d not recognized (Size: %d)", m_context.Name(), id,
                   length);
      break;
    case DispatchResult::Rejected:
      TraceError(TraceId(m_context.client), "[%s] ***ERROR*** %s (Size: %d) dropped: %s", m_context.Name(),
                 MessageName(id), length, PayloadCheckText(check));
      break;
  }
}

// Every message the handler does not serve after login.
template <MessageId kId>
void CClientConnectionHandler::On(std::uint16_t, const std::uint8_t*, std::size_t bytes) {
  if (IsPreHandlerMessage(Id(kId))) return;
  TraceWarning(TraceId(m_context.client), "[%s] Message ID %d not recognized (Size: %d)", m_context.Name(), Id(kId),
               static_cast<int>(bytes));
}

// A second login on the same link leaves the current session as it is. Without this specialisation
// the message would be traced as not recognized.
template <>
void CClientConnectionHandler::On<MessageId::CLIENT_LOGIN_REQUEST>(std::uint16_t, const std::uint8_t*,
                                                                   std::size_t) {
  TraceWarning(TraceId(m_context.client), "[%s] CLIENT_LOGIN_REQUEST while logged in ignored", m_context.Name());
}

template <>
void CClientConnectionHandler::On<MessageId::DISABLE_REQUEST>(std::uint16_t, const std::uint8_t* payload,
                                                              std::size_t) {
  m_requests.Disable(payload);
}

template <>
void CClientConnectionHandler::On<MessageId::RELEASE_REMOTE_TALK_REQUEST>(std::uint16_t, const std::uint8_t* payload,
                                                                          std::size_t) {
  m_requests.ReleaseRemoteTalk(payload);
}

template <>
void CClientConnectionHandler::On<MessageId::CLIENT_VOICE_ACTIVITY_STATE_CHANGE>(std::uint16_t,
                                                                                 const std::uint8_t* payload,
                                                                                 std::size_t) {
  // Any nonzero byte counts as active. The label comes from the session, not from the message.
  m_context.environment.tables->SetClientVoiceActivity(m_context.client, m_context.session->LabelId(),
                                                       payload[0] != 0);
}

template <>
void CClientConnectionHandler::On<MessageId::DIAL_SEQUENCE_REQUEST>(std::uint16_t, const std::uint8_t* payload,
                                                                    std::size_t) {
  m_requests.DialSequence(payload);
}

template <>
void CClientConnectionHandler::On<MessageId::DEVICE_STATUS_INDICATION>(std::uint16_t, const std::uint8_t* payload,
                                                                       std::size_t) {
  m_requests.DeviceStatus(payload);
}

template <>
void CClientConnectionHandler::On<MessageId::CALLER_ID_INDICATION>(std::uint16_t, const std::uint8_t* payload,
                                                                   std::size_t) {
  CallerIdPayload callerId;
  // Copying into a local struct avoids reading the payload through a pointer that may not be
  // aligned for it.
  std::memcpy(&callerId, payload, sizeof callerId);
  // A field filled to its last byte has no terminating zero, so strnlen stops at the field size.
  // The message carries the number first and the name second, while SetCallerId takes them the
  // other way round.
  const std::string_view number(callerId.first, strnlen(callerId.first, sizeof callerId.first));
  const std::string_view name(callerId.second, strnlen(callerId.second, sizeof callerId.second));
  m_context.session->SetCallerId(name, number);
}

template <>
void CClientConnectionHandler::On<MessageId::CALLER_ID_CLEAR>(std::uint16_t, const std::uint8_t*, std::size_t) {
  m_context.session->ClearCallerId();
}

template <>
void CClientConnectionHandler::On<MessageId::LOGIC_INPUT_STATE_CHANGE>(std::uint16_t, const std::uint8_t* payload,
                                                                       std::size_t) {
  TraceInfo(TraceId(m_context.client), "[%s]: Processing LOGIC_INPUT_STATE_CHANGE  (Input 1: %d, Input 2: %d)",
            m_context.Name(), payload[0], payload[1]);
  m_context.session->SetLogicInputs(payload[0] != 0, payload[1] != 0);
}

template <>
void CClientConnectionHandler::On<MessageId::DISCONNECT_REQUEST>(std::uint16_t parameter, const std::uint8_t*,
                                                                 std::size_t) {
  m_requests.Disconnect(parameter);
}

template <>
void CClientConnectionHandler::On<MessageId::CLIENT_AUDIO_SETTINGS>(std::uint16_t, const std::uint8_t* payload,
                                                                    std::size_t bytes) {
  m_requests.AudioSettings(payload, bytes);
}

// Both audio settings messages end in the same request, so a change to AudioSettings affects
// either id.
template <>
void CClientConnectionHandler::On<MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS>(std::uint16_t,
                                                                                const std::uint8_t* payload,
                                                                                std::size_t bytes) {
  m_requests.AudioSettings(payload, bytes);
}

template <>
void CClientConnectionHandler::On<MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS>(std::uint16_t,
                                                                                      const std::uint8_t* payload,
                                                                                      std::size_t bytes) {
  m_requests.SelectorAssignments(payload, bytes);
}

template <>
void CClientConnectionHandler::On<MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS>(std::uint16_t,
                                                                                const std::uint8_t* payload,
                                                                                std::size_t bytes) {
  m_requests.ClientOptions(payload, bytes);
}

template <>
void CClientConnectionHandler::On<MessageId::CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST>(
    std::uint16_t, const std::uint8_t* payload, std::size_t) {
  m_requests.LabelListFiltered(payload);
}

// The four talk and listen handlers differ only in id and action. The label is used only when the
// parser returns Ok; otherwise the message is dropped here without a trace.
template <>
void CClientConnectionHandler::On<MessageId::DESKSET_TALK_ON>(std::uint16_t, const std::uint8_t* payload,
                                                              std::size_t bytes) {
  std::uint16_t label = 0;
  if (ParseTalkListenRequest(MessageId::DESKSET_TALK_ON, payload, bytes, label) == PayloadCheck::Ok)
    m_requests.TalkListen(kTalkOn, label);
}

template <>
void CClientConnectionHandler::On<MessageId::DESKSET_TALK_OFF>(std::uint16_t, const std::uint8_t* payload,
                                                               std::size_t bytes) {
  std::uint16_t label = 0;
  if (ParseTalkListenRequest(MessageId::DESKSET_TALK_OFF, payload, bytes, label) == PayloadCheck::Ok)
    m_requests.TalkListen(kTalkOff, label);
}

template <>
void CClientConnectionHandler::On<MessageId::DESKSET_LISTEN_ON>(std::uint16_t, const std::uint8_t* payload,
                                                                std::size_t bytes) {
  std::uint16_t label = 0;
  if (ParseTalkListenRequest(MessageId::DESKSET_LISTEN_ON, payload, bytes, label) == PayloadCheck::Ok)
    m_requests.TalkListen(kListenOn, label);
}

template <>
void CClientConnectionHandler::On<MessageId::DESKSET_LISTEN_OFF>(std::uint16_t, const std::uint8_t* payload,
                                                                 std::size_t bytes) {
  std::uint16_t label = 0;
  if (ParseTalkListenRequest(MessageId::DESKSET_LISTEN_OFF, payload, bytes, label) == PayloadCheck::Ok)
    m_requests.TalkListen(kListenOff, label);
}

template <>
void CClientConnectionHandler::On<MessageId::CLIENT_USER_INTERFACE_FILE_REQUEST>(std::uint16_t,
                                                                                 const std::uint8_t* payload,
                                                                                 std::size_t) {
  m_requests.UserInterfaceFile(payload);
}

template <>
void CClientConnectionHandler::On<MessageId::DESKSET_SELECTOR_VOLUME_GAIN>(std::uint16_t, const std::uint8_t* payload,
                                                                           std::size_t bytes) {
  m_requests.SelectorVolumeGain(payload, bytes);
}

template <>
void CClientConnectionHandler::On<MessageId::DESKSET_SOUND_RESOURCE_REQUEST>(std::uint16_t parameter,
                                                                             const std::uint8_t*, std::size_t) {
  m_requests.SoundResource(parameter);
}

template <>
void CClientConnectionHandler::On<MessageId::CLIENT_LOW_BATTERY_ALERT>(std::uint16_t parameter, const std::uint8_t*,
                                                                       std::size_t) {
  // No alert is played when the client has no panel options, when its option bit is off or when
  // the parameter is neither 0 nor 1.
  const tagPanelClientOptions* options = m_context.Config().ClientOptions().Panel(m_context.client);
  if ((parameter == 0 || parameter == 1) && options && (options->flags7 & kPlayBatteryStatusMessages))
    m_context.services.PlayLowBatteryAlert(*m_context.session, parameter);
}

template <>
void CClientConnectionHandler::On<MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST>(std::uint16_t parameter,
                                                                                  const std::uint8_t*, std::size_t) {
  m_requests.PartyLineMembershipRequest(parameter);
}

template <>
void CClientConnectionHandler::On<MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE>(std::uint16_t parameter,
                                                                                 const std::uint8_t* payload,
                                                                                 std::size_t bytes) {
  m_requests.PartyLineMembershipUpdate(parameter, payload, bytes);
}

// --- Idle pass -----------------------------------------------------------------------

bool CClientConnectionHandler::ReinitialiseAudio() {
  CConfigurationData& config = m_context.Config();
  CClientSession& session = *m_context.session;
  TraceInfo(TraceId(m_context.client), "[%s]: Re-initializing Audio", m_context.Name());
  // Without stored settings, or with encryption off, the compatibility test is skipped and the
  // audio is rebuilt.
  const tagAudioSettings* audio = config.AudioSettings().Get(m_context.client);
  if (audio && audio->encryptionMethod != kNoEncryption &&
      !IsEncryptedAudioSupported(m_context.applicationId, m_context.packedVersion)) {
    TraceWarning(TraceId(m_context.client), "[%s]: Encryption incompatibility: Client Login Privelege suspended",
                 m_context.Name());
    RequestClose();
    return false;
  }
  // The threads stop before the codec is deleted, so none of them is left working on a codec that
  // is gone.
  session.StopAudioThreads();  // the learnt path (address, port, socket) stays
  session.DeleteAudioCodec();
  (void)session.RecreateAudioCodec();
  // Again on the path learnt last, also one whose test came in meanwhile
  // (the new codec stopped what it started); nothing before the first test.
  (void)session.RestartAudioThreads();
  return true;
}

// Turns each change flag of this client into its work, clearing the flag as it is read so that one
// change is handled once. A flag set again later is picked up by the next idle pass.
void CClientConnectionHandler::HandleChangeFlags() {
  CConfigurationData& config = m_context.Config();
  CClientChangeFlags& flags = config.ClientFlags();
  CClientSession& session = *m_context.session;
  const int client = m_context.client;
  if (flags.TestAndClear(ClientFlag::ListenSets, client)) {
    TraceInfo(TraceId(client), "[%s]: Set to Resolve Audio", m_context.Name());
    // The release store makes earlier writes visible to a thread that loads this value with
    // acquire.
    session.ResolveAudio().store(1, std::memory_order_release);
  }
  // ReinitialiseAudio runs only if the flag was set. When it fails, the link is closing, so the
  // flags below are left uncleared and nothing more is queued.
  if (flags.TestAndClear(ClientFlag::AudioRestart, client) && !ReinitialiseAudio()) return;
  if (flags.TestAndClear(ClientFlag::Audio, client)) (void)m_records.QueueAudioSettings();
  if (flags.TestAndClear(ClientFlag::Options, client)) {
    (void)m_records.QueueClientOptions();
    // Without panel options the requested timeout stays as it was.
    if (const tagPanelClientOptions* options = config.ClientOptions().Panel(client))
      SetRequestedTimeout(options->connectionTimeoutMs);
  }
  if (flags.TestAndClear(ClientFlag::Selectors, client)) {
    session.LoadSelectorVolumeGains();
    // Panels get their assignments sent, and from version 2.3 the labels too, queued ahead of the
    // assignments. Other client types get no records here; the session reapplies their activation
    // instead.
    const bool panel = IsPanelType(config.ClientTypeOf(client));
    if (!panel) session.ReapplySelectorActivation();
    if (panel && !m_context.version.IsOlderThan(2, 3, CSoftwareVersion::kAny, 0)) m_records.QueueSelectorLabels();
    if (panel) (void)m_records.QueueSelectorAssignments();
  }
  if (flags.TestAndClear(ClientFlag::SelectorVolume, client)) (void)m_records.QueueSelectorVolumeGains(true);
  if (flags.TestAndClear(ClientFlag::Credentials, client)) (void)m_records.QueueCredentials();
  if (flags.TestAndClear(ClientFlag::UserInterfaceSettings, client)) m_records.QueueUserInterfaceSettings();
}

// Works in a fixed order: a refusal that is due, then a requested close, then the waiting login
// requests.
void CClientConnectionHandler::ProcessState() {
  if (m_login.SendDueRefusal()) {
    CountRefusedLogin();
    // If this refusal reached the limit, the close is already requested and control goes on to the
    // branch that forgets the waiting requests instead of serving them.
    if (!IsCloseRequested()) return;  // the requests that waited go from the next pass
  }
  if (IsCloseRequested()) {
    m_login.HeldRefusal().Forget();
    return;
  }
  m_login.HeldRefusal().ServeDeferred([this](const std::uint8_t* payload, int length) {
    // Going through OnMessage keeps the usual checks. If one of the waiting requests logs the
    // client in, a later one is ignored as a login while logged in.
    OnMessage(Id(MessageId::CLIENT_LOGIN_REQUEST), 0, payload, length);
  });
}

void CClientConnectionHandler::OnIdle() {
  // Runs before the login test, so that queued replies such as a refusal also go out on a link
  // without a login.
  m_context.out.Feed();
  if (m_context.IsLoggedIn()) {
    if (m_requests.IsVoiceActivityDelayed()) {
      // The first pass that sees the delay starts the timer, and later passes find it running.
      // Once it expires the states are sent and both the delay and the timer are cleared, so the
      // next delay gets its full time.
      if (!m_voiceActivityTimer.IsActive()) m_voiceActivityTimer.Start(kDelayedVoiceActivityMs);
      if (m_voiceActivityTimer.IsExpired()) {
        m_context.services.SendVoiceActivityStates(*m_context.session);
        m_requests.ClearVoiceActivityDelay();
        m_voiceActivityTimer.Stop();
      }
    }
    // Held to the end of this block, so HandleChangeFlags reads the store under it as well.
    const CConfigurationReadLock store(m_context.Config());
    // Starts false because the call's result is not looked at: if it leaves the value alone, the
    // client counts as enabled.
    bool disabled = false;
    m_context.Config().GetLabelDisabled(m_context.client, disabled);
    if (disabled) {
      if (!IsCloseRequested()) RequestClose();
      // Skips the change flags, and the shutdown test below is not needed since the close is
      // already requested.
      return;
    }
    m_context.session->UpdateSelectorActivation();
    HandleChangeFlags();
  }
  if (m_family.IsShuttingDown() && !IsCloseRequested()) RequestClose();
}

// Chooses how soon the next idle pass is due. Before login, during a voice activity delay or with
// output waiting, the link keeps the short pace, because that work moves on only in OnIdle.
int CClientConnectionHandler::IdlePaceMs() const {
  if (!m_context.IsLoggedIn() || m_requests.IsVoiceActivityDelayed() || m_context.out.WaitingCount() > 0)
    return kLinkPassWaitMs;
  std::uint8_t type = 0;
  {
    const CConfigurationReadLock store(m_context.Config());
    type = m_context.Config().ClientTypeOf(m_context.client);
  }
  // A panel with nothing pending gets -1 instead of a pace. It then depends on the wakes
  // registered with the family and the change flags to notice a shutdown or a changed setting.
  return IsPanelType(type) ? -1 : kLinkPassWaitMs;
}

CConnectionHandler* CreateClientConnectionHandler() {
  CHandlerFamily& family = ClientHandlerFamily();
  // Enter comes before the allocation, and a refusal means no handler is made. Each successful
  // Enter is matched by one Leave, normally from the destructor.
  if (!family.Enter()) return nullptr;
  auto* handler =
      new (std::nothrow) CClientConnectionHandler(family, ProcessSessionEnvironment(), ProcessClientHandlerServices());
  if (handler == nullptr) {
    // No destructor will run for a failed allocation, so the Enter above is undone by hand.
    family.Leave();
    TraceError(TraceCode(kTraceClientHandler), "***ERROR*** Unable to allocate a Client Connection handler");
  }
  return handler;
}

}  // namespace orun
