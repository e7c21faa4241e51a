#pragma once
// Queueing control messages with payloads the catalogue allows. Fixed
// payloads are checked at compile time against the message's entry in
// MessageCatalogue.h; variable ones are built here with every byte defined
// (reserved bytes and the bytes after a short text are zero) and checked
// once more before they are queued.
#include <cstdint>
#include <memory>

#include "common/net/CMessageFifo.h"
#include "common/records/ClientRecords.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

// True when a payload of n bytes is always a valid size for spec.
constexpr bool FixedSizeAllowed(const MessageSpec& spec, std::uint32_t n) {
  switch (spec.shape) {
    case PayloadShape::Fixed: return n == spec.size1;
    case PayloadShape::EitherSize:
      return n == spec.size1 || n == spec.size2 || n == spec.size3 || n == spec.size4 || n == spec.size5 ||
             n == spec.size6;
    case PayloadShape::UpTo: return n <= spec.size1;
    case PayloadShape::Any: return true;
    default: return false;
  }
}

// Queues message kId with payload; false when the queue refuses it.
template <MessageId kId, class T>
[[nodiscard]] bool QueueMessage(CMessageFifo& queue, std::uint16_t parameter, const T& payload) {
  static_assert(FixedSizeAllowed(SpecOf(kId), sizeof(T)), "payload type does not fit this message");
  return queue.PushMessage(Id(kId), parameter, &payload, sizeof(T));
}

// Queues message kId without payload.
template <MessageId kId>
[[nodiscard]] bool QueueEmptyMessage(CMessageFifo& queue, std::uint16_t parameter) {
  static_assert(FixedSizeAllowed(SpecOf(kId), 0), "this message has a payload");
  return queue.PushMessage(Id(kId), parameter, nullptr, 0);
}

// Queues a copy of a payload whose size varies (a count or a used part),
// after checking it against the catalogue; false (traced) when it does not
// fit the message or the queue refuses it.
[[nodiscard]] bool QueueChecked(CMessageFifo& queue, MessageId id, std::uint16_t parameter, const void* payload,
                                std::uint32_t length);

// A payload built on the heap, handed to the queue whole.
struct BuiltPayload {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t length = 0;
};

// Queues a built payload after checking it against the catalogue; false
// (traced) when it does not fit the message or the queue refuses it.
[[nodiscard]] bool QueueBuilt(CMessageFifo& queue, MessageId id, std::uint16_t parameter, BuiltPayload payload);

// 5005: name (at most 21 characters), then size and data; size 0: not found.
// Null bytes when size is above the transfer limit.
BuiltPayload BuildUserInterfaceFileResponse(const char16_t* name, std::size_t nameChars, const std::uint8_t* data,
                                            std::uint32_t size);
// 5008: name (at most 51 characters), file size at 104, data at 110, two
// zero bytes after it: size + 112 bytes.
BuiltPayload BuildSoundResourceResponse(const char16_t* name, std::size_t nameChars, const std::uint8_t* data,
                                        std::uint32_t size);
// 6024/6025: head and count entries (count above the limit: null bytes).
BuiltPayload BuildPartyLineMembership(std::uint16_t partyLineLabelId, const PartyLineMemberEntry* entries,
                                      std::uint16_t count);
// 2020: the used part of a volume list (count outside 0..20: null bytes).
BuiltPayload BuildSelectorVolumeGains(const tagSelectorVolumeGains& gains);
// 2001/2012: the head and the used entries (count outside 0..1100: null bytes).
BuiltPayload BuildSelectorAssignments(const tagSelectorAssignments& block);
// 8: block number, length and data (length above 16,350: null bytes).
BuiltPayload BuildComponentDataResponse(std::uint16_t blockNumber, const std::uint8_t* data, std::uint16_t length);

}  // namespace orun
