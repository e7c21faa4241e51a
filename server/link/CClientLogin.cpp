/*
 * Carries one client connection from its login request to a bound session and back to an unbound
 * one. ProcessLoginRequest validates the request and then queues a refusal, holds it until
 * SendDueRefusal finds it due, or binds the connection through Accept, moves output to the
 * session's queue and fills it with the client's configuration. The methods share m_context:
 * Accept sets its client, session and displayName, the queuing methods rely on them, and Logout
 * clears them. A logout also records who was talking or listening to this client, and
 * RestoreOthers replays those sets at the next login.
 */
#include "server/link/CClientLogin.h"

#include <array>
#include <cstring>

#include "common/log/ActivityLog.h"
#include "common/base/CBitSet.h"
#include "common/log/CDebugFilter.h"
#include "common/records/ClientTypes.h"
#include "common/net/MessageParsers.h"
#include "common/log/Trace.h"
#include "common/net/IpAddressText.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/LocalClients.h"
#include "server/session/LabelDeletion.h"
#include "server/services/ProductIdentity.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/link/CLoginThrottle.h"
#include "server/link/CServerLink.h"
#include "server/session/CSessionTables.h"
#include "server/session/ControlMutexes.h"

namespace orun {
namespace {

using Platform = SoftwarePlatform;

// Versions taken from the login request whose platform field was never set.
constexpr std::uint32_t kPlatformlessVersionsFrom = 0x2101F420u;  // exclusive
constexpr std::uint32_t kPlatformlessVersionsTo = 0x2101FD21u;    // inclusive
constexpr std::uint32_t kPlatformField = 0xF0u;
constexpr std::uint32_t kLinuxPlatformField = 0x50u;
// Panel clients of two programs take restores only from 4.0.6-5 on.
constexpr std::uint32_t kLateRestoreApplicationIds[] = {0x658AAD6Du, 0x1277B497u};
// The legacy restore set: clients 0..199, party lines at 200 + n (n < 50), groups at 250 + n.
constexpr std::uint16_t kLegacyRestoreBits = 300;
constexpr int kLegacyRestoreClients = 200;
constexpr int kLegacyRestorePartyLineBase = 200;
constexpr int kLegacyRestorePartyLines = 50;
// With 300 bits in the set, group numbers 0 to 49 fit; group 50 would need bit 300 and is left
// out.
constexpr int kLegacyRestoreGroupBase = 250;
constexpr std::uint16_t kLegacyDisableBits = 200;
// Old iOS clients mark "always on, visible" selectors with this option bit.
constexpr std::uint8_t kOldIosAlwaysOnOption = 0x10;

// A client of -1, meaning no client is bound, is cast to 0xFFFFFFFF before it goes into the code.
std::uint32_t TraceId(int client) { return TraceCode(kTraceClientHandler, static_cast<std::uint32_t>(client)); }

// Stations leaving together queue for the control mutexes, each logout
// holding them for its reset: 1,000 at once must all get them in turn, not
// reset a session the mixer may still read. A thread that holds one this
// long has hung, and the logout goes on as it must.
constexpr std::uint32_t kLogoutControlWaitMs = 20000;

}  // namespace

// Runs while the context's packed version is still 0. Once a nonzero version is stored, later
// login requests on the same connection keep this identity, whatever they carry themselves.
void CClientLogin::TakeIdentityFromRequest(const LoginRequestPayload& request) {
  std::uint32_t version = request.firstMessageVersion;
  // Replaces bits 4 to 7 of versions in the range: 0x2101F421 becomes 0x2101F451, while 0x2101F420
  // lies just outside and stays as it is.
  if (version > kPlatformlessVersionsFrom && version <= kPlatformlessVersionsTo)
    version = (version & ~kPlatformField) | kLinuxPlatformField;
  m_context.packedVersion = version;
  m_context.applicationId = request.firstMessageApplicationId;
  m_context.version.SetPacked(version);
}

// Ignored means a payload of the wrong size and Held a refusal still to come; in both cases
// nothing has been queued. Rejected has queued its answer. After Accepted the context is bound and
// the whole initial configuration has been handed to the session's queue.
LoginResult CClientLogin::ProcessLoginRequest(const std::uint8_t* payload, int length) {
  LoginRequestPayload request{};
  // The copy is made only on an exact size match, so a short payload is never read past its end;
  // otherwise the request stays zeroed and the trace shows 0 for version and application.
  if (length == static_cast<int>(sizeof request)) std::memcpy(&request, payload, sizeof request);
  TraceInfo(TraceId(m_context.client),
            "[%s]: Processing CLIENT_LOGIN_REQUEST (Size: %d) ... Software Version: 0x%x, Application ID: 0x%x",
            m_context.Name(), length, length == static_cast<int>(sizeof request) ? request.firstMessageVersion : 0u,
            length == static_cast<int>(sizeof request) ? request.firstMessageApplicationId : 0u);
  if (length != static_cast<int>(sizeof request)) return LoginResult::Ignored;
  // Has to come before the attempt is filled, which takes version and application from the context
  // and not from the request.
  if (m_context.packedVersion == 0) TakeIdentityFromRequest(request);

  LoginAttempt attempt;
  attempt.applicationId = m_context.applicationId;
  attempt.packedVersion = m_context.packedVersion;
  attempt.peerPort = m_context.peerPort;
  attempt.request = request;
  std::memset(&request, 0, sizeof request);
  CLoginValidator validator(m_context.Config(), *m_context.environment.sessions);
  const LoginVerdict verdict = validator.Validate(attempt);
  // Validate was the last reader of the password. The rest of the attempt stays, because Accept
  // still needs its clientType.
  std::memset(&attempt.request.password, 0, sizeof attempt.request.password);
  // A reason of 0 is the accepted case; other values go to the client as the refusal's single
  // payload byte.
  if (verdict.reason != 0) {
    // Guessing passwords gets slower with every miss from one address; a
    // right password is never held back (it clears the address).
    if (verdict.reason == static_cast<std::uint8_t>(LoginRejectReason::InvalidCredentials)) {
      m_heldRefusal.Hold(CLoginThrottle::ForClientLogins(), m_context.peerAddress);
      return LoginResult::Held;
    }
    QueueRejection(verdict.reason);
    return LoginResult::Rejected;
  }
  CLoginThrottle::ForClientLogins().NoteSuccess(m_context.peerAddress);
  // Accept sets m_context.client and m_context.session, which the lines below read, so nothing
  // that uses them may move above this call.
  Accept(verdict, attempt.request.clientType);

  CConfigurationData& config = m_context.Config();
  const int client = m_context.client;
  CClientSession& session = *m_context.session;
  // Changes flagged before the login need no resending, as the current records are queued below.
  // Clearing comes first, so a flag raised later in the login survives for the handler's next
  // pass.
  config.ClientFlags().ClearClient(client);
  (void)CClientRecordEditor(config).ApplyClientTemplates(client);
  // Application and version are kept in the session as well as in the context, because
  // RestoreOthers, running for another client's login, reads them there to decide whether this
  // client can take a restore.
  session.SetApplicationId(m_context.applicationId);
  session.Version().SetPacked(m_context.packedVersion);

  m_context.services.RecordClientConnect(client, m_context.peerAddress, m_context.packedVersion);
  (void)config.SetLastConnectTime(client, 0);

  // Without panel options the link keeps the timeout it already has.
  if (const tagPanelClientOptions* options = config.ClientOptions().Panel(client))
    m_link.SetRequestedTimeout(options->connectionTimeoutMs);
  // Stays 0 without audio settings, and no codec is created then. The activity line shows whole
  // kHz by integer division, so 44100 is logged as 44.
  std::uint32_t rateHz = 0;
  if (const tagAudioSettings* audio = config.AudioSettings().Get(client)) {
    rateHz = audio->encodeSampleRateHz;
    (void)session.CreateAudioCodec(audio->codec, rateHz);
  }
  LogActivity("[%s]: %s Client login ...  Version: %s,  IP Address: %s:%d,  Client Audio Sample Rate: %d KHz",
              m_context.Name(), kProductName, m_context.version.Format().c_str(),
              Ipv4Text(m_context.peerAddress).c_str(), m_context.peerPort, static_cast<int>(rateHz / 1000));

  // From here on everything goes to the session's queue.
  m_link.SetOutgoingQueue(&session.Queue());
  // The paced front follows the queue the link now reports. This must come after the link's switch
  // and before the first configuration message, or those messages would go to the queue used
  // before login.
  m_context.out.SetTarget(m_link.GetOutgoingQueue());
  QueueInitialConfiguration();
  // Comes last, so this client's own configuration is queued before other clients are told to talk
  // or listen to it again.
  RestoreOthers();
  return LoginResult::Accepted;
}

// The reason need not be stored with the held refusal, since ProcessLoginRequest holds one for
// InvalidCredentials alone.
bool CClientLogin::SendDueRefusal() {
  if (!m_heldRefusal.TakeDue()) return false;
  QueueRejection(static_cast<std::uint8_t>(LoginRejectReason::InvalidCredentials));
  return true;
}

// Used only while no client is bound, hence the trace id for -1.
void CClientLogin::QueueRejection(std::uint8_t reason) {
  if (!m_context.out.Copy(MessageId::CLIENT_LOGIN_REJECTED, 0, &reason, 1))
    TraceError(TraceId(-1), "[%s]: ***ERROR*** CLIENT_LOGIN_REJECTED not queued", m_context.Name());
}

// Precondition: verdict.client has a session in the table, because the result of Find is
// dereferenced at once.
void CClientLogin::Accept(const LoginVerdict& verdict, std::uint8_t requestKind) {
  CConfigurationData& config = m_context.Config();
  CClientSession& session = *m_context.environment.sessions->Find(verdict.client);
  m_context.client = verdict.client;
  m_context.session = &session;
  // Balanced by the -1 in Logout, which is applied even when the session is no longer active.
  m_context.services.AdjustLocalClientCount(+1);
  session.SetPeerAddress(m_context.peerAddress);
  session.OnLogin();
  session.OnActivated();
  if (verdict.anonymous && session.ShowAnonymousLoginName(verdict.loginName))
    TraceInfo(TraceId(verdict.client), "[%s]: Changed Label Selector Name to '%s'",
              config.GetLabelText(verdict.client, 0, true).c_str(), verdict.loginName.c_str());
  // Read after the anonymous login name may have replaced the label, so the display name is the
  // one now shown.
  m_context.displayName = config.GetLabelText(verdict.client, 0, true);
  CorrectPanelType(requestKind);
}

namespace {
constexpr std::uint8_t kLinuxDeskset = 19;  // DSK_LINUX
}  // namespace

// Brings the stored client type into line with the platform in the version. For example, type 12
// on iOS becomes 16. It must run before the configuration is queued, as CLIENT_LOGIN_ACCEPTED
// carries the type and the panel records depend on it.
void CClientLogin::CorrectPanelType(std::uint8_t requestKind) {
  CConfigurationData& config = m_context.Config();
  const int client = m_context.client;
  const std::uint8_t type = config.ClientTypeOf(client);
  if (!IsPanelType(type)) return;
  const CSoftwareVersion& v = m_context.version;
  std::uint8_t corrected = type;
  switch (v.GetPlatform()) {
    case Platform::WindowsX86:
      // From 3.0.0-83 on, the listed types are kept and other panel types become 10, so a stored
      // 14 turns into 10.
      if (!v.IsOlderThan(3, 0, 0, 83)) {
        // Deskset on Linux says Windows x86 as every program here does:
        // its "Orun Deskset: Linux" type stays.
        if (type != 10 && type != 12 && type != 13 && type != 15 && type != kLinuxDeskset) corrected = 10;
      } else if (requestKind != 0) {
        // Older programs name their own type in the request; 0 means none was given and the stored
        // type stays. A value that is no panel type is dropped by the check at the end.
        corrected = requestKind;
      }
      break;
    case Platform::WindowsCe: corrected = 11; break;
    case Platform::Ios: corrected = 16; break;
    case Platform::Droid: corrected = 17; break;
    default: break;
  }
  if (corrected != type && IsPanelType(corrected)) (void)config.SetClientType(client, corrected);
}

// Edits the stored options and assignments in place, so it has to run before either record is
// queued. Without both records it changes nothing.
void CClientLogin::ApplyOldIosSelectorFlags() {
  CConfigurationData& config = m_context.Config();
  tagClientOptions* options = config.ClientOptions().Get(m_context.client);
  tagSelectorAssignments* block = config.SelectorAssignments().Get(m_context.client);
  if (!options || !block) return;
  // Cleared first and set again only if an entry calls for it, so a bit left from earlier
  // assignments does not outlast them.
  options->bytes[6] = static_cast<std::uint8_t>(options->bytes[6] & ~kOldIosAlwaysOnOption);
  const int count = block->selectorCount;
  // The count comes from a stored record; one outside the array ends the work here, with the
  // option bit already cleared.
  if (count < 0 || count > kMaxSelectors) return;
  for (int i = 0; i < count; ++i) {
    if (!(block->entries[i].flags & kEntryAlwaysOnInvisible)) continue;
    // The visible flag is added and the invisible one stays. A single such entry is enough to set
    // the client-wide option bit.
    block->entries[i].flags = static_cast<std::uint8_t>(block->entries[i].flags | kEntryAlwaysOnVisible);
    options->bytes[6] = static_cast<std::uint8_t>(options->bytes[6] | kOldIosAlwaysOnOption);
  }
}

void CClientLogin::QueueLoginAccepted() {
  CConfigurationData& config = m_context.Config();
  // Zero-initialised, so listenOnlyName goes out as zeros when the client has no label record.
  LoginAcceptedPayload accepted{};
  accepted.serverPackedVersion = CServerLink::OwnPackedVersion();
  accepted.clientIndex = static_cast<std::uint16_t>(m_context.client);
  accepted.clientType = config.ClientTypeOf(m_context.client);
  char16_t text[21];
  Utf8ToField(config.GetLabelText(m_context.client, 0, true), text, 21);
  std::memcpy(accepted.labelText, text, sizeof text);
  if (const tagLabelInfo* record = config.GetLabelRecord(m_context.client))
    std::memcpy(accepted.listenOnlyName, record->selectorNameListenOnly, sizeof accepted.listenOnlyName);
  (void)m_context.out.Copy(MessageId::CLIENT_LOGIN_ACCEPTED, 0, &accepted, sizeof accepted);
}

// The message parameter carries the number of words, and only those are sent: 3 filters make a
// 12-byte payload.
void CClientLogin::QueueDebugFilter() {
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  const std::uint16_t count = DebugFilter().GetFilters(words);
  (void)m_context.out.Copy(MessageId::CLIENT_DEBUG_FILTER, count, words.data(),
                           static_cast<std::uint32_t>(count) * sizeof(std::uint32_t));
}

// Sends the client its own earlier talks or listens in the form its version understands: a 300-bit
// set below 4.0, the full label row from 4.0 up to 4.1, and one message per label from 4.1 on. An
// absent or empty row, or a session that does not allow the restore, queues nothing.
void CClientLogin::QueueRestore(bool talk) {
  CClientSession& session = *m_context.session;
  CSessionTables& tables = *m_context.environment.tables;
  const CBitSet* row = (talk ? tables.TalkStates() : tables.ListenStates()).Row(m_context.client);
  if (!row || row->FindSetBitFrom(0) == CBitSet::kNone) return;
  if (!(talk ? session.IsTalkRestoreAllowed() : session.IsListenRestoreAllowed())) return;
  const CSoftwareVersion& v = m_context.version;
  const MessageId stateId = talk ? MessageId::CLIENT_RESTORE_TALK_STATE : MessageId::CLIENT_RESTORE_LISTEN_STATE;
  if (v.IsOlderThan(4, 0, 0, 0)) {
    CConfigurationData& config = m_context.Config();
    CBitSet legacy(kLegacyRestoreBits);
    for (std::uint16_t bit = row->FindSetBitFrom(0); bit != CBitSet::kNone;
         bit = row->FindSetBitFrom(static_cast<std::uint16_t>(bit + 1))) {
      // Row bits count labels from kFirstLabelId, while the legacy set counts clients, party lines
      // and groups, so each bit is translated through its label's identity. Labels that are not of
      // the local system have no place in the set and are skipped.
      LabelIdentity identity;
      if (!config.GetLabelIdentity(bit + kFirstLabelId, identity) || identity.category != kSystemLocal ||
          identity.systemIndex != 0)
        continue;
      const int n = identity.number;
      if (identity.kind == kKindClient && n >= 0 && n < kLegacyRestoreClients) legacy.SetBit(static_cast<std::uint16_t>(n));
      else if (identity.kind == kKindPartyLine && n >= 0 && n < kLegacyRestorePartyLines)
        legacy.SetBit(static_cast<std::uint16_t>(kLegacyRestorePartyLineBase + n));
      else if (identity.kind == kKindFixedGroup && n >= 0 && kLegacyRestoreGroupBase + n < kLegacyRestoreBits)
        legacy.SetBit(static_cast<std::uint16_t>(kLegacyRestoreGroupBase + n));
    }
    (void)m_context.out.Copy(stateId, 0, legacy.Data(), legacy.GetByteCount());
  } else if (v.IsOlderThan(4, 1, 0, 0)) {
    // This form passes the client's index as the message parameter, where the other two pass 0.
    const CBitSet copy(*row);
    (void)m_context.out.Copy(stateId, static_cast<std::uint16_t>(m_context.client), copy.Data(), copy.GetByteCount());
  } else {
    const MessageId selectorId =
        talk ? MessageId::CLIENT_RESTORE_TALK_SELECTOR : MessageId::CLIENT_RESTORE_LISTEN_SELECTOR;
    for (std::uint16_t bit = row->FindSetBitFrom(0); bit != CBitSet::kNone;
         bit = row->FindSetBitFrom(static_cast<std::uint16_t>(bit + 1))) {
      // Adding kFirstLabelId turns the row position back into a label id; a row with two bits set
      // gives two messages.
      const LabelIdPayload label{static_cast<std::uint16_t>(bit + kFirstLabelId)};
      (void)m_context.out.Copy(selectorId, 0, &label, sizeof label);
    }
  }
}

void CClientLogin::QueuePanelState() {
  CConfigurationData& config = m_context.Config();
  CSessionTables& tables = *m_context.environment.tables;
  const CSoftwareVersion& v = m_context.version;
  m_records.QueueUserInterfaceSettings();
  m_records.QueueLabelList();
  (void)m_records.QueueSelectorAssignments();
  // Clients older than 4.2.2-1 are not sent volume gains.
  if (!v.IsOlderThan(4, 2, 2, 1)) (void)m_records.QueueSelectorVolumeGains(false);
  {
    const CBitSet online(tables.OnlineClients());
    // Only the length depends on the version; both forms start at bit 0 of the same set.
    const std::uint32_t bytes = v.IsOlderThan(4, 0, 0, 0) ? kLegacyClientBitSetBytes : kClientBitSetBytes;
    (void)m_context.out.Copy(MessageId::CLIENT_CONNECTION_STATE_CHANGE, 0, online.Data(), bytes);
  }
  {
    const CBitSet systems(tables.RemoteSystems());
    (void)m_context.out.Copy(MessageId::SYSTEM_CONNECTION_STATE_CHANGE, 0, systems.Data(), systems.GetByteCount());
  }
  if (v.IsOlderThan(3, 0, 0, 0)) {
    CBitSet disabled(kLegacyDisableBits);
    ForEachLocalClient(config, [&](int client, std::int16_t labelId) {
      bool on = false;
      // Clients numbered 200 and above have no bit in this set, so the index is tested before a
      // bit is set for it.
      if (client < kLegacyDisableBits && config.GetLabelDisabled(labelId, on) && on)
        disabled.SetBit(static_cast<std::uint16_t>(client));
    });
    (void)m_context.out.Copy(MessageId::CLIENT_DISABLE_STATE_CHANGE, 0, disabled.Data(), disabled.GetByteCount());
  }
  QueueRestore(true);
  QueueRestore(false);
  if (v.GetMajor() >= 4) {
    // Read once, so the message parameter and the byte length describe the same number of records.
    const int count = config.SystemListCount();
    TraceInfo(TraceId(m_context.client), "[%s]: Queuing CONFIGURATION_DATA_SYSTEM_LIST (iSize: %d) ... # of Systems: %d",
              m_context.Name(), count * static_cast<int>(sizeof(tagSystemListItem)), count);
    (void)m_context.out.Reference(MessageId::CONFIGURATION_DATA_SYSTEM_LIST, static_cast<std::uint16_t>(count),
                                  config.SystemListRecords(),
                                  static_cast<std::uint32_t>(count) * sizeof(tagSystemListItem));
  }
}

// CLIENT_LOGIN_ACCEPTED must stay first and CLIENT_LOGIN_COMPLETE last, with everything for the
// client in between. Clients that are not panels get only the audio settings and the two option
// records, plus the debug filter where their version takes it.
void CClientLogin::QueueInitialConfiguration() {
  const CSoftwareVersion& v = m_context.version;
  QueueLoginAccepted();
  if (v.IsAtLeastOnPlatform(Platform::WindowsX86, 3, 0, 0, 79)) QueueDebugFilter();
  // Must precede QueueClientOptions and QueuePanelState, which send the records it changes.
  if (v.IsOlderThanOnPlatform(Platform::Ios, 3, 0, 0, 18)) ApplyOldIosSelectorFlags();
  (void)m_records.QueueAudioSettings();
  (void)m_records.QueueClientOptions();
  (void)m_records.QueueSystemOptions();
  if (IsPanelType(m_context.Config().ClientTypeOf(m_context.client))) QueuePanelState();
  (void)m_context.out.Empty(MessageId::CLIENT_LOGIN_COMPLETE, 0);
}

// Sends this client's label to each client that was talking or listening to it at its last logout,
// so those clients can resume. The sets come from RebuildAtLogoutSets.
void CClientLogin::RestoreOthers() {
  CClientSession& session = *m_context.session;
  CClientSessionTable& sessions = *m_context.environment.sessions;
  const LabelIdPayload own{static_cast<std::uint16_t>(session.LabelId())};
  for (const bool talk : {true, false}) {
    // Talk and listen are allowed separately, so a refused talk restore moves on to the listens
    // instead of ending the method.
    if (!(talk ? session.IsTalkRestoreAllowed() : session.IsListenRestoreAllowed())) continue;
    const CBitSet& others = talk ? session.TalkersAtLogout() : session.ListenersAtLogout();
    for (std::uint16_t other = others.FindSetBitFrom(0); other != CBitSet::kNone;
         other = others.FindSetBitFrom(static_cast<std::uint16_t>(other + 1))) {
      CClientSession* target = sessions.Find(other);
      if (!target) continue;
      // For the two listed applications, version 4.0.6-4 is passed over and 4.0.6-5 gets the
      // message; other applications get it at any version.
      bool late = false;
      for (std::uint32_t id : kLateRestoreApplicationIds) late = late || target->ApplicationId() == id;
      if (late && target->Version().IsOlderThan(4, 0, 6, 5)) continue;
      (void)(talk ? target->SendToClient<MessageId::CLIENT_RESTORE_TALK_SELECTOR>(0, own)
                  : target->SendToClient<MessageId::CLIENT_RESTORE_LISTEN_SELECTOR>(0, own));
    }
  }
}

// Looks for this client's label in every other local panel's talk and listen rows. Logout calls it
// with the store locked, after asking for both control mutexes.
void CClientLogin::RebuildAtLogoutSets() {
  CClientSession& session = *m_context.session;
  CConfigurationData& config = m_context.Config();
  CSessionTables& tables = *m_context.environment.tables;
  CBitSet& talkers = session.TalkersAtLogout();
  CBitSet& listeners = session.ListenersAtLogout();
  // Emptied before the label check, so a client without a label ends with empty sets and not with
  // those of an earlier logout.
  talkers.SetAll(false);
  listeners.SetAll(false);
  const std::int16_t own = session.LabelId();
  if (own == kNoLabel) return;
  // Rows are indexed from the first label, the reverse of the addition made when label ids are
  // sent.
  const int ownIndex = own - kFirstLabelId;
  ForEachLocalClient(config, [&](int other, std::int16_t) {
    if (other == m_context.client || !config.IsPanelClient(other)) return;
    if (tables.TalkStates().TestLabel(other, ownIndex)) talkers.SetBit(static_cast<std::uint16_t>(other));
    if (tables.ListenStates().TestLabel(other, ownIndex)) listeners.SetBit(static_cast<std::uint16_t>(other));
  });
}

void CClientLogin::Logout() {
  if (!m_context.IsLoggedIn()) return;
  CClientSession& session = *m_context.session;
  const int client = m_context.client;
  // An inactive session skips the teardown, but the login count, the local client count and the
  // context binding are still undone below.
  if (session.IsActive()) {
    TraceInfo(TraceId(client), "[%s]: Initiating client logout", m_context.Name());
    // The audio threads are stopped before the control mutexes are requested, so they no longer
    // run when the session is reset.
    session.StopAudioThreads();
    TraceInfo(TraceId(client), "[%s]: Audio Send/Receive Threads stopped", m_context.Name());
    {
      // Always data processing first, then the mixer: the order every holder of both keeps.
      const CControlMutex::CLock processing = DataProcessingControlMutex().AcquireControl(kLogoutControlWaitMs);
      // A failed wait is only traced; the teardown continues without that mutex.
      if (!processing.IsAcquired())
        TraceError(TraceId(client), "***ERROR*** Client logoff sequence unable to get control of Data Processing thread!");
      const CControlMutex::CLock mixer = MixerControlMutex().AcquireControl(kLogoutControlWaitMs);
      if (!mixer.IsAcquired())
        TraceError(TraceId(client), "***ERROR*** Client logoff sequence unable to get control of Audio Mix thread!");
      const CConfigurationEditLock store(m_context.Config());  // innermost, after both control mutexes
      // Has to come before the deactivation and reset, so the sets show who was connected to this
      // client while it was still logged in.
      RebuildAtLogoutSets();
      session.OnDeactivated();
      session.OnLogout();
      session.ResetAfterLogout();
      m_context.services.RecordClientDisconnect(client);
      (void)m_context.Config().SetLastConnectTime(client, 0);
      // The locks are released here, the store's first (reverse order of construction).
    }
    // Takes the store's lock afresh, now without the control mutexes, to put back the label that
    // Accept may have replaced with an anonymous login name.
    const CConfigurationEditLock store(m_context.Config());
    (void)session.RestoreAnonymousLoginName();
  }
  session.LoginCount().fetch_sub(1, std::memory_order_acq_rel);
  // Needs the session, so it must run before the binding is cleared below.
  FinishLabelDeletionAtLogout(m_context.Config(), session);
  m_context.services.AdjustLocalClientCount(-1);
  LogActivity("[%s]: %s Client logout", m_context.Name(), kProductName);
  // Unbinding comes last because the steps above still use the session, and the activity line
  // still names the client.
  m_context.client = -1;
  m_context.session = nullptr;
  m_context.displayName.clear();
}

}  // namespace orun
