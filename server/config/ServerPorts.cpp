/*
 * Finds listeners that would take the same port, and either describes the first clash or moves the
 * later listener away. Both entry points walk one table in order and compare each listener's
 * effective port with those of the rows before it. Moves are written into the caller's record at
 * once, so later rows are judged against the ports already chosen.
 */
#include "server/config/ServerPorts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "server/config/ConfigFileKeys.h"

namespace orun {
namespace {

enum Transport : std::uint8_t { kTcp = 0x01, kUdp = 0x02 };

constexpr int kHighestPort = 65535;
// A client's own RTP port lies within this many ports above the base.
constexpr int kRtpPortRange = 2049;
constexpr std::uint16_t kDefaultRtspPort = 8554;
constexpr std::uint16_t kDefaultRtspOverHttpPort = 8080;

// One row per listening setting. The offset lets a single routine read and write every port field,
// and the transports are bits, so one listener may hold a port on both TCP and UDP.
struct Listener {
  const char* key;
  std::size_t offset;      // the u16 field in tagSystemOptions
  std::uint8_t transports;
  std::uint16_t whenZero;  // the port a 0 stands for (0: none)
  int extent;              // ports taken above the first
};

// In the order collisions are resolved at start: a later listener moves.
constexpr Listener kListeners[] = {
    {cfgkey::kPrimaryServerDataPort, offsetof(tagSystemOptions, primaryServerDataPort), kTcp, 0, 0},
    {cfgkey::kPrimaryServerAudioPort, offsetof(tagSystemOptions, primaryServerAudioPort), kUdp, 0, 0},
    {cfgkey::kWebServerHttpPort, offsetof(tagSystemOptions, webServerHttpPort), kTcp, 0, 0},
    {cfgkey::kWebServerHttpsPort, offsetof(tagSystemOptions, webServerHttpsPort), kTcp, 0, 0},
    {cfgkey::kFailoverDataPort, offsetof(tagSystemOptions, failoverDataPort), kTcp, 0, 0},
    {cfgkey::kPrimaryServerSipPort, offsetof(tagSystemOptions, primaryServerSipPort), kTcp | kUdp, 0, 0},
    {cfgkey::kLumicastRtspPort, offsetof(tagSystemOptions, lumicastRtspPort), kTcp, kDefaultRtspPort, 0},
    {cfgkey::kLumicastRtspOverHttpPort, offsetof(tagSystemOptions, lumicastRtspOverHttpPort), kTcp,
     kDefaultRtspOverHttpPort, 0},
    {cfgkey::kRtpAudioPortBase, offsetof(tagSystemOptions, rtpAudioPortBase), kUdp, 0, kRtpPortRange},
};
constexpr std::size_t kListenerCount = sizeof kListeners / sizeof kListeners[0];

// The record is packed: its fields are copied, never bound.
int StoredPort(const tagSystemOptions& options, const Listener& listener) {
  std::uint16_t port = 0;
  std::memcpy(&port, reinterpret_cast<const std::uint8_t*>(&options) + listener.offset, sizeof port);
  return port;
}

// The port in effect, which may differ from the stored one: an RTSP port stored as 0 counts as
// 8554 here and can collide. A result of 0 means the listener takes no port.
int PortOf(const tagSystemOptions& options, const Listener& listener) {
  const int port = StoredPort(options, listener);
  return port != 0 ? port : listener.whenZero;
}

bool Overlap(int port, const Listener& listener, int otherPort, const Listener& other) {
  if (port == 0 || otherPort == 0 || (listener.transports & other.transports) == 0) return false;
  // Two inclusive ranges overlap when each starts no later than the other ends. With an RTP base
  // of 7000 the range is 7000 to 9049, so a SIP port of 8080 on UDP lies inside it: 8080 <= 9049
  // and 7000 <= 8080.
  return port <= otherPort + other.extent && otherPort <= port + listener.extent;
}

std::string Collision(const Listener& listener, int port, const Listener& other, int otherPort) {
  std::string text = std::string(listener.key) + " " + std::to_string(port);
  if (other.extent == 0) return text + " is the port of " + other.key;
  return text + " lies in " + other.key + " " + std::to_string(otherPort) + " to " +
         std::to_string(otherPort + other.extent);
}

// The earlier listener port collides with, or -1.
int EarlierCollision(const tagSystemOptions& options, std::size_t index, int port) {
  // Looking only at earlier rows tests each pair once and makes the later one of a pair the one at
  // fault.
  for (std::size_t other = 0; other < index; ++other) {
    if (Overlap(port, kListeners[index], PortOf(options, kListeners[other]), kListeners[other]))
      return static_cast<int>(other);
  }
  return -1;
}

// Whether any other listener takes port.
bool AnyOtherTakes(const tagSystemOptions& options, std::size_t index, int port) {
  // Unlike the search for a collision, this covers later rows too, so a moved listener does not
  // land on a port that a later setting already holds.
  for (std::size_t other = 0; other < kListenerCount; ++other) {
    if (other != index && Overlap(port, kListeners[index], PortOf(options, kListeners[other]), kListeners[other]))
      return true;
  }
  return false;
}

}  // namespace

// Stops at the first clash in table order, so a record with several clashes needs several
// corrections to learn of them all.
std::string PortCollisionRefusal(const tagSystemOptions& options) {
  for (std::size_t index = 0; index < kListenerCount; ++index) {
    const int port = PortOf(options, kListeners[index]);
    const int other = EarlierCollision(options, index, port);
    if (other >= 0) {
      const Listener& earlier = kListeners[static_cast<std::size_t>(other)];
      return Collision(kListeners[index], port, earlier, PortOf(options, earlier));
    }
  }
  return {};
}

std::vector<std::string> SeparateCollidingPorts(tagSystemOptions& options) {
  std::vector<std::string> moves;
  for (std::size_t index = 0; index < kListenerCount; ++index) {
    const Listener& listener = kListeners[index];
    const int port = PortOf(options, listener);
    const int other = EarlierCollision(options, index, port);
    if (other < 0) continue;
    const Listener& earlier = kListeners[static_cast<std::size_t>(other)];
    std::string note = Collision(listener, port, earlier, PortOf(options, earlier));
    // The search goes upward only. If the web server and SIP both hold 8080, SIP tries 8081, then
    // 8082, until a port is free on both of its transports. The whole range has to fit below
    // 65536, so the highest base the RTP listener can be given is 65535 - 2049 = 63486.
    int used = port + 1;
    while (used + listener.extent <= kHighestPort && AnyOtherTakes(options, index, used)) ++used;
    if (used + listener.extent > kHighestPort) used = 0;  // nowhere left above: the listener is off
    const auto stored = static_cast<std::uint16_t>(used);
    // Later rows read this new value through PortOf, which is why the write happens inside the
    // loop and not after it.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&options) + listener.offset, &stored, sizeof stored);
    moves.push_back(note + "; " + std::to_string(used) + " is used instead");
  }
  return moves;
}

}  // namespace orun
