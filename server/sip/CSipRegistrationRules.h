#pragma once
// What the SIP connection thread makes of each change of the registrar's
// registrations: a device registering under a SIP label's user gets that
// label a SIP client (its first contact) or ends the client's call (a second
// contact); its contacts going stop the client once none is left. Trunk
// labels only get their activity line; the server's own clients (user =
// the label's internal prefix + its user) and unknown users are told apart.
//
// Threads: the SIP connection thread only (the counts are its own; a
// label's removal from another thread is handed to that thread).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/ConfigurationLimits.h"
#include "server/sip/SipDeviceAddress.h"

namespace orun {

// One SIP label as the rules see it.
struct SipLabelIdentity {
  int client = -1;
  std::uint8_t type = 0;
  std::string name;  // the label's text, for the activity lines
};

class ISipLabelDirectory {
 public:
  virtual ~ISipLabelDirectory() = default;
  // The SIP label whose address-of-record user (the login name before "|")
  // is user; internal is set when user is that label's internal prefix
  // character followed by its user. False when no label matches.
  virtual bool FindSipLabel(std::string_view user, SipLabelIdentity& label, bool& internal) const = 0;
};


// What the rules do to the clients of labels.
class ISipClients {
 public:
  virtual ~ISipClients() = default;
  virtual void StartDeviceClient(int client, const SipDeviceAddress& device) = 0;
  virtual void StartTrunkClient(int client) = 0;
  // False when the label has no client.
  virtual bool EndSession(int client) = 0;
  virtual void StopSipClient(int client) = 0;
};

// One record of the registrar's change list; secondsLeft is 0 when the contact has gone.
struct SipRegistrationChange {
  std::string user;
  std::string addressOfRecord;
  std::string contact;
  std::uint32_t secondsLeft = 0;
};

class CSipRegistrationRules {
 public:
  CSipRegistrationRules(const ISipLabelDirectory& labels, ISipClients& clients) : m_labels(labels), m_clients(clients) {}

  void Process(const SipRegistrationChange& change);
  // Live device registrations counted for the client's label.
  int RegistrationCount(int client) const;
  // A label removed or given a new identity starts again from no registration.
  void ClearRegistrationCount(int client);

 private:
  const ISipLabelDirectory& m_labels;
  ISipClients& m_clients;
  std::array<std::uint8_t, kMaxClients> m_counts{};
};

}  // namespace orun
