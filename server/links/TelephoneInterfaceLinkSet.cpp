/*
 * Keeps the one dual link set of the telephone interface and forwards calls to it. Starting
 * replaces the set, stopping destroys it, and the other calls do nothing or report no link while
 * there is none.
 */
#include "server/links/TelephoneInterfaceLinkSet.h"

#include <memory>

#include "common/log/ActivityLog.h"
#include "platform/Ipv4Text.h"

namespace orun {
namespace {

constexpr std::uint32_t kConnectService = 193;
constexpr std::uint32_t kAcceptService = 192;

// Owned by the telephone interface thread.
std::unique_ptr<CDualLinkSet> g_set;


}  // namespace

int StartTelephoneInterfaceConnections(const DualLinkSettings& settings, ITelephoneLines& lines) {
  StopTelephoneInterfaceConnections();
  g_set = std::make_unique<CDualLinkSet>();
  // The factory holds lines by reference, so lines must outlive the set.
  const int result = g_set->Start(
      settings,
      [&lines](std::uint32_t link) { return std::make_unique<CTelexTelephoneInterfaceConnectionHandler>(link, lines); },
      kConnectService, kAcceptService, kTifHandlerTrace);
  // The failed set stays in g_set, so the calls below still reach it until it is stopped.
  if (result != 0) return result;  // the caller stops the set and tries again
  LogActivity("Server ready for Telex Telephone Interface connection ... Main IP Address: %s:%d, Backup IP Address: %s:%d",
              Ipv4ToText(settings.mainAddress).c_str(), settings.mainPort, Ipv4ToText(settings.backupAddress).c_str(),
              settings.backupPort);
  return result;
}

void StopTelephoneInterfaceConnections() { g_set.reset(); }

CTelexTelephoneInterfaceConnectionHandler* GetActiveTelephoneInterfaceHandler() {
  // The downcast holds because the factory above makes only this handler type.
  return g_set ? static_cast<CTelexTelephoneInterfaceConnectionHandler*>(g_set->Active()) : nullptr;
}

bool IsTelephoneInterfaceLinkUp() { return g_set != nullptr && g_set->IsAnyLinkUp(); }

void ArbitrateTelephoneInterfaceLinks() {
  if (g_set != nullptr) g_set->Arbitrate();
}

}  // namespace orun
