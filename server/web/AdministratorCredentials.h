#pragma once
// The REST interface's check of administrator credentials: the master
// credentials first, then every local client that does not authenticate
// against the domain, in the store's order. The administration protocol has
// a check of its own; this one differs in what it skips and how it reports.
//
// A name or password longer than the stored fields (20 characters) or with
// a NUL inside never matches, so no prefix of a longer text logs in.
//
// Threads: any request thread; reads the configuration in place.
#include <string_view>

#include "server/web/CAccessTokenTable.h"

namespace orun {

class CConfigurationData;

enum class AdministratorCheck : int { Accepted = 0, NoMatch = 1, Suspended = 4, NoPrivileges = 6 };

// Writes the activity line of a suspension or missing rights, the trace
// line of a wrong name or password (the caller counts those). clientIndex: the matched
// client, -1 for the master credentials and for every rejection.
AdministratorCheck CheckAdministratorCredentials(const CConfigurationData& config, std::string_view loginName,
                                                 std::string_view password, int& clientIndex);

// The rights a login of holder (-1 the master credentials, else a client
// index) was granted on: the password, and for a client its label (gone
// when deleted), suspension and privileges. The caller holds the store's lock.
AccessRights AdministratorRights(const CConfigurationData& config, int holder);

// The same for the token table, under the store's read lock.
class CStoredAdministratorRights final : public IAccessRights {
 public:
  explicit CStoredAdministratorRights(const CConfigurationData& config) : m_config(config) {}
  AccessRights RightsOf(int holder) const override;

 private:
  const CConfigurationData& m_config;
};

}  // namespace orun
