/*
 * Fills a zeroed payload for each message that carries one and passes it to the queue under its
 * message id. Nothing is retried or kept here, so a caller that gets false must decide itself what
 * to do.
 */
#include "portlink/DeviceMessages.h"

#include <algorithm>
#include <cstring>

#include "common/net/MessageSend.h"

namespace orun {
namespace {

constexpr std::uint16_t kEveryClient = 0xFFFF;
constexpr std::uint8_t kCallEndedReason = 1;
// The number field holds 20 characters and its terminator.
constexpr std::size_t kCallerNumberChars = sizeof(CallerIdPayload::first) - 1;

}  // namespace

bool QueueReleaseRemoteTalk(CMessageFifo& queue, std::uint16_t ownClientIndex) {
  ReleaseRemoteTalkPayload release{};
  // This field addresses the receivers, while labelId carries the sender's own index; swapping
  // them would release the wrong talk.
  release.clientIndex = kEveryClient;
  release.labelId = ownClientIndex;
  release.reason = kCallEndedReason;
  return QueueMessage<MessageId::RELEASE_REMOTE_TALK_REQUEST>(queue, 0, release);
}

bool QueueVoiceActivity(CMessageFifo& queue, std::uint8_t state) {
  return QueueMessage<MessageId::CLIENT_VOICE_ACTIVITY_STATE_CHANGE>(queue, 0, state);
}

bool QueueDeviceStatus(CMessageFifo& queue, std::uint16_t clientIndex, DeviceStatus status) {
  DeviceStatusPayload payload{};
  payload.clientIndex = clientIndex;
  payload.status = static_cast<std::uint16_t>(status);
  return QueueMessage<MessageId::DEVICE_STATUS_INDICATION>(queue, 0, payload);
}

bool QueueCallerId(CMessageFifo& queue, std::string_view number) {
  CallerIdPayload payload{};
  // Copies at most 20 characters, so the zeroed payload keeps its terminator: a 25-character
  // number loses its last five.
  std::memcpy(payload.first, number.data(), std::min(number.size(), kCallerNumberChars));
  return QueueMessage<MessageId::CALLER_ID_INDICATION>(queue, 0, payload);
}

bool QueueCallerIdClear(CMessageFifo& queue) { return QueueEmptyMessage<MessageId::CALLER_ID_CLEAR>(queue, 0); }

}  // namespace orun
