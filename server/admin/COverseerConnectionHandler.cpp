/*
 * Serves one administration console link from connect to disconnect. A link is first admitted by
 * its address, then may only log in; an accepted login takes a session place, starts a change
 * observer and queues the initial configuration, after which other messages go to the request
 * dispatcher. OnIdle feeds the output and pushes records that others changed, while ProcessState
 * sends refusals that were held back and then serves the logins that waited behind them. The
 * session place, tracker slot and admitted address are taken in steps, and OnDisconnected gives
 * back whichever of them were taken.
 */
#include "server/admin/COverseerConnectionHandler.h"

#include <cstring>
#include <new>

#include "common/base/StringHelpers.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/DomainLoginKey.h"
#include "common/records/LabelRecord.h"
#include "common/net/IpAddressText.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "server/services/AdministrationServices.h"
#include "server/services/ApplicationTable.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/LocalClients.h"
#include "server/link/CLoginThrottle.h"
#include "server/link/CLoginValidator.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceOverseerHandler);
// Before login, ids up to 7 are dropped without a trace line; id 8 and above are dropped with one.
constexpr std::uint16_t kLastLinkMessage = 7;

// A login name as it may appear in a trace or log line: no control characters.
std::string PrintableName(const char16_t* field) {
  // The field may fill all its units without a terminator, so it is copied into a zeroed buffer
  // one unit longer before it is read as text.
  char16_t name[kAdminNameUnits + 1] = {};
  std::memcpy(name, field, kAdminNameUnits * sizeof(char16_t));
  return PrintableText(FieldToUtf8(name, kAdminNameUnits + 1));
}

}  // namespace

COverseerConnectionHandler::COverseerConnectionHandler(CHandlerFamily& family, CConfigurationData& config,
                                                       std::uint16_t loginQueueEntries)
    : m_family(family), m_config(config), m_loginQueue(loginQueueEntries), m_records(config, m_out),
      m_requests(config, m_out) {
  // The pointer from c_str() holds only until m_name is next assigned, so each assignment to
  // m_name is followed by another SetName.
  m_records.SetName(m_name.c_str());
}

// Pairs with the Enter in CreateOverseerConnectionHandler, so a handler counts in its family for
// as long as the object exists.
COverseerConnectionHandler::~COverseerConnectionHandler() { m_family.Leave(); }

// Claims the lowest free entry of the shared table; with entries 0 and 1 occupied the session gets
// index 2. Returns false when all are taken and then leaves m_sessionIndex as it was.
bool COverseerConnectionHandler::TakeSessionSlot() {
  AdministrationSessions& table = AdministrationSessionTable();
  for (int i = 0; i < kMaxAdministrationSessions; ++i) {
    // Must be reset on every round: a failed exchange overwrites it with the occupant's pointer,
    // and the next compare would then look for that handler instead of a free entry.
    COverseerConnectionHandler* expected = nullptr;
    if (table[i].compare_exchange_strong(expected, this, std::memory_order_acq_rel)) {
      m_sessionIndex = i;
      return true;
    }
  }
  return false;
}

void COverseerConnectionHandler::ReleaseSessionSlot() {
  if (m_sessionIndex < 0) return;
  // The observer stops before the table entry is freed. The tracker slot is derived from the
  // session index, so a new session taking the entry first would use the same slot and have its
  // own observer stopped here.
  if (m_slot >= 0) m_config.ChangeTracker().StopObserver(m_slot);
  COverseerConnectionHandler* expected = this;
  AdministrationSessionTable()[m_sessionIndex].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  // With the index back at -1 a second call returns at once, so release is harmless for links that
  // never logged in or were already released.
  m_sessionIndex = -1;
  m_slot = -1;
}

void COverseerConnectionHandler::OnConnected() {
  CConnectionHandler::OnConnected();
  m_heldRefusal.Forget();
  m_name = GetPeerText();
  m_records.SetName(m_name.c_str());
  m_out.SetTarget(GetOutgoingQueue());
  m_admittedAddress = Ipv4Text(GetPeerAddress());
  if (!LinkAdmission().Admit(m_admittedAddress)) {
    // An empty address records that no admission is held; OnDisconnected then skips Release and
    // does not give back a place this link never had.
    m_admittedAddress.clear();
    TraceError(kTrace, "[%s]: ***ERROR**** Administration link refused: too many links from its address",
               m_name.c_str());
    RequestClose();
  }
}

CConnectionAdmission& COverseerConnectionHandler::LinkAdmission() {
  // Never destroyed, as the data port's: a link ending at process exit may
  // give its place back after static destructors have run.
  static CConnectionAdmission* const admission =
      new CConnectionAdmission(kMaxAdministrationSessions, kMaxAdministrationLinks, kReservedAdministrationLinks);
  return *admission;
}

// Logins are handled here in any state, also on a session already logged in. Other ids reach the
// dispatcher only after an accepted login.
void COverseerConnectionHandler::OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                           int length) {
  if (id == Id(MessageId::ADMIN_LOGIN_REQUEST)) {
    // While a refusal is waiting, further logins are put aside unjudged, so sending more requests
    // does not get around the delay. One that cannot be put aside is dropped with a trace.
    if (m_heldRefusal.IsHeld()) {
      if (!m_heldRefusal.Defer(payload, length))
        TraceDetail(kTrace, "[%s]: ADMIN_LOGIN_REQUEST (Size: %d) while refusals are held back ... Dropped",
                    m_name.c_str(), length);
      return;
    }
    LoginOutcome outcome;
    {
      // The lock covers the credential and label pointers read during the login as well as the
      // queuing of the initial configuration. It ends with this block, before the throttle is
      // touched or a refusal is sent.
      const CConfigurationReadLock store(m_config);
      outcome = ProcessLoginRequest(payload, length);
    }
    // A request of the wrong size, one on a closing link, or one that found no session place gets
    // no reply and counts neither as a success nor as a miss.
    if (!outcome.answered) return;
    CLoginThrottle& throttle = CLoginThrottle::ForAdministrationLogins();
    if (outcome.reason == AdminLoginReason::Accepted) {
      throttle.NoteSuccess(GetPeerAddress());
      return;
    }
    // Each miss from an address is answered later than the last (ProcessState
    // sends it); a right password (suspended or without rights) is never held back.
    if (outcome.reason == AdminLoginReason::InvalidCredentials) {
      m_heldRefusal.Hold(throttle, GetPeerAddress());
      // The name is kept because the refusal is sent and logged later, when the request itself is
      // gone.
      m_heldLoginName = outcome.loginName;
      return;
    }
    Reject(outcome.reason, outcome.loginName);
    return;
  }
  if (!m_loggedIn) {
    if (id > kLastLinkMessage)
      TraceDetail(kTrace, "[%s]: %s (Size: %d) before login ... Dropped", m_name.c_str(), MessageName(id), length);
    return;
  }
  m_requests.Dispatch({m_name.c_str(), m_privilege, m_slot}, id, parameter, payload, length);
}

COverseerConnectionHandler::LoginOutcome COverseerConnectionHandler::ProcessLoginRequest(const std::uint8_t* payload,
                                                                                        int length) {
  AdminLoginRequestPayload request{};
  // Copied only when the size matches exactly. Otherwise the request stays zeroed, so the trace
  // below shows an empty name and the size check after it ends the login.
  if (payload != nullptr && length == static_cast<int>(sizeof request)) std::memcpy(&request, payload, sizeof request);
  LoginOutcome outcome;
  outcome.loginName = PrintableName(request.loginName);
  const std::string& loginName = outcome.loginName;
  TraceInfo(kTrace, "[%s]: Processing ADMIN_LOGIN_REQUEST (Size: %d) ... Software Version: 0x%x, Application ID: 0x%x",
            loginName.c_str(), length, GetPeerVersion(), GetPeerApplicationId());
  if (length != static_cast<int>(sizeof request) || IsCloseRequested()) return outcome;

  outcome.answered = true;
  int administratorIndex = -1;
  outcome.reason = CheckCredentials(request.loginName, request.password, administratorIndex);
  std::memset(request.password, 0, sizeof request.password);
  if (outcome.reason != AdminLoginReason::Accepted) return outcome;
  // Only a session logged in takes one of the five places: links still
  // guessing hold none.
  if (m_sessionIndex < 0 && !TakeSessionSlot()) {
    // The credentials were right but the table is full: the link is closed with no reply, and
    // marking the outcome unanswered keeps it from being noted as a success.
    TraceError(kTrace, "***ERROR**** Maximum number of Overseer instances exceeded!!");
    RequestClose();
    outcome.answered = false;
    return outcome;
  }
  m_rejectedLogins = 0;
  m_name = loginName;
  m_records.SetName(m_name.c_str());
  m_loggedIn = true;
  m_administratorIndex = administratorIndex;
  // Index -1 stands for the master record, which has no label to take its rights from. For others
  // only the low four bits of the label's field count: 0x32 gives level 2. A missing label gives
  // no rights.
  if (administratorIndex < 0) {
    m_privilege = kMasterPrivileges;
  } else {
    const tagLabelInfo* label = m_config.GetLabelRecord(m_config.ResolveLabelId(administratorIndex));
    m_privilege = label ? static_cast<std::uint8_t>(label->overseerPrivileges & 0x0F) : std::uint8_t{kNoPrivileges};
  }
  m_records.SetPrivilegeLevel(m_privilege);

  m_version.SetPackedBitFields(GetPeerVersion());
  const std::uint32_t address = GetPeerAddress();
  LogActivity("[%s]: Administrator login ...  Version: %s,  IP Address: %s:%d", m_name.c_str(),
              m_version.Format().c_str(), Ipv4Text(address).c_str(), GetPeerPort());

  // The login queue replaces the link's queue before the initial configuration is queued, and
  // m_out must follow it or records would go to a queue no longer in use. A repeated login finds
  // the switch already made.
  if (GetOutgoingQueue() != &m_loginQueue) {
    SetOutgoingQueue(&m_loginQueue);
    m_out.SetTarget(&m_loginQueue);
  }
  // Changes from here on are pushed; the burst carries everything before.
  if (m_slot < 0) {
    m_slot = AdministrationObserverSlot(m_sessionIndex);
    m_config.ChangeTracker().StartObserver(m_slot);
  }
  m_records.QueueInitialConfiguration(static_cast<std::int16_t>(administratorIndex));
  return outcome;
}

// Logs and sends one refusal, either straight from OnMessage or later from ProcessState for a held
// one. The reason goes out as a single byte.
void COverseerConnectionHandler::Reject(AdminLoginReason reason, const std::string& loginName) {
  const char* name = loginName.c_str();
  switch (reason) {
    case AdminLoginReason::IncompatibleSoftware: {
      CSoftwareVersion version;
      version.SetPacked(GetPeerVersion());
      LogActivity("[%s]: Login rejected due to incompatible software...  Version: %s", name, version.Format().c_str());
      break;
    }
    case AdminLoginReason::Suspended:
      LogActivity("[%s]: Administrator login rejected due to suspension of login priveleges.", name);
      break;
    case AdminLoginReason::NoPrivileges:
      LogActivity("[%s]: Administrator login rejected due to no administrative priveleges.", name);
      break;
    default:
      // Guesses are many: each is a trace line, their count an activity line
      // once per interval (the data-port listener reports it).
      TraceInfo(kTrace, "[%s]: Administrator login rejected due to invalid login name and password.", name);
      break;
  }
  const auto code = static_cast<std::uint8_t>(reason);
  (void)m_out.Copy(MessageId::CLIENT_LOGIN_RESPONSE, 0, &code, sizeof code);
  // Refusals of every reason count, each when it is sent rather than when its request arrived. An
  // accepted login sets the count back to zero.
  if (++m_rejectedLogins >= kMaxRejectedAdministratorLogins) {
    LogActivity("[%s]: Administrator link closed after %d rejected logins", GetPeerText().c_str(), m_rejectedLogins);
    RequestClose();
  }
}

// Tests one client record in one of two ways, chosen by its label's domain flag: plain compares
// name and password with the stored ones, domain does not read the stored password at all.
bool COverseerConnectionHandler::MatchesClient(int client, std::int16_t labelId, const char16_t* name,
                                               const char16_t* password) const {
  const tagClientCredentials* credentials = m_config.Credentials().Get(client);
  if (credentials == nullptr || credentials->loginName[0] == 0) return false;
  bool domain = false;
  m_config.GetLabelFlagB(labelId, kUseDomainAuthentication, domain);
  if (!domain) {
    return WideTextEquals(name, credentials->loginName, kAdminNameUnits, false) &&
           WideTextEquals(password, credentials->loginPassword, kAdminNameUnits, false);
  }
  if (!WideTextEquals(name, credentials->loginName, kAdminNameUnits, true)) return false;
  char16_t clear[kAdminNameUnits];
  // The password field is transformed with the peer's port as an input, and the result must equal
  // the name sent in the same request. A failed transform is a mismatch.
  if (!TransformDomainPassword(reinterpret_cast<const std::uint8_t*>(password), sizeof clear, GetPeerPort(),
                               reinterpret_cast<std::uint8_t*>(clear)))
    return false;
  const bool match = WideTextEquals(clear, name, kAdminNameUnits, false);
  std::memset(clear, 0, sizeof clear);
  return match;
}

// Judges in a fixed order: software version, empty name, master record, local clients, then the
// matched client's label. On acceptance administratorIndex is the client's index, or -1 for the
// master; on every refusal it is -1.
AdminLoginReason COverseerConnectionHandler::CheckCredentials(const char16_t* loginName, const char16_t* password,
                                                              int& administratorIndex) {
  administratorIndex = -1;
  if (!IsApplicationVersionCompatible(GetPeerApplicationId(), GetPeerVersion()))
    return AdminLoginReason::IncompatibleSoftware;
  // An empty name never matches: it would match every unnamed record.
  if (loginName[0] == 0) return AdminLoginReason::InvalidCredentials;
  const tagClientCredentials* master = m_config.Credentials().Get(-1);
  if (master != nullptr && WideTextEquals(loginName, master->loginName, kAdminNameUnits, false) &&
      WideTextEquals(password, master->loginPassword, kAdminNameUnits, false))
    return AdminLoginReason::Accepted;
  int found = -1;
  std::int16_t foundLabel = kNoLabel;
  ForEachLocalClient(m_config, [&](int client, std::int16_t labelId) {
    // The first match wins; the walk goes on over the remaining clients, but they are no longer
    // compared.
    if (found < 0 && MatchesClient(client, labelId, loginName, password)) {
      found = client;
      foundLabel = labelId;
    }
  });
  if (found < 0) return AdminLoginReason::InvalidCredentials;
  // Suspension and rights are looked at only after name and password matched, so a wrong password
  // is answered as invalid even for a suspended account.
  bool suspended = false;
  m_config.GetLabelDisabled(foundLabel, suspended);
  if (suspended) return AdminLoginReason::Suspended;
  const tagLabelInfo* label = m_config.GetLabelRecord(foundLabel);
  if (label == nullptr || (label->overseerPrivileges & 0x0F) == kNoPrivileges) return AdminLoginReason::NoPrivileges;
  administratorIndex = found;
  return AdminLoginReason::Accepted;
}

// One pass either sends a due refusal or serves waiting requests, unless that refusal closed the
// link, in which case the waiting ones are forgotten.
void COverseerConnectionHandler::ProcessState() {
  if (m_heldRefusal.TakeDue()) {
    Reject(AdminLoginReason::InvalidCredentials, m_heldLoginName);
    if (!IsCloseRequested()) return;  // the requests that waited go from the next pass
  }
  if (IsCloseRequested()) {
    m_heldRefusal.Forget();
    return;
  }
  m_heldRefusal.ServeDeferred([this](const std::uint8_t* payload, int length) {
    // Waiting requests take the normal path through OnMessage, so another miss among them starts a
    // new hold.
    OnMessage(Id(MessageId::ADMIN_LOGIN_REQUEST), 0, payload, length);
  });
}

void COverseerConnectionHandler::OnIdle() {
  if (m_family.IsShuttingDown() && !IsCloseRequested()) RequestClose();
  // Feeding is not tied to login, so replies such as refusals also go out on links that never got
  // in.
  m_out.Feed();
  if (m_loggedIn && m_slot >= 0 && !IsCloseRequested()) {
    const CConfigurationReadLock store(m_config);
    PushChanges();
  }
}

// Called with the store's read lock held. The Some... marks are summaries: only when one is set
// are the single label or credential marks scanned. Each mark is cleared before its record is
// queued, so a change marked afterwards is picked up by a later pass.
void COverseerConnectionHandler::PushChanges() {
  CConfigurationChangeTracker& tracker = m_config.ChangeTracker();
  if (tracker.TestAndClear(m_slot, ChangeItem::SomeLabel, 0)) PushLabels();
  if (tracker.TestAndClear(m_slot, ChangeItem::SystemOptions, 0)) {
    TraceInfo(kTrace, "[%s:%d]: Queuing CONFIGURATION_DATA_SYSTEM_OPTIONS (iSize: %d)", m_name.c_str(), m_sessionIndex,
              static_cast<int>(kSystemOptionsBytes));
    m_records.QueueSystemOptions();
  }
  if (tracker.TestAndClear(m_slot, ChangeItem::UserInterfaceSettings, 0)) {
    TraceInfo(kTrace, "[%s:%d]: Queuing CONFIGURATION_DATA_USER_INTERFACE_SETTINGS (iSize: %d)", m_name.c_str(),
              m_sessionIndex, 200);
    m_records.QueueUserInterfaceSettings();
  }
  if (tracker.TestAndClear(m_slot, ChangeItem::SomeCredentials, 0)) PushCredentials();
  if (tracker.TestAndClear(m_slot, ChangeItem::SystemList, 0)) m_records.QueueSystemList();
}

void COverseerConnectionHandler::PushLabels() {
  CConfigurationChangeTracker& tracker = m_config.ChangeTracker();
  // TakeNext searches from the given index and returns a negative value at the end. With labels 3
  // and 7 marked, the searches start at 0, 4 and 8. Marks count from zero, hence the offset to the
  // label id.
  for (int index = tracker.TakeNext(m_slot, ChangeItem::Label, 0); index >= 0;
       index = tracker.TakeNext(m_slot, ChangeItem::Label, index + 1))
    m_records.QueueLabel(static_cast<std::int16_t>(index + kFirstLabelId));
}

void COverseerConnectionHandler::PushCredentials() {
  CConfigurationChangeTracker& tracker = m_config.ChangeTracker();
  if (m_version.IsOlderThan(3, 2, 0, 11)) {
    // Takes every pending client mark without using it, since the one list queued below covers
    // them all. Restarting at 0 still ends, because each call removes the mark it returns.
    while (tracker.TakeNext(m_slot, ChangeItem::ClientCredentials, 0) >= 0) {
    }
    m_records.QueueCredentialsList();
    return;
  }
  for (int client = tracker.TakeNext(m_slot, ChangeItem::ClientCredentials, 0); client >= 0;
       client = tracker.TakeNext(m_slot, ChangeItem::ClientCredentials, client + 1))
    m_records.QueueCredentials(client);
}

void COverseerConnectionHandler::Logout() {
  m_requests.CloseLogs();
  LogActivity("[%s]: Administrator logout", m_name.c_str());
}

// Also runs for links that were refused or never logged in, so each step checks for itself whether
// there is anything to undo.
void COverseerConnectionHandler::OnDisconnected() {
  if (m_loggedIn) Logout();
  m_heldRefusal.Forget();  // wipes the passwords of requests that waited
  ReleaseSessionSlot();
  if (!m_admittedAddress.empty()) LinkAdmission().Release(m_admittedAddress);
  m_admittedAddress.clear();
  // The output is detached before the base class ends the connection, so nothing is fed to a queue
  // afterwards.
  m_out.SetTarget(nullptr);
  CConnectionHandler::OnDisconnected();
}

CConnectionHandler* CreateOverseerConnectionHandler() {
  CHandlerFamily& family = AdministrationHandlerFamily();
  CConfigurationData* config = ProcessSessionEnvironment().configuration;
  // The configuration is tested first, so a missing one returns without having entered the family
  // and leaves nothing to undo.
  if (config == nullptr || !family.Enter()) return nullptr;
  auto* handler = new (std::nothrow) COverseerConnectionHandler(family, *config);
  if (handler == nullptr) {
    // No object exists whose destructor would leave the family, so the Enter above is undone here.
    family.Leave();
    TraceError(kTrace, "***ERROR*** Unable to allocate a Overseer Connection handler");
  }
  return handler;
}

}  // namespace orun
