#pragma once
// Domain login for a login window: proves the user's own account to the
// directory and gives the account name to log in with. The proof takes a
// network round trip, so it runs off the user-interface thread and reports
// back later.
//
// Threads: Start on the user-interface thread; done runs on it too.
#include <functional>
#include <string>

namespace orun {

struct DomainLoginResult {
  bool ok = false;
  std::string accountName;  // without "DOMAIN\" or "@realm"
};

class IDomainLogin {
 public:
  virtual ~IDomainLogin() = default;
  virtual void Start(std::function<void(const DomainLoginResult&)> done) = 0;
};

}  // namespace orun
