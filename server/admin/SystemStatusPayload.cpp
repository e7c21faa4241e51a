/*
 * Converts the status figures into the fixed-width fields of the console's answer. The payload
 * starts zeroed, and counts and percentages pass through clamping helpers, so an outsized figure
 * shows as the field's limit.
 */
#include "server/admin/SystemStatusPayload.h"

#include <algorithm>

namespace orun {
namespace {

// Clamps before narrowing, because a bare cast would wrap: 70000 as a word becomes 65535 and not
// 4464, and -1 becomes 0. The limit given must fit T.
template <typename T>
T Clamped(std::int64_t value, std::int64_t high) {
  return static_cast<T>(std::clamp<std::int64_t>(value, 0, high));
}

std::uint8_t Byte(std::int64_t value) { return Clamped<std::uint8_t>(value, 0xFF); }
std::uint16_t Word(std::int64_t value) { return Clamped<std::uint16_t>(value, 0xFFFF); }

}  // namespace

AdminSystemStatusPayload MakeSystemStatusPayload(const SystemStatusFigures& figures) {
  AdminSystemStatusPayload payload{};
  payload.upTimeSeconds = std::max<std::int64_t>(figures.upTimeSeconds, 0);
  payload.activeConnections = Word(figures.activeConnections);
  payload.activeAudioInputs = Word(figures.activeAudioInputs);
  payload.activeAudioOutputs = Word(figures.activeAudioOutputs);
  payload.systemLoadPercent = Clamped<std::uint8_t>(figures.load.systemPercent, 100);
  payload.processLoadPercent = Clamped<std::uint8_t>(figures.load.processPercent, 100);
  // A server always runs a failover state; before it is published the pair
  // is as good as not configured.
  payload.failoverStatus = figures.failoverStatus > 0 ? Byte(figures.failoverStatus) : 1;
  payload.telexTrunkingStatus = static_cast<std::uint8_t>(figures.telex.state);
  payload.telexTrunksInUse = figures.telex.inUse;
  payload.telexTrunksDefined = figures.telex.defined;
  // Both trunk kinds share one struct; here inUse fills the connected links and defined the
  // running ones.
  payload.delecTrunkingStatus = static_cast<std::uint8_t>(figures.delec.state);
  payload.delecLinksConnected = figures.delec.inUse;
  payload.delecLinksRunning = figures.delec.defined;
  return payload;
}

}  // namespace orun
