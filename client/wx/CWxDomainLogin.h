#pragma once
// A login window's domain login: the directory bind runs on a worker
// thread (it may wait for the network up to its time-out) and its outcome
// comes back to the dialog's thread through CallAfter.
//
// Threads: Start and the destructor on the user-interface thread; the
// worker only runs the bind and posts. The owner is the dialog the result
// is posted to, and it destroys this (joining the worker) before the
// dialog's own event handling goes away.
#include <wx/event.h>

#include <thread>

#include "client/IDomainLogin.h"

namespace orun {

class CWxDomainLogin final : public IDomainLogin {
 public:
  // Time-out of each network step and answer of the bind.
  static constexpr std::uint32_t kTimeoutMs = 5000;

  explicit CWxDomainLogin(wxEvtHandler& dialog) : m_dialog(dialog) {}
  ~CWxDomainLogin() override;
  void Start(std::function<void(const DomainLoginResult&)> done) override;

 private:
  wxEvtHandler& m_dialog;
  std::thread m_worker;
};

}  // namespace orun
