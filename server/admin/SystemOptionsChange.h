#pragma once
// A console's new system options and what follows from them:
//   - the record goes to every online panel and Portlink device (client
//     types 10-99), 50 bytes to those older than 2.2.0-2, 400 to the others;
//   - a changed primary address, data or audio port or mix rate restarts
//     the server after 1 s;
//   - a changed SIP port or effective SIP domain (the domain name, or the
//     server's own address when it is empty) restarts the SIP server;
//   - a changed failback setting restarts the failback timer of an ACTIVE
//     secondary.
//
// Threads: the console's connection thread, under the store's edit lock.
#include <cstddef>
#include <cstdint>

namespace orun {

class CConfigurationData;
class CClientSessionTable;
class CSessionTables;
class IApplicationControl;
class ISipService;
class CFailoverState;

struct SystemOptionsChangeContext {
  CConfigurationData& config;
  CClientSessionTable* sessions;  // none: nothing is forwarded
  CSessionTables* tables;         // the online clients
  IApplicationControl& application;
  ISipService& sip;
  CFailoverState* failover;  // none while no failover thread runs
  std::uint32_t traceCode;
  const char* who;  // the session's name in traces and activity lines
};

// False (nothing else done) when the store refuses the record.
bool ApplySystemOptionsChange(const SystemOptionsChangeContext& context, const std::uint8_t* payload,
                              std::size_t bytes);

}  // namespace orun
