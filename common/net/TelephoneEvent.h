#pragma once
// The telephone-event payload of RFC 4733 (section 2.3): event, end bit,
// volume and duration in four bytes, network order.
#include <cstdint>

namespace orun {

inline constexpr int kTelephoneEventBytes = 4;
inline constexpr std::uint8_t kTelephoneEventEndBit = 0x80;
// DTMF events 0-9, * (10), # (11), A-D (12-15), flash (16).
inline constexpr std::uint8_t kHighestDtmfEvent = 16;

struct TelephoneEvent {
  std::uint8_t event = 0;
  bool end = false;
  std::uint8_t volume = 0;     // 0-63: -dBm0, 0 the loudest
  std::uint16_t duration = 0;  // in RTP clock units since the event began
};

// False for a payload shorter than one event; only the first event of a
// longer payload is read (redundant blocks are not sent by our peers).
[[nodiscard]] bool ReadTelephoneEvent(const std::uint8_t* payload, int length, TelephoneEvent* out);
void WriteTelephoneEvent(const TelephoneEvent& event, std::uint8_t* out);

}  // namespace orun
