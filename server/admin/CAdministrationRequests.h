#pragma once
// The requests of a logged-in administration console, dispatched from one
// table of (id, handler, privilege rule). Level 1 (master) may send every
// request; levels 2 and 3, which the console treats alike, are refused what
// would let them change the master credentials, give themselves more rights
// or lock a master out (MasterRights.h), and deletions, which REST keeps to
// master rights too. A refused or malformed request is traced, changes nothing and
// keeps the link. Every change clears this session's own change mark, so
// the console is not sent back what it sent; replies are copies.
//
// Each request runs under the store's edit lock, but for a label delete,
// which waits for the label's client to end and takes the lock itself.
// The system status request is not served here yet and answers as unknown
// ids do.
//
// Threads: the session's connection thread.
#include <cstdint>
#include <string>

#include "server/admin/CAdministrationLogReader.h"
#include "server/admin/CAdministrationMemberships.h"
#include "common/net/CPacedQueue.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

class CConfigurationData;

// What a request needs to know of its session.
struct AdministrationSessionView {
  const char* name = "";
  std::uint8_t privilege = 0;  // 1 master, 2 standard, 3 diagnostic
  int slot = -1;               // the session's change-tracker slot
};

class CAdministrationRequests {
 public:
  CAdministrationRequests(CConfigurationData& config, CPacedQueue& out)
      : m_config(config), m_out(out), m_memberships(config, out) {}

  // Acts on one message of a logged-in session; unknown ids (replies
  // included) give the "not recognized" error line.
  // At logout: the logs being read are closed.
  void CloseLogs();

  void Dispatch(const AdministrationSessionView& session, std::uint16_t id, std::uint16_t parameter,
                const std::uint8_t* payload, int length);

 private:
  struct Request;
  using Handler = void (CAdministrationRequests::*)(std::uint16_t parameter, const std::uint8_t* payload, int length);
  enum class Rule : std::uint8_t { Any, MasterOnly, Credentials, LabelRecord };
  enum class Lock : std::uint8_t { Edit, Own };
  struct Request {
    std::uint16_t id;
    Handler handler;
    Rule rule;
    Lock lock = Lock::Edit;
  };
  static const Request kRequests[];

  bool Allowed(const Request& request, const std::uint8_t* payload) const;
  // For requests that take the store's lock themselves.
  bool AllowedUnderLock(const Request& request, const std::uint8_t* payload) const;
  void RefusedForPrivilege() const;
  // A client-index parameter: 0..999, 0xFFFF the defaults (-1) and 0xFFFE
  // the SIP defaults (-2) where allowed; false (traced) otherwise.
  bool ClientIndex(std::uint16_t parameter, bool defaults, bool sipDefaults, const char* what, int& index) const;
  std::string ClientLoginName(int client) const;
  std::string ClientDisplayName(int client) const;
  void ClearOwnMark(int item, int index) const;

  void ClientRecord(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void DefaultRecord(std::uint16_t parameter, const std::uint8_t* payload, int length);
  // A record the editor refused with a reason (audio settings whose codec
  // cannot be created, or not at their rate): an activity line says why,
  // and the console is answered with the stored record.
  void AnswerRefusal(MessageId record, const char* what, std::uint16_t parameter, int client,
                     const std::string& refusal);
  void UserInterfaceSettings(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void SystemStatus(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void RecordRequest(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void FixedGroupRequest(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void FixedGroupUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void CredentialsUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void DebugFilterRequest(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void FileList(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void FileUpload(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void LogRequest(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void SystemOptions(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void LabelUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void LabelDelete(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void SystemRestart(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void MembershipRequest(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void MembershipUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void StatisticsReset(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void StatisticsRequest(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void SipRegistrations(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void ForceFailover(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void DebugFilterUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void ListenSetRequest(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void ListenSetUpdate(std::uint16_t parameter, const std::uint8_t* payload, int length);

  CConfigurationData& m_config;
  CPacedQueue& m_out;
  AdministrationSessionView m_session;
  std::uint16_t m_id = 0;  // the request being served
  CAdministrationMemberships m_memberships;
  CAdministrationLogReader m_activityLog{"Activity"};
  CAdministrationLogReader m_debugLog{"Debug"};
};

}  // namespace orun
