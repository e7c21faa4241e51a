#pragma once
// The messages a device sends on its own (beyond the login's reports), each
// queued on the device session's queue with the catalogue's payload. False
// when the queue refuses it (not yet enabled, or full).
//
// Threads: any; the queue locks.
#include <cstdint>
#include <string_view>

#include "common/net/ClientServerMessages.h"

namespace orun {

class CMessageFifo;

// 1009: the device's call ended: every client (0xFFFF) releases its talk to
// the device's own label field (its client index), reason 1.
[[nodiscard]] bool QueueReleaseRemoteTalk(CMessageFifo& queue, std::uint16_t ownClientIndex);
// 1010: the transmit filter's voice activity changed.
[[nodiscard]] bool QueueVoiceActivity(CMessageFifo& queue, std::uint8_t state);
// 1013: what the telephone line did.
[[nodiscard]] bool QueueDeviceStatus(CMessageFifo& queue, std::uint16_t clientIndex, DeviceStatus status);
// 1014: the caller's number (8-bit text, cut to its 20 characters), the name left empty.
[[nodiscard]] bool QueueCallerId(CMessageFifo& queue, std::string_view number);
// 1015: the call that showed a caller ID has ended.
[[nodiscard]] bool QueueCallerIdClear(CMessageFifo& queue);

}  // namespace orun
