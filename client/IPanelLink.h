#pragma once
// A panel session's link to Crossbar (IServerLink) started for a panel's
// session. CPanelLink<THandler> is the real one; the session's logic tests
// give a fake.
//
// Threads: as IServerLink.
#include <string>

#include "client/IServerLink.h"

namespace orun {

class ILoginSession;

class IPanelLink : public IServerLink {
 public:
  // Gives the login part the credentials and the session and starts the
  // connection thread on the connected socket; false when it cannot start
  // (the socket is closed then).
  virtual bool Start(const std::string& name, const std::string& password, ILoginSession& session) = 0;
};

}  // namespace orun
