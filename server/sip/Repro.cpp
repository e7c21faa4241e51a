/*
 * Ties the process's SIP loop to one user store and one binding database, both statics created on
 * first use, so their contents outlast a stop of the loop.
 */
#include "server/sip/Repro.h"

#include <cerrno>
#include <string>
#include <vector>

#include "server/sip/CRegistrationDatabase.h"
#include "server/sip/CSipLoop.h"
#include "server/sip/CSipUserStore.h"

namespace orun {
namespace {

CRegistrationDatabase& Bindings() {
  static CRegistrationDatabase bindings;
  return bindings;
}

}  // namespace

CSipUserStore& RegistrarUserStore() {
  static CSipUserStore store;
  return store;
}

int StartRepro(int argc, const char* const* argv) {
  // A zero or negative argc gives an empty vector, which parses to the default options.
  std::vector<std::string> arguments(argv, argv + (argc > 0 ? argc : 0));
  const auto options = ParseReproArguments(arguments);
  if (!options) return EINVAL;
  return SipLoop().Run(*options, RegistrarUserStore(), Bindings());
}

void StopRepro() { SipLoop().Stop(); }

CRegistrationDatabase* GetInMemoryRegistrationDatabasePtr() {
  // The running state is checked only at this call; the object itself stays valid after a stop.
  return SipLoop().IsRunning() ? &Bindings() : nullptr;
}

// Goes to the database directly, so a hook can be set before the loop runs.
void SetRegistrationChangeHook(std::function<void()> hook) { Bindings().SetChangeHook(std::move(hook)); }

CSipUserStore* GetDataStorePtr() { return SipLoop().IsRunning() ? &RegistrarUserStore() : nullptr; }

void CleanUpRepro() {
  // The loop frees what libre holds each time it stops; what is left is our
  // in-memory store.
  RegistrarUserStore().Clear();
}

}  // namespace orun
