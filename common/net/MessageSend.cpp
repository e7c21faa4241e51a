/*
 * Builds the variable-length payloads of control messages and queues them once they pass the
 * catalogue check. Each builder tests its count or size first, allocates a zeroed block of the
 * exact length and fills in the used parts. QueueBuilt then gives the block itself to the queue,
 * while QueueChecked serves callers that keep their own buffer. Refused input and a failed
 * allocation look the same to the caller: null bytes and length 0.
 */
#include "common/net/MessageSend.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/log/Trace.h"

namespace orun {

namespace {

// nothrow turns a failed allocation into null bytes, and length is set only when there is a block,
// so the two fields agree. Length 0 still gives a non-null block, which tells an empty payload
// from a failure.
BuiltPayload Allocate(std::uint32_t length) {
  BuiltPayload built;
  built.bytes.reset(new (std::nothrow) std::uint8_t[length]());  // value-initialised: all zero
  if (built.bytes) built.length = length;
  return built;
}

// Both sizes count UTF-16 units, not bytes. A longer name is cut at the end of the field, and one
// that fills the field leaves no terminator: 21 units in a 21-unit field take all 42 bytes.
void CopyName(std::uint8_t* field, std::size_t fieldChars, const char16_t* name, std::size_t nameChars) {
  if (name == nullptr) return;
  std::memcpy(field, name, std::min(nameChars, fieldChars) * sizeof(char16_t));
}

BuiltPayload BuildFile(std::size_t headBytes, std::size_t fieldChars, std::size_t sizeOffset, std::size_t tailBytes,
                       const char16_t* name, std::size_t nameChars, const std::uint8_t* data, std::uint32_t size) {
  // The limit is tested before the lengths are added and narrowed to 32 bits. Size 0 may come with
  // null data and yields just the head and tail.
  if (size > kMaxFileTransferBytes || (size != 0 && data == nullptr)) return {};
  BuiltPayload built = Allocate(static_cast<std::uint32_t>(headBytes + size + tailBytes));
  if (!built.bytes) return built;
  CopyName(built.bytes.get(), fieldChars, name, nameChars);
  PutLe32(built.bytes.get() + sizeOffset, size);
  if (size != 0) std::memcpy(built.bytes.get() + headBytes, data, size);
  return built;
}

bool Sendable(MessageId id, std::uint16_t parameter, const std::uint8_t* payload, std::uint32_t length) {
  const PayloadCheck check = CheckMessagePayload(Id(id), parameter, payload, length);
  if (check == PayloadCheck::Ok) return true;
  TraceError(TraceCode(kTraceConnectionHandler), "***ERROR*** Not sending %s (%u bytes): %s", MessageName(Id(id)),
             length, PayloadCheckText(check));
  return false;
}

}  // namespace

bool QueueChecked(CMessageFifo& queue, MessageId id, std::uint16_t parameter, const void* payload,
                  std::uint32_t length) {
  if (length != 0 && payload == nullptr) return false;
  if (!Sendable(id, parameter, static_cast<const std::uint8_t*>(payload), length)) return false;
  return queue.PushMessage(Id(id), parameter, payload, length);
}

bool QueueBuilt(CMessageFifo& queue, MessageId id, std::uint16_t parameter, BuiltPayload payload) {
  // A failed build has length 0 and passes this test; the catalogue check then judges it as an
  // empty payload.
  if (payload.length != 0 && !payload.bytes) return false;
  if (!Sendable(id, parameter, payload.bytes.get(), payload.length)) return false;
  // Moving bytes out leaves payload.length as it was, so the order in which the arguments are
  // evaluated does not matter.
  return queue.PushOwned(Id(id), parameter, std::move(payload.bytes), payload.length);
}

BuiltPayload BuildUserInterfaceFileResponse(const char16_t* name, std::size_t nameChars, const std::uint8_t* data,
                                            std::uint32_t size) {
  return BuildFile(sizeof(UserInterfaceFileHead), 21, offsetof(UserInterfaceFileHead, fileBytes), 0, name, nameChars,
                   data, size);
}

BuiltPayload BuildSoundResourceResponse(const char16_t* name, std::size_t nameChars, const std::uint8_t* data,
                                        std::uint32_t size) {
  return BuildFile(sizeof(SoundResourceHead), 51, offsetof(SoundResourceHead, fileBytes), kSoundResourceTailBytes,
                   name, nameChars, data, size);
}

BuiltPayload BuildPartyLineMembership(std::uint16_t partyLineLabelId, const PartyLineMemberEntry* entries,
                                      std::uint16_t count) {
  if (count > kMaxPartyLineMembers || (count != 0 && entries == nullptr)) return {};
  BuiltPayload built = Allocate(static_cast<std::uint32_t>(sizeof(PartyLineMembershipHead) +
                                                           count * sizeof(PartyLineMemberEntry)));
  if (!built.bytes) return built;
  PutLe16(built.bytes.get(), partyLineLabelId);
  PutLe16(built.bytes.get() + 2, count);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t* p = built.bytes.get() + sizeof(PartyLineMembershipHead) + i * sizeof(PartyLineMemberEntry);
    PutLe16(p, entries[i].clientIndex);
    p[2] = entries[i].selectorType;  // reserved bytes stay zero whatever the caller's held
  }
  return built;
}

BuiltPayload BuildSelectorVolumeGains(const tagSelectorVolumeGains& gains) {
  // count is signed: a negative one must be refused here, since the multiplication below would
  // turn it into a huge unsigned size.
  if (gains.count < 0 || gains.count > kMaxSelectorVolumeGains) return {};
  const std::uint32_t length = static_cast<std::uint32_t>(2 + gains.count * sizeof(tagSelectorVolumeGain));
  BuiltPayload built = Allocate(length);
  if (built.bytes) std::memcpy(built.bytes.get(), &gains, length);
  return built;
}

BuiltPayload BuildSelectorAssignments(const tagSelectorAssignments& block) {
  if (block.selectorCount < 0 || block.selectorCount > kMaxSelectors) return {};
  // The used size is worked out from the block's own count, so the range check has to come first.
  const std::uint32_t length = static_cast<std::uint32_t>(SelectorAssignmentsUsedSize(block));
  BuiltPayload built = Allocate(length);
  if (built.bytes) std::memcpy(built.bytes.get(), &block, length);
  return built;
}

BuiltPayload BuildComponentDataResponse(std::uint16_t blockNumber, const std::uint8_t* data, std::uint16_t length) {
  if (length > kMaxUpdateBlockBytes || (length != 0 && data == nullptr)) return {};
  BuiltPayload built = Allocate(static_cast<std::uint32_t>(sizeof(ApplicationComponentDataHead) + length));
  if (!built.bytes) return built;
  PutLe16(built.bytes.get(), blockNumber);
  PutLe16(built.bytes.get() + 2, length);
  if (length != 0) std::memcpy(built.bytes.get() + sizeof(ApplicationComponentDataHead), data, length);
  return built;
}

}  // namespace orun
