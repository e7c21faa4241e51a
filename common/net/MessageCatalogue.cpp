/*
 * Looks up control messages by id and decides whether a received payload has a size its message
 * allows. CheckMessagePayload finds the entry and hands it to CheckPayloadShape, which also
 * accepts an entry from another list. For shapes with an embedded count or size, ReadField runs
 * only after a minimum length check. No state is kept between calls.
 */
#include "common/net/MessageCatalogue.h"

#include <initializer_list>

#include "common/net/ControlFrame.h"

namespace orun {

const MessageSpec* FindMessageSpec(std::uint16_t id) {
  for (const MessageSpec& spec : kMessageCatalogue)
    if (spec.id == id) return &spec;
  return nullptr;
}

const char* MessageName(std::uint16_t id) {
  const MessageSpec* spec = FindMessageSpec(id);
  return spec != nullptr ? spec->name : "UNKNOWN";
}

namespace {

// A width of 4 reads a u32 and any other width a u16; the caller must first make sure that the
// field lies within the payload.
std::uint32_t ReadField(const MessageSpec& spec, const std::uint8_t* payload) {
  const std::uint8_t* p = payload + spec.fieldOffset;
  return spec.fieldBytes == 4 ? GetLe32(p) : GetLe16(p);
}

}  // namespace

PayloadCheck CheckMessagePayload(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                 std::size_t bytes) {
  const MessageSpec* spec = FindMessageSpec(id);
  if (spec == nullptr) return PayloadCheck::UnknownId;
  return CheckPayloadShape(*spec, parameter, payload, bytes);
}

PayloadCheck CheckPayloadShape(const MessageSpec& message, std::uint16_t parameter, const std::uint8_t* payload,
                               std::size_t bytes) {
  const MessageSpec* spec = &message;
  if (bytes != 0 && payload == nullptr) return PayloadCheck::WrongSize;
  const std::uint64_t n = bytes;
  switch (spec->shape) {
    case PayloadShape::Fixed: return n == spec->size1 ? PayloadCheck::Ok : PayloadCheck::WrongSize;
    case PayloadShape::EitherSize:
      // Unused slots repeat a real size, so all six can be compared without knowing how many are
      // in use.
      for (std::uint32_t size : {spec->size1, spec->size2, spec->size3, spec->size4, spec->size5, spec->size6})
        if (n == size) return PayloadCheck::Ok;
      return PayloadCheck::WrongSize;
    case PayloadShape::UpTo: return n <= spec->size1 ? PayloadCheck::Ok : PayloadCheck::WrongSize;
    case PayloadShape::CountInParameter:
      if (parameter > spec->maxCount) return PayloadCheck::CountTooLarge;
      // The count comes from the frame head, not the payload: parameter 3 with 86-byte elements
      // needs exactly 258 bytes.
      return n == static_cast<std::uint64_t>(parameter) * spec->element ? PayloadCheck::Ok : PayloadCheck::CountMismatch;
    case PayloadShape::CountField: {
      if (n < spec->head || n < spec->fieldOffset + spec->fieldBytes) return PayloadCheck::WrongSize;
      const std::uint32_t count = ReadField(*spec, payload);
      if (count > spec->maxCount) return PayloadCheck::CountTooLarge;
      // With head 28 and element 10, a count of 3 needs 58 bytes. The product is taken in 64 bits
      // so that it cannot wrap.
      return n == spec->head + static_cast<std::uint64_t>(count) * spec->element ? PayloadCheck::Ok
                                                                                 : PayloadCheck::CountMismatch;
    }
    case PayloadShape::SizeField: {
      // An entry must place its field within head plus tail, because this is the only length check
      // before the field is read.
      if (n < static_cast<std::uint64_t>(spec->head) + spec->tail) return PayloadCheck::WrongSize;
      const std::uint32_t size = ReadField(*spec, payload);
      if (size > spec->maxCount) return PayloadCheck::CountTooLarge;
      return n == static_cast<std::uint64_t>(spec->head) + size + spec->tail ? PayloadCheck::Ok
                                                                             : PayloadCheck::CountMismatch;
    }
    case PayloadShape::Multiple:
      // element must not be 0 here. An empty payload passes as zero elements.
      if (n % spec->element != 0) return PayloadCheck::WrongSize;
      return n / spec->element <= spec->maxCount ? PayloadCheck::Ok : PayloadCheck::CountTooLarge;
    case PayloadShape::Any: return PayloadCheck::Ok;
  }
  // Reached only by a shape value outside the enumeration, which is refused.
  return PayloadCheck::WrongSize;
}

const char* PayloadCheckText(PayloadCheck check) {
  switch (check) {
    case PayloadCheck::Ok: return "payload valid";
    case PayloadCheck::UnknownId: return "unknown message id";
    case PayloadCheck::WrongSize: return "payload size invalid";
    case PayloadCheck::CountTooLarge: return "count or size field too large";
    case PayloadCheck::CountMismatch: return "count or size field disagrees with the payload size";
  }
  return "unknown payload check";
}

}  // namespace orun
