/*
 * Holds the Trunk Master links together with the services their handlers share, published through
 * one global pointer. A start builds and starts the set before publishing it; a stop unpublishes
 * it before destroying it. The trunking thread reads the pointer directly, while other threads
 * borrow the active handler under the lock.
 */
#include "server/links/TelexLinkSet.h"

#include <memory>
#include <mutex>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/rudp/RudpExecutive.h"
#include "platform/Ipv4Text.h"
#include "server/config/ServerRegistry.h"
#include "server/links/TelexChallenge.h"
#include "server/links/TelexProtocol.h"

namespace orun {
namespace {

constexpr std::uint32_t kConnectService = 254;
constexpr std::uint32_t kAcceptService = 239;

struct LinkSet {
  TelexLinkServices services;
  CDualLinkSet links;  // after services: the handlers refer to them
};

std::mutex g_setMutex;
// Written by the trunking thread under g_setMutex; read by it without the
// lock (it is the only writer) and by other threads under the lock.
LinkSet* g_set = nullptr;

CTelexConnectionHandler* Active(const LinkSet& set) { return static_cast<CTelexConnectionHandler*>(set.links.Active()); }

}  // namespace

std::string ReadTelexChallengeText() {
  const std::optional<RegistryValue> value = ReadRegistrySecretValue(kTelexChallengeTextValue);
  if (value && value->IsText() && IsValidChallengeText(value->data)) return value->data;
  // Only the reason is traced, never the text, which is a secret. A value that is not text gets
  // the malformed message too.
  TraceError(TelexTraceCode(kTelexAnySubcategory),
             "***ERROR*** Trunk Master challenge text %s: challenges will not be answered",
             value ? "is not 256 printable ASCII characters" : "is not configured");
  return {};
}

int StartTelexConnections(const TelexLinkSettings& settings, ITelexTrunking* trunking,
                          const SessionEnvironment* sessions) {
  StopTelexConnections();
  auto set = std::make_unique<LinkSet>();
  set->services.trunking = trunking;
  set->services.sessions = sessions;
  set->services.wake = settings.wake;
  set->services.challengeText = ReadTelexChallengeText();
  // This reference stays valid after release() below, because the LinkSet stays at its heap
  // address and only the pointer to it changes hands.
  TelexLinkServices& services = set->services;
  // The services are complete before Start can make a handler, and the links start outside the
  // set's lock, under which the task lock must not be taken.
  const int result = set->links.Start(
      settings,
      [&services](std::uint32_t link) { return std::make_unique<CTelexConnectionHandler>(link, services); },
      kConnectService, kAcceptService, TelexTraceCode(kTelexAnySubcategory));
  {
    std::lock_guard lock(g_setMutex);
    // Published even when Start failed, so that StopTelexConnections finds the set and frees it.
    g_set = set.release();
  }
  if (result != 0) return result;  // the caller stops the set and tries again
  LogActivity("Server ready for Telex Trunk Master connection ... Main IP Address: %s:%d, Backup IP Address: %s:%d",
              Ipv4ToText(settings.mainAddress).c_str(), settings.mainPort, Ipv4ToText(settings.backupAddress).c_str(),
              settings.backupPort);
  return result;
}

void StopTelexConnections() {
  std::unique_ptr<LinkSet> set;
  {
    // Taking the lock waits for a running WithActiveTelexHandler call to finish; later ones find
    // no set.
    std::lock_guard lock(g_setMutex);
    set.reset(g_set);
    g_set = nullptr;
  }
  // Done after the lock is released: a handler on the task thread may be waiting for that lock,
  // and stopping the links while holding it could deadlock.
  if (set) set->links.Stop();
}

// No lock is needed on the trunking thread, which alone changes the pointer.
CTelexConnectionHandler* GetActiveTelexConnectionHandler() { return g_set ? Active(*g_set) : nullptr; }

bool IsTelexLinkUp() { return g_set != nullptr && g_set->links.IsAnyLinkUp(); }

void ArbitrateTelexLinks() {
  if (g_set != nullptr) g_set->links.Arbitrate();
}

bool WithActiveTelexHandler(const std::function<void(CTelexConnectionHandler&)>& fn) {
  std::lock_guard lock(g_setMutex);
  CTelexConnectionHandler* handler = g_set ? Active(*g_set) : nullptr;
  if (handler == nullptr) return false;
  // The mutex is not recursive, so fn must not call back into this function or start or stop the
  // set. It must not keep the reference either, as the handler may be destroyed once the lock is
  // free.
  fn(*handler);
  return true;
}

}  // namespace orun
