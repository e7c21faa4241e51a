#pragma once
// One administration console's link. Until a login succeeds only the link's
// own messages and ADMIN_LOGIN_REQUEST are acted on, and nothing is pushed;
// the session's change slot starts at login, just before the initial
// configuration is queued, so no change made meanwhile is missed. After
// login the session sends its console every change other writers make to
// labels, system options, user-interface settings, credentials and the
// system list (OnIdle), and serves its requests (CAdministrationRequests).
//
// At most five sessions hold a slot in AdministrationSessionTable(), taken at
// login; a sixth login is refused and its link closed. Links not logged in
// hold no slot; they are bounded per address and in all, with a reserve for
// addresses holding none (CConnectionAdmission), so a few addresses guessing
// passwords never keep a console from logging in. Everything goes out through the paced
// front onto the session's own 20,100-entry login queue, so neither the
// login burst nor a push of every label overflows it.
//
// Wrong passwords are answered later and later (CLoginThrottle, per
// address across links), so reconnecting after the fifth refusal does not
// speed guessing up; they are counted and logged once per interval, as
// floods are. The answer waits without holding the link's thread
// (CHeldRefusal, the link's timed work); login requests sent before it wait
// for it.
//
// Threads: the connection thread that owns the handler calls every
// operation; the family's flag and count are atomic.
#include <cstdint>
#include <string>

#include "common/base/CSoftwareVersion.h"
#include "common/link/CConnectionHandler.h"
#include "common/net/AdministrationMessages.h"
#include "server/admin/CAdministrationRecords.h"
#include "server/admin/CAdministrationRequests.h"
#include "server/link/CConnectionAdmission.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/CHeldRefusal.h"
#include "common/net/CPacedQueue.h"

namespace orun {

class CConfigurationData;

inline constexpr std::uint16_t kAdministrationLoginQueueEntries = 20100;
// Administration links served at once, logged in or not, and the places of
// them only an address holding none may take.
inline constexpr std::size_t kMaxAdministrationLinks = 40;
inline constexpr std::size_t kReservedAdministrationLinks = 10;
inline constexpr int kMaxRejectedAdministratorLogins = 5;

class COverseerConnectionHandler final : public CConnectionHandler {
 public:
  // The caller has entered the family; the destructor leaves it.
  COverseerConnectionHandler(CHandlerFamily& family, CConfigurationData& config,
                             std::uint16_t loginQueueEntries = kAdministrationLoginQueueEntries);
  ~COverseerConnectionHandler() override;

  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;
  void OnIdle() override;
  int TimedWorkDueWithinMs() const override { return m_heldRefusal.DueWithinMs(); }
  void OnDisconnected() override;

  // What a login request came to: answered false when it is ignored (wrong
  // size, no session slot); an accepted login is carried out, a rejection
  // is left to the caller to answer outside the store's lock.
  struct LoginOutcome {
    bool answered = false;
    AdminLoginReason reason = AdminLoginReason::Accepted;
    std::string loginName;
  };
  LoginOutcome ProcessLoginRequest(const std::uint8_t* payload, int length);
  // 0 or the rejection reason; administratorIndex -1 for the master credentials.
  AdminLoginReason CheckCredentials(const char16_t* loginName, const char16_t* password, int& administratorIndex);
  void Logout();

  bool IsLoggedIn() const { return m_loggedIn; }
  int SessionIndex() const { return m_sessionIndex; }
  std::uint8_t PrivilegeLevel() const { return m_privilege; }
  const CSoftwareVersion& AdministratorVersion() const { return m_version; }

 private:
  // The bounds of links not logged in, shared by every administration link.
  static CConnectionAdmission& LinkAdmission();
  bool TakeSessionSlot();
  void ReleaseSessionSlot();
  void Reject(AdminLoginReason reason, const std::string& loginName);
  bool MatchesClient(int client, std::int16_t labelId, const char16_t* name, const char16_t* password) const;
  void PushChanges();
  void PushLabels();
  void PushCredentials();

  CHandlerFamily& m_family;
  CConfigurationData& m_config;
  CMessageFifo m_loginQueue;
  CPacedQueue m_out;
  CAdministrationRecords m_records;
  CAdministrationRequests m_requests;
  std::string m_name;
  CHeldRefusal m_heldRefusal;
  std::string m_heldLoginName;  // of the refusal held
  CSoftwareVersion m_version;
  int m_sessionIndex = -1;
  std::string m_admittedAddress;  // counted in LinkAdmission(); empty when not
  int m_slot = -1;
  int m_administratorIndex = -1;
  int m_rejectedLogins = 0;
  std::uint8_t m_privilege = 0;
  bool m_loggedIn = false;
};

// A new session counted in the administration family, or null while the
// family is shutting down or no configuration is loaded.
CConnectionHandler* CreateOverseerConnectionHandler();

}  // namespace orun
