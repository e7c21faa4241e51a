#pragma once
// The SIP connection thread's record of what it gave the registrar for each
// SIP label (user, password and full name, at most 50 characters each) and
// which trunk clients it started, and the rules that follow a label's
// change: a new name only updates the registrar user; a new login name or
// password replaces the user and restarts the label's client; a label that
// stopped being a SIP label (deleted, or another type now) is removed like
// a deletion; a trunk label whose type changed gets a new client.
//
// Threads: the SIP connection thread only; removals asked by other threads
// are made under its step mutex.
#include <array>
#include <cstdint>
#include <string>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class ISipClients;
class CSipRegistrationRules;

class ISipRegistrarUsers {
 public:
  virtual ~ISipRegistrarUsers() = default;
  // recordUser: the address-of-record user, when another than user.
  virtual bool Add(const std::string& user, const std::string& password, const std::string& fullName,
                   const std::string& recordUser) = 0;
  virtual bool Update(const std::string& user, const std::string& password, const std::string& fullName) = 0;
  virtual bool Erase(const std::string& user) = 0;
};

// A label as it stands now, for the rules.
struct SipLabelNow {
  bool sip = false;                 // a local SIP label exists at the client index
  std::uint8_t type = 0;            // its client type
  std::uint8_t sessionType = 0;     // the type its session last took
  std::string user;                 // the authentication user
  std::string password;
  std::string fullName;             // the label's text
  std::string recordUser;           // the address-of-record user (empty: user)
};

class CSipLabelRules {
 public:
  static constexpr std::size_t kTextChars = 50;

  CSipLabelRules(ISipRegistrarUsers& registrar, ISipClients& clients, CSipRegistrationRules& registrations)
      : m_registrar(registrar), m_clients(clients), m_registrations(registrations) {}

  // SIP starting: the label's registrar user; false when the registrar refused it.
  bool AddUser(int client, const SipLabelNow& label);
  // SIP starting: a trunk label's client.
  void StartTrunk(int client, const SipLabelNow& label);
  // SIP stopping: every trunk client this table started.
  void StopTrunks();
  void OnLabelChanged(int client, const SipLabelNow& label);
  // The label's client stopped, its registrar user erased, its entry and
  // count cleared; the registrar's answer to the erase.
  bool Remove(int client);

  bool IsTrunkStarted(int client) const { return Valid(client) && m_entries[Index(client)].trunkStarted; }
  const std::string& User(int client) const { return m_entries[Index(client)].user; }

 private:
  struct Entry {
    std::string user;
    std::string recordUser;
    std::string password;
    std::string fullName;
    bool trunkStarted = false;
  };
  static bool Valid(int client) { return client >= 0 && client < kMaxClients; }
  static std::size_t Index(int client) { return static_cast<std::size_t>(client); }
  void Store(Entry& entry, const SipLabelNow& label);

  ISipRegistrarUsers& m_registrar;
  ISipClients& m_clients;
  CSipRegistrationRules& m_registrations;
  std::array<Entry, kMaxClients> m_entries;
};

}  // namespace orun
