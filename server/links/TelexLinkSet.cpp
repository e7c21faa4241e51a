#include "server/links/TelexLinkSet.h"

#include <cstring>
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
  std::unique_ptr<CTelexConnectionHandler> links[2];
  int count = 0;
  bool taskStarted = false;
};

std::mutex g_setMutex;
// Written by the trunking thread under g_setMutex; read by it without the
// lock (it is the only writer) and by other threads under the lock.
LinkSet* g_set = nullptr;

// A port as netaddr keeps it: network byte order in memory.
std::uint16_t NetworkPort(std::uint16_t port) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port)};
  std::uint16_t value;
  std::memcpy(&value, bytes, 2);
  return value;
}

CTelexConnectionHandler* Active(const LinkSet& set) {
  for (int i = 0; i < set.count; ++i)
    if (set.links[i]->Role() == kTelexPrimary) return set.links[i].get();
  return set.count > 0 ? set.links[0].get() : nullptr;
}

}  // namespace

std::string ReadTelexChallengeText() {
  const std::optional<RegistryValue> value = ReadRegistrySecretValue(kTelexChallengeTextValue);
  if (value && value->IsText() && IsValidChallengeText(value->data)) return value->data;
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
  int result = 0;
  if (!Start_Task(settings.localPort)) {
    TraceError(TelexTraceCode(kTelexAnySubcategory), "***ERROR*** Unable to start the reliable-UDP task");
    result = 1;
  } else {
    set->taskStarted = true;
    const struct {
      std::uint32_t address;
      std::uint16_t port;
    } targets[2] = {{settings.mainAddress, settings.mainPort}, {settings.backupAddress, settings.backupPort}};
    const int wanted = settings.backupAddress != 0 ? 2 : 1;
    for (int i = 0; i < wanted; ++i) {
      auto handler = std::make_unique<CTelexConnectionHandler>(static_cast<std::uint32_t>(i), set->services);
      const netaddr address{targets[i].address, NetworkPort(targets[i].port)};
      if (!handler->Create_Link(address, kConnectService, kAcceptService)) {
        TraceError(TelexTraceCode(kTelexAnySubcategory), "ERROR: failed to create link %d\n", i);
        result = 1;
        break;
      }
      set->links[set->count++] = std::move(handler);
    }
  }
  {
    std::lock_guard lock(g_setMutex);
    g_set = set.release();
  }
  LogActivity("Server ready for Telex Trunk Master connection ... Main IP Address: %s:%d, Backup IP Address: %s:%d",
              Ipv4ToText(settings.mainAddress).c_str(), settings.mainPort, Ipv4ToText(settings.backupAddress).c_str(),
              settings.backupPort);
  return result;
}

void StopTelexConnections() {
  std::unique_ptr<LinkSet> set;
  {
    std::lock_guard lock(g_setMutex);
    set.reset(g_set);
    g_set = nullptr;
  }
  if (!set) return;
  if (set->taskStarted) {
    Print_Link_Statistics(0, kRudpMaxLinks);
    Print_Task_Statistics();
  }
  for (int i = set->count - 1; i >= 0; --i) {
    set->links[i]->Destroy_Link();
    set->links[i].reset();
  }
  if (set->taskStarted) Stop_Task();
}

CTelexConnectionHandler* GetActiveTelexConnectionHandler() { return g_set ? Active(*g_set) : nullptr; }

bool IsTelexLinkUp() {
  if (g_set == nullptr) return false;
  for (int i = 0; i < g_set->count; ++i)
    if (g_set->links[i]->StartupStep() != CTelexConnectionHandler::kStepLinkDown) return true;
  return false;
}

void ArbitrateTelexLinks() {
  if (g_set == nullptr || g_set->count == 0) return;
  CTelexConnectionHandler& main = *g_set->links[0];
  CTelexConnectionHandler* backup = g_set->count > 1 ? g_set->links[1].get() : nullptr;
  std::uint32_t mainState, backupState;
  {
    CTaskLock lock;
    mainState = main.RemoteLinkState();
    backupState = backup ? backup->RemoteLinkState() : 0;
  }
  main.UpdateRole(backupState);
  if (backup) backup->UpdateRole(mainState);
}

bool WithActiveTelexHandler(const std::function<void(CTelexConnectionHandler&)>& fn) {
  std::lock_guard lock(g_setMutex);
  CTelexConnectionHandler* handler = g_set ? Active(*g_set) : nullptr;
  if (handler == nullptr) return false;
  fn(*handler);
  return true;
}

}  // namespace orun
