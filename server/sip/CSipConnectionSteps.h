#pragma once
// The SIP connection thread's steps on the real parts: the embedded
// registrar with the store's SIP settings and its labels' users, the trunk
// clients, the registrations turned into device clients, the label changes
// of change slot 3, and everything stopped again.
//
// Threads: the SIP connection thread, or another thread holding its step
// mutex (CSipConnectionThread).
#include <string>

#include "server/sip/CSipClients.h"
#include "server/sip/CSipConnectionStates.h"
#include "server/sip/CSipLabelRules.h"
#include "server/sip/CSipRegistrationRules.h"

namespace orun {

class CSipConnectionSteps final : public ISipConnectionSteps, public ISipLabelDirectory, public ISipRegistrarUsers {
 public:
  // services: the clients' services (its SIP port is set at each start);
  // dataFolder: the registrar's database folder, with its trailing '/'.
  CSipConnectionSteps(SipClientServices& services, std::string dataFolder);

  std::uint16_t SipPort() const override;
  bool StartSip() override;
  void ProcessChanges() override;
  void StopSip() override;
  bool RemoveSipClient(int client) { return m_labels.Remove(client); }
  bool StopAllSipClients() { return m_clients.StopAllSipClients(); }

  bool FindSipLabel(std::string_view user, SipLabelIdentity& label, bool& internal) const override;
  bool Add(const std::string& user, const std::string& password, const std::string& fullName,
           const std::string& recordUser) override;
  bool Update(const std::string& user, const std::string& password, const std::string& fullName) override;
  bool Erase(const std::string& user) override;

 private:
  SipLabelNow LabelNow(int client) const;
  void ProcessRegistrationChanges();
  void ProcessLabelChanges();

  SipClientServices& m_services;
  const std::string m_dataFolder;
  CSipClients m_clients;
  CSipRegistrationRules m_registrations;
  CSipLabelRules m_labels;
  bool m_startFailureLogged = false;
};

}  // namespace orun
