/*
 * Turns the profile's addresses into at most one connect attempt per server and an outcome a login
 * window can show. The local address is settled first because both attempts start from it; then
 * the primary is resolved and tried, and the secondary only if that attempt fails or is skipped.
 * Nothing is kept between calls: what the step learns goes into the outcome, and a usable local
 * address back into the settings.
 */
#include "client/ServerConnectStep.h"

#include "common/net/HostName.h"
#include "common/net/IpAddressText.h"
#include "common/net/NetworkCards.h"

namespace orun {
namespace {

constexpr std::size_t kMaxAddressTextChars = 19;

std::string Cut(std::string text, std::size_t chars) {
  if (text.size() > chars) text.resize(chars);
  return text;
}

bool ConnectTo(const ServerConnectFunction& connect, const std::string& local, const std::string& server,
               std::uint32_t port) {
  const std::uint32_t serverHost = Ipv4HostFromText(server);
  // Both 0 and kInvalidIpv4 count as no address, and the port is checked before the cast to 16
  // bits, which would turn 65537 into 1.
  if (serverHost == 0 || serverHost == kInvalidIpv4 || port == 0 || port > 0xFFFF) return false;
  return connect(Ipv4HostFromText(local), serverHost, static_cast<std::uint16_t>(port), kServerConnectTimeoutMs) ==
         0;
}

ServerConnectOutcome Failed(const char* text) {
  ServerConnectOutcome outcome;
  outcome.error = text;
  return outcome;
}

}  // namespace

ServerConnectOutcome ConnectToServerStep(IServerAddressSettings& settings, const ServerConnectFunction& connect,
                                         bool secondaryOnly) {
  const std::string server = Cut(settings.GetServerIPAddress(), kMaxServerNameChars);
  std::string local = Cut(settings.GetClientIPAddress(), kMaxServerNameChars);
  if (!IsLocalIpAddress(local)) {
    if (!GetLocalIpAddress(&local)) {
      (void)settings.SetClientIPAddress("");
      return Failed("Local IP address invalid!");
    }
    (void)settings.SetClientIPAddress(local);
  }
  std::string resolved;
  if (ResolveHostName(server, &resolved) != 0) return Failed("Crossbar Host Name could not be resolved!");
  ServerConnectOutcome outcome;
  // With secondaryOnly the || stops before ConnectTo, so the primary gets no second attempt.
  if (secondaryOnly || !ConnectTo(connect, local, resolved, settings.GetDataIpPort())) {
    const std::string secondary = Cut(settings.GetSecondaryServerIpAddress(), kMaxServerNameChars);
    std::string secondaryResolved;
    if (secondary.empty() || ResolveHostName(secondary, &secondaryResolved) != 0 ||
        !ConnectTo(connect, local, secondaryResolved, settings.GetSecondaryServerIpPort()))
      return Failed("Unable to connect to Crossbar!");
    // serverText has to show the server that took the connection, not the primary.
    resolved = secondaryResolved;
    outcome.primary = false;
  }
  outcome.connected = true;
  outcome.localText = Cut(local, kMaxAddressTextChars);
  outcome.serverText = Cut(resolved, kMaxAddressTextChars);
  return outcome;
}

}  // namespace orun
