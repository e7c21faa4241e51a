/*
 * Converts telephone events between their four wire bytes and the struct; out stays untouched when
 * reading fails.
 */
#include "common/net/TelephoneEvent.h"

#include "common/base/BigEndian.h"

namespace orun {

bool ReadTelephoneEvent(const std::uint8_t* payload, int length, TelephoneEvent* out) {
  if (payload == nullptr || length < kTelephoneEventBytes) return false;
  out->event = payload[0];
  out->end = (payload[1] & kTelephoneEventEndBit) != 0;
  out->volume = payload[1] & 0x3F;  // bit 6 is reserved
  out->duration = GetBe16(payload + 2);
  return true;
}

void WriteTelephoneEvent(const TelephoneEvent& event, std::uint8_t* out) {
  out[0] = event.event;
  // The mask keeps a volume above 63 out of the reserved and end bits. Volume 10 with end set
  // gives 0x8A.
  out[1] = static_cast<std::uint8_t>((event.end ? kTelephoneEventEndBit : 0) | (event.volume & 0x3F));
  PutBe16(out + 2, event.duration);
}

}  // namespace orun
