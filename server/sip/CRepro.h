#pragma once
// The embedded registrar's thread and the operations the SIP connection
// thread, SIP clients and administration use on it. The thread builds the
// registrar's argument vector and runs the SIP loop until StopRepro.
//
// Threads: settings are written by the SIP connection thread before each
// start and read by the registrar thread after it (Start orders the two).
// The user operations take the user lock; the snapshots it takes
// (RegistrationSnapshots()) guard themselves.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/CThread.h"
#include "platform/LocalTime.h"
#include "server/sip/CRegistrationSnapshots.h"

namespace orun {

class CDebugFilter;

struct ReproSettings {
  std::string databasePath;    // the data folder, with its trailing '/'
  std::string sipDomainName;   // may be empty
  std::string serverAddress;   // "a.b.c.d"
  std::string natAddress;      // empty when not set
  std::uint16_t sipPort = 5060;
  std::uint8_t expirationDelayS = 5;
  bool domainAuthentication = false;
};

// The 16 entries StartRepro reads; the log file is in logFolder, named by
// the local time at start.
std::vector<std::string> BuildReproArguments(const ReproSettings& settings, const CDebugFilter& filter,
                                             const std::string& logFolder, const LocalTime& now);

class CRepro final : public CThread {
 public:
  CRepro() : CThread(nullptr) {}

  ReproSettings& Settings() { return m_settings; }
  std::mutex& UserLock() { return m_userLock; }

 protected:
  void Thread() override;

 private:
  ReproSettings m_settings;
  std::mutex m_userLock;
};

// The one registrar of the process.
CRepro& Repro();

// Sets the domains (server address, NAT address, domain name); 0.
int PrepareRegistrarDatabase();
// Starts the thread and waits up to 3 s for the registrar; false (traced)
// when it is not up by then or its thread has ended.
bool StartRegistrar();
// Empties the user store.
void DeleteRegistrarDatabase();
// recordUser: the address-of-record user the credentials of user register
// as, when another (a login "desk7|auth7": user auth7, record user desk7).
bool AddRegistrarUser(const std::string& user, const std::string& password, const std::string& fullName,
                      const std::string& recordUser = "");
bool UpdateRegistrarUser(const std::string& user, const std::string& password, const std::string& fullName);
bool EraseRegistrarUser(const std::string& user);
void TakeRegistrationSnapshot();
const SipRegistrationList* GetRegistrationChanges();

}  // namespace orun
