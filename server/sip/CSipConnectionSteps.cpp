/*
 * Carries the store's SIP settings and labels into the embedded registrar, and hands registrations
 * and label changes to the rules objects that act on them. StartSip fills the registrar's
 * settings, starts it, adds the SIP labels' users, then starts the trunks; ProcessChanges follows
 * what happens afterwards, and StopSip takes everything down. The rules get this object itself as
 * their directory and user interfaces, so their registrar calls come back through it. Options and
 * labels are read under a CConfigurationReadLock and copied out, so that nothing of the store is
 * used after the lock is gone.
 */
#include "server/sip/CSipConnectionSteps.h"

#include "common/log/ActivityLog.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/sip/CRepro.h"
#include "server/sip/Repro.h"

namespace orun {
namespace {

// The address is held in host order while the field conversion takes the opposite byte order:
// 0xC0A80001 is passed as 0x0100A8C0. The store's NAT address is already a field and goes in
// unswapped.
std::string HostText(std::uint32_t addressHost) { return Ipv4FieldToText(__builtin_bswap32(addressHost)); }

// The login name's parts: the address-of-record user before "|", the
// authentication user after it (both the whole name without one).
std::string RecordUser(const std::string& login) { return login.substr(0, login.find('|')); }
// A login of "100|alice" gives the record user "100" and the authentication user "alice".
std::string AuthenticationUser(const std::string& login) {
  const auto bar = login.find('|');
  return bar == std::string::npos ? login : login.substr(bar + 1);
}

}  // namespace

// The member order matters: both rules objects take m_clients, and m_labels takes m_registrations
// too, so each must be made after what it refers to and destroyed before it.
CSipConnectionSteps::CSipConnectionSteps(SipClientServices& services, std::string dataFolder)
    : m_services(services),
      m_dataFolder(std::move(dataFolder)),
      m_clients(services),
      m_registrations(*this, m_clients),
      m_labels(*this, m_clients, m_registrations) {}

// Read from the store at each call, unlike m_services.sipPort, which holds the port of the last
// start attempt.
std::uint16_t CSipConnectionSteps::SipPort() const {
  if (m_services.configuration == nullptr) return 0;  // no store loaded: nothing to serve
  const CConfigurationReadLock lock(*m_services.configuration);
  return m_services.configuration->System().Options().primaryServerSipPort;
}

// Needs a loaded store, as the pointer is used unchecked. On false no user has been added, no
// trunk started and no observer set, so a later call can simply try again from the top.
bool CSipConnectionSteps::StartSip() {
  CConfigurationData& configuration = *m_services.configuration;
  ReproSettings& settings = Repro().Settings();
  {
    // The lock covers the copying only: the registrar's start comes after its release, and so does
    // LabelNow, which takes the lock itself.
    const CConfigurationReadLock lock(configuration);
    const tagSystemOptions& options = configuration.System().Options();
    settings.databasePath = m_dataFolder;
    settings.serverAddress = HostText(m_services.ownAddressHost);
    // Zero in the store stands for no NAT address and becomes an empty text, which the log line
    // below tests for.
    settings.natAddress = options.primaryServerNatAddress != 0 ? Ipv4FieldToText(options.primaryServerNatAddress) : "";
    settings.sipPort = options.primaryServerSipPort;
    settings.sipDomainName = NarrowFieldToString(options.sipDomainName);
    settings.domainAuthentication = (options.flags & kSipDomainAuthentication) != 0;
    settings.expirationDelayS = options.sipRegistrationExpirationDelaySeconds;
  }
  m_services.sipPort = settings.sipPort;
  // The last registrar's contacts went with it: they are counted down (their
  // clients were stopped) before the new one takes a registration, or a
  // device back with its old contact before the first pass would look
  // unchanged and its label would never get a client again.
  ProcessRegistrationChanges();
  // The database comes first; when preparing it fails, the registrar is not started at all.
  if (PrepareRegistrarDatabase() != 0 || !StartRegistrar()) {
    // Only the first of a run of failures is logged. A success clears the flag, so a failure after
    // it is logged again.
    if (!m_startFailureLogged) LogActivity("SIP registrar cannot start on port %d", settings.sipPort);
    m_startFailureLogged = true;
    return false;
  }
  m_startFailureLogged = false;
  LogActivity("Server ready for SIP connections ...  IP Address: %s:%d", settings.serverAddress.c_str(), settings.sipPort);
  if (!settings.natAddress.empty())
    LogActivity("Server ready for SIP connections ...  NAT IP Address: %s:%d", settings.natAddress.c_str(), settings.sipPort);
  if (!settings.sipDomainName.empty())
    LogActivity("Server ready for SIP connections ...  SIP Domain Name: %s:%d", settings.sipDomainName.c_str(),
                settings.sipPort);
  // All users are added before the first trunk starts, hence two loops. A refused user does not
  // keep the others out, as the result is dropped.
  for (int client = 0; client < kMaxClients; ++client) {
    const SipLabelNow label = LabelNow(client);
    if (label.sip) (void)m_labels.AddUser(client, label);
  }
  for (int client = 0; client < kMaxClients; ++client) m_labels.StartTrunk(client, LabelNow(client));
  (void)configuration.ChangeTracker().StartObserver(kObserverSip);
  return true;
}

// Registrations go first, so that the label rules, which refer to m_registrations, act on a state
// already brought up to date.
void CSipConnectionSteps::ProcessChanges() {
  ProcessRegistrationChanges();
  ProcessLabelChanges();
}

void CSipConnectionSteps::ProcessRegistrationChanges() {
  // The snapshot must be taken before the changes are asked for; a null list then means there is
  // nothing to process.
  TakeRegistrationSnapshot();  // empty while the registrar is down
  if (const SipRegistrationList* changes = GetRegistrationChanges()) {
    for (int i = 0; i < changes->Count(); ++i) {
      const tagSipRegistration& record = changes->records[i];
      m_registrations.Process({changes->users[i], NarrowFieldToString(record.addressOfRecord),
                               NarrowFieldToString(record.contact), record.secondsLeft});
    }
  }
}

// The SomeLabel mark spares the walk when no label changed. It is cleared before the walk, not
// after, so that a mark set meanwhile is not wiped and brings another pass.
void CSipConnectionSteps::ProcessLabelChanges() {
  CConfigurationChangeTracker& tracker = m_services.configuration->ChangeTracker();
  if (!tracker.TestAndClear(kObserverSip, ChangeItem::SomeLabel, 0)) return;
  // Each take resumes one past the last index, so after label 5 the search goes on at 6; a
  // negative index ends it.
  for (int index = tracker.TakeNext(kObserverSip, ChangeItem::Label, 0); index >= 0;
       index = tracker.TakeNext(kObserverSip, ChangeItem::Label, index + 1)) {
    LabelIdentity identity;
    bool local = false;
    {
      // The identity is copied out and the lock released before the rules are called, since
      // LabelNow locks again and the rules may stop or start clients.
      const CConfigurationReadLock lock(*m_services.configuration);
      local = m_services.configuration->GetLabelIdentity(kFirstLabelId + index, identity) &&
              identity.category == kSystemLocal && identity.kind == kKindClient;
    }
    // Labels of other kinds are passed over with their mark already taken. From here on the client
    // number from the identity counts, not the label index.
    if (!local) continue;
    m_labels.OnLabelChanged(identity.number, LabelNow(identity.number));
    // A waiting client reads its label (disabled, activation modes) only when woken.
    if (CClientSession* session = m_services.sessions ? m_services.sessions->Find(identity.number) : nullptr)
      session->SipClient().Wake();
  }
}

// The order matters: the observer and trunks stop first, then the remaining clients, then the
// registrar, and its database is deleted only once the registrar has been stopped. A client that
// fails to end does not hold up the rest, as that result is dropped.
void CSipConnectionSteps::StopSip() {
  CConfigurationChangeTracker& tracker = m_services.configuration->ChangeTracker();
  (void)tracker.StopObserver(kObserverSip);
  m_labels.StopTrunks();
  (void)m_clients.StopAllSipClients();
  StopRepro();
  Repro().Stop();
  DeleteRegistrarDatabase();
}

SipLabelNow CSipConnectionSteps::LabelNow(int client) const {
  SipLabelNow label;
  const CConfigurationReadLock lock(*m_services.configuration);
  const CConfigurationData& configuration = *m_services.configuration;
  label.type = configuration.ClientTypeOf(client);
  // The store's type and the running session's type are kept apart so that the rules can tell when
  // they differ.
  if (const CClientSession* session = m_services.sessions->Find(client)) label.sessionType = session->ClientType();
  const tagClientCredentials* credentials = configuration.Credentials().Get(client);
  // A SIP type without credentials counts as no SIP label, which also guards the uses of the
  // pointer below.
  label.sip = IsSipType(label.type) && credentials != nullptr;
  if (!label.sip) return label;
  const std::string login = WideFieldToUtf8(credentials->loginName);
  label.user = AuthenticationUser(login);
  label.recordUser = RecordUser(login);
  label.password = WideFieldToUtf8(credentials->loginPassword);
  label.fullName = configuration.GetLabelText(client, 0, true);
  return label;
}

// Scans clients in ascending number, so of two labels with the same record user the lower one is
// found. The value of internal means something only when the result is true.
bool CSipConnectionSteps::FindSipLabel(std::string_view user, SipLabelIdentity& label, bool& internal) const {
  const CConfigurationReadLock lock(*m_services.configuration);
  const CConfigurationData& configuration = *m_services.configuration;
  for (int client = 0; client < kMaxClients; ++client) {
    const std::uint8_t type = configuration.ClientTypeOf(client);
    const tagClientCredentials* credentials = configuration.Credentials().Get(client);
    if (!IsSipType(type) || credentials == nullptr) continue;
    const std::string recordUser = RecordUser(WideFieldToUtf8(credentials->loginName));
    // An empty record user must not take part: with a prefix set, the prefix alone would match it
    // as an internal name.
    if (recordUser.empty()) continue;
    const tagSipClientOptions* sip = configuration.ClientOptions().Sip(client);
    const char prefix = sip != nullptr ? sip->internalUserNamePrefix : 0;
    // With prefix '*' and record user "100", "*100" matches as internal and "100" as an ordinary
    // name. The size test comes first, so user[0] is never read from an empty name.
    internal = prefix != 0 && user.size() == recordUser.size() + 1 && user[0] == prefix && user.substr(1) == recordUser;
    if (user != recordUser && !internal) continue;
    label = {client, type, configuration.GetLabelText(client, 0, true)};
    return true;
  }
  return false;
}

// This call and the two below are what the rules use to keep registrar users in step with labels;
// the registrar's answer is passed back unchanged.
bool CSipConnectionSteps::Add(const std::string& user, const std::string& password, const std::string& fullName,
                              const std::string& recordUser) {
  return AddRegistrarUser(user, password, fullName, recordUser);
}

bool CSipConnectionSteps::Update(const std::string& user, const std::string& password, const std::string& fullName) {
  return UpdateRegistrarUser(user, password, fullName);
}

bool CSipConnectionSteps::Erase(const std::string& user) { return EraseRegistrarUser(user); }

}  // namespace orun
