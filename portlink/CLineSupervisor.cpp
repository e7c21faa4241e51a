#include "portlink/CLineSupervisor.h"

#include "common/log/Trace.h"
#include "portlink/DeviceMessages.h"
#include "portlink/ITelephoneLine.h"

namespace orun {
namespace {

constexpr std::int32_t kRinging = 1;
constexpr std::int32_t kOffHook = 2;
constexpr std::int32_t kConnected = 3;
constexpr std::size_t kCallerIdBytes = 52;

}  // namespace

CLineSupervisor::Change CLineSupervisor::Check(ITelephoneLine& line, CMessageFifo& queue, std::uint16_t clientIndex) {
  Change change;
  std::int32_t p = 0;
  std::int32_t c = 0;
  if (!line.GetLineStateChange(p, c)) return change;
  change.changed = true;
  const bool ringEdge = p == kRinging || c == kRinging;
  const bool callStart = c == kOffHook || (c == kConnected && p != kOffHook);
  const bool callEnd = (p == kOffHook && c != kConnected) || p == kConnected;
  // A queue that refuses (full, or the link gone) loses the message: the
  // next change still goes out.
  if ((c == kRinging || callStart) && !m_callerIdSent && line.HasCallerId()) {
    char callerId[kCallerIdBytes] = {};
    line.CopyCallerId(callerId, sizeof callerId);
    (void)QueueCallerId(queue, callerId);
    m_callerIdSent = true;
  }
  // The caller's number is on the line's label only while the line rings:
  // ringing that stops and the call's start (however many line states the
  // checks saw in between) both give the label its name back, so what it
  // shows never depends on when a check falls.
  if (m_callerIdSent && (p == kRinging || callStart)) {
    (void)QueueCallerIdClear(queue);
    m_callerIdSent = false;
  }
  if (ringEdge && !line.IsAnsweredByItself())
    (void)QueueDeviceStatus(queue, clientIndex, c == kRinging ? DeviceStatus::RingingOn : DeviceStatus::RingingOff);
  if (callStart || callEnd)
    (void)QueueDeviceStatus(queue, clientIndex, callStart ? DeviceStatus::CallStart : DeviceStatus::CallEnd);
  change.connected = c == kConnected;
  if (callEnd) {
    if (m_callerIdSent) {
      (void)QueueCallerIdClear(queue);
      m_callerIdSent = false;
    }
    (void)QueueReleaseRemoteTalk(queue, clientIndex);
    change.ended = true;
  }
  TracePrint("Phone connection state changed: Was %d ... Is %d.", p, c);
  return change;
}

}  // namespace orun
