#include "client/wx/CWxDomainLogin.h"

#include "platform/ldap/DomainLogin.h"

namespace orun {

CWxDomainLogin::~CWxDomainLogin() {
  if (m_worker.joinable()) m_worker.join();
}

void CWxDomainLogin::Start(std::function<void(const DomainLoginResult&)> done) {
  // The dialog starts one bind at a time: a previous worker has posted already.
  if (m_worker.joinable()) m_worker.join();
  m_worker = std::thread([this, done = std::move(done)]() mutable {
    const DomainLoginOutcome outcome = ValidateDomainLogin(kTimeoutMs);
    const DomainLoginResult result{outcome.ok, outcome.accountName};
    m_dialog.CallAfter([done = std::move(done), result] { done(result); });
  });
}

}  // namespace orun
