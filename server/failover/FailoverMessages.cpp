/*
 * Looks up failover ids in a constant table generated from the ORUN_FAILOVER_MESSAGES list. Names
 * and payload checks share that lookup and turn to the control catalogue when it finds nothing.
 */
#include "server/failover/FailoverMessages.h"

namespace orun {

namespace {

// Works on a by-value copy of the shape, so the same shape expression can serve several ids.
constexpr MessageSpec Named(std::uint16_t id, const char* name, MessageSpec spec) {
  spec.id = id;
  spec.name = name;
  return spec;
}

constexpr MessageSpec kFailoverMessages[] = {
#define ORUN_FAILOVER_SPEC(name, id, spec) Named(id, #name, spec),
    ORUN_FAILOVER_MESSAGES(ORUN_FAILOVER_SPEC)
#undef ORUN_FAILOVER_SPEC
};

}  // namespace

const MessageSpec* FindFailoverMessageSpec(std::uint16_t id) {
  // Ids in the list are unique, so the first match is the only one.
  for (const MessageSpec& spec : kFailoverMessages)
    if (spec.id == id) return &spec;
  return nullptr;
}

const char* FailoverMessageName(std::uint16_t id) {
  const MessageSpec* spec = FindFailoverMessageSpec(id);
  return spec != nullptr ? spec->name : MessageName(id);
}

PayloadCheck CheckFailoverPayload(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                  std::size_t bytes) {
  const MessageSpec* spec = FindFailoverMessageSpec(id);
  if (spec == nullptr) return CheckMessagePayload(id, parameter, payload, bytes);
  return CheckPayloadShape(*spec, parameter, payload, bytes);
}

}  // namespace orun
