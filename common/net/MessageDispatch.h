#pragma once
// Dispatch of a received control message to a handler by its id, generated
// from the one message list: the payload is checked against the message's
// shape first, and only a valid payload reaches the handler's
//
//   template <MessageId kId> void On(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);
//
// which the handler specialises for the messages it serves (the primary
// template handles everything else, typically by tracing it as not served).
#include <cstddef>
#include <cstdint>

#include "common/net/MessageCatalogue.h"

namespace orun {

enum class DispatchResult : std::uint8_t { Dispatched, UnknownId, Rejected };

template <class Handler>
DispatchResult DispatchMessage(Handler& handler, std::uint16_t id, std::uint16_t parameter,
                               const std::uint8_t* payload, std::size_t bytes, PayloadCheck* check = nullptr) {
  const PayloadCheck verdict = CheckMessagePayload(id, parameter, payload, bytes);
  if (check != nullptr) *check = verdict;
  if (verdict == PayloadCheck::UnknownId) return DispatchResult::UnknownId;
  if (verdict != PayloadCheck::Ok) return DispatchResult::Rejected;
  switch (id) {
#define ORUN_MESSAGE_DISPATCH(name, value, spec)                                 \
  case value:                                                                    \
    handler.template On<MessageId::name>(parameter, payload, bytes);             \
    return DispatchResult::Dispatched;
    ORUN_CONTROL_MESSAGES(ORUN_MESSAGE_DISPATCH)
#undef ORUN_MESSAGE_DISPATCH
  }
  return DispatchResult::UnknownId;
}

}  // namespace orun
