#pragma once
// The registrar's five entry points, a thin layer over the SIP loop.
#include <functional>


namespace orun {

class CRegistrationDatabase;
class CSipUserStore;

// Runs the registrar and proxy with these options on the calling thread
// until StopRepro; 0 after a stop, else an errno value (EINVAL: options).
int StartRepro(int argc, const char* const* argv);
void StopRepro();
// The bindings, null while the registrar does not run.
CRegistrationDatabase* GetInMemoryRegistrationDatabasePtr();
// Runs on the SIP loop whenever a device's binding comes or goes (see
// CRegistrationDatabase::SetChangeHook); it must take no lock. Empty: none.
void SetRegistrationChangeHook(std::function<void()> hook);
// The users and domains, null while the registrar does not run.
CSipUserStore* GetDataStorePtr();
// The registrar's clean-up, once, at the final shut-down.
void CleanUpRepro();

// The store itself, for what is set before a start (the domains) and
// emptied after a stop.
CSipUserStore& RegistrarUserStore();

}  // namespace orun
