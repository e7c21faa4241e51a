/*
 * Runs the embedded registrar on its own thread and keeps its user store. PrepareRegistrarDatabase
 * sets the domains, StartRegistrar starts the thread and polls until the registration database
 * appears, and the thread turns the settings into command-line arguments for StartRepro. The user
 * functions write, change or erase one user's records across the domains, under the user lock. The
 * snapshot functions feed the registration database to the shared snapshots and hand back the
 * changes.
 */
#include "server/sip/CRepro.h"

#include <cstdio>

#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "server/sip/CSipLoop.h"
#include "server/sip/CSipUserStore.h"
#include "server/sip/Repro.h"

namespace orun {
namespace {

constexpr int kStartChecks = 30;
constexpr std::uint32_t kStartCheckMs = 100;

// Tests from the most verbose level down, so the first enabled one wins; with none enabled, errors
// are still logged.
const char* LogLevelOption(const CDebugFilter& filter) {
  const std::uint32_t code = TraceCode(kTraceSipStack);
  if (filter.IsDetailEnabled(code)) return "--LogLevel=DEBUG";
  if (filter.IsInfoEnabled(code)) return "--LogLevel=INFO";
  if (filter.IsWarningEnabled(code)) return "--LogLevel=WARNING";
  return "--LogLevel=ERR";
}

std::string LogFolder(const std::string& databasePath) {
  const std::string folder = databasePath + "SIP Logs/";
  return CreateFolders(folder) ? folder : databasePath;
}

// Walks the store by key and skips keys without a record. The next key is looked up after the
// visit, from the loop's own copy of the key, so a visitor may have erased that record by then.
// Returns false only without a store; a user that matches nothing still gives true. The callers
// hold the user lock.
template <typename Visit>
bool ForEachUserRecord(Visit visit) {
  CSipUserStore* store = GetDataStorePtr();
  if (store == nullptr) return false;
  for (std::string key = store->getFirstKey(); !key.empty(); key = store->getNextKey(key)) {
    if (auto info = store->getUserInfo(key)) visit(*store, key, *info);
  }
  return true;
}

}  // namespace

std::vector<std::string> BuildReproArguments(const ReproSettings& settings, const CDebugFilter& filter,
                                             const std::string& logFolder, const LocalTime& now) {
  char logName[64];
  std::snprintf(logName, sizeof(logName), "SIP_Log_%02d-%02d-%02d_%02d-%02d.txt", now.year, now.month, now.day,
                now.hour, now.minute);
  const std::string& routeHost = settings.sipDomainName.empty() ? settings.serverAddress : settings.sipDomainName;
  const std::string port = std::to_string(settings.sipPort);
  return {settings.databasePath,
          "--DatabasePath=" + settings.databasePath,
          "--UDPPort=" + port,
          "--TCPPort=" + port,
          "--EnableIPv6=false",
          "--TLSPort=0",
          "--WSPort=0",
          "--WSSPort=0",
          "--DTLSPort=0",
          "--HttpPort=0",
          "--LoggingType=file",
          LogLevelOption(filter),
          "--LogFilename=" + logFolder + logName,
          "--RecordRouteUri=sip:" + routeHost + ":" + port,
          std::string("--DisableAuth=") + (settings.domainAuthentication ? "false" : "true"),
          "--AllowBadReg=true"};
}

void CRepro::Thread() {
  const std::vector<std::string> arguments =
      BuildReproArguments(m_settings, DebugFilter(), LogFolder(m_settings.databasePath), LocalTimeNow());
  // These pointers lead into arguments, which must stay unchanged until StartRepro returns.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const int result = StartRepro(static_cast<int>(argv.size()), argv.data());
  if (result != 0) TraceError(TraceCode(kTraceSipStack), "[SIP]: the registrar ended with error %d", result);
}

CRepro& Repro() {
  static CRepro repro;
  return repro;
}

int PrepareRegistrarDatabase() {
  const ReproSettings& settings = Repro().Settings();
  CSipUserStore& store = RegistrarUserStore();
  std::lock_guard lock(Repro().UserLock());
  // Emptied first, so domains from earlier settings do not stay beside the new ones.
  store.Clear();
  store.addDomain(settings.serverAddress);
  if (!settings.natAddress.empty()) store.addDomain(settings.natAddress);
  if (!settings.sipDomainName.empty()) store.addDomain(settings.sipDomainName);
  return 0;
}

bool StartRegistrar() {
  SipLoop().ForgetStop();
  Repro().Start();
  // Up within 3 s, unless the thread has already ended (its port could not
  // be opened).
  for (int check = 0; check <= kStartChecks; ++check) {
    if (GetInMemoryRegistrationDatabasePtr() != nullptr) return true;
    // Checks 0 to 30 with 30 waits of 100 ms between them make up the 3,000 ms.
    if (!Repro().IsRunning() || check == kStartChecks) break;
    SleepMs(kStartCheckMs);
  }
  // Asked once more, because the registrar can come up between the look at the database and the
  // one at the thread.
  if (GetInMemoryRegistrationDatabasePtr() != nullptr) return true;
  TraceError(TraceCode(kTraceSipStack), "[SIP]: the registrar did not start (%s)",
             Repro().IsRunning() ? "not up within 3,000 ms" : "it ended");
  return false;
}

void DeleteRegistrarDatabase() {
  std::lock_guard lock(Repro().UserLock());
  RegistrarUserStore().Clear();
}

bool AddRegistrarUser(const std::string& user, const std::string& password, const std::string& fullName,
                      const std::string& recordUser) {
  std::lock_guard lock(Repro().UserLock());
  CSipUserStore* store = GetDataStorePtr();
  if (store == nullptr) return false;
  // One record per domain, with the domain as its realm too: a server address, a NAT address and a
  // domain name give three.
  for (const std::string& domain : store->Domains())
    store->addUser(user, domain, domain, password, fullName, "", recordUser);
  return true;
}

bool UpdateRegistrarUser(const std::string& user, const std::string& password, const std::string& fullName) {
  std::lock_guard lock(Repro().UserLock());
  return ForEachUserRecord([&](CSipUserStore& store, const std::string& key, const SipUserInfo& info) {
    // Domain, realm and e-mail are passed back from the stored record, so the update leaves them
    // as they were.
    if (info.user == user) store.updateUser(key, user, info.domain, info.realm, password, fullName, info.email);
  });
}

bool EraseRegistrarUser(const std::string& user) {
  std::lock_guard lock(Repro().UserLock());
  return ForEachUserRecord([&](CSipUserStore& store, const std::string& key, const SipUserInfo& info) {
    if (info.user != user) return;
    TracePrint("Erasing User %s@%s", info.user.c_str(), info.domain.c_str());
    store.eraseUser(key);
  });
}

void TakeRegistrationSnapshot() {
  // The clock must be the monotonic one, as expiresAtMs is measured on it.
  RegistrationSnapshots().Take(GetInMemoryRegistrationDatabasePtr(), MonotonicMs(), Repro().Settings().expirationDelayS);
}

const SipRegistrationList* GetRegistrationChanges() { return &RegistrationSnapshots().Changes(); }

}  // namespace orun
