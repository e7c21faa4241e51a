#pragma once
// Holds up to 10 audio sub-packets that arrived ahead of their turn until the
// receiver can take them in packet-id order. A stored packet is a sub-packet
// as received: u16 length (4-byte head included), u16 packet id, payload.
// One thread only; no lock. Storage is fixed, so nothing allocates per packet.
// A refusal can repeat with every datagram a peer sends (the same packet
// ahead of its turn, again and again), so each kind is traced at most once
// per interval with how often it happened since.
#include <array>
#include <cstdint>

#include "common/log/CTraceThrottle.h"

namespace orun {

class CPacketResequencer {
 public:
  static constexpr int kSlots = 10;
  static constexpr std::uint16_t kSlotBytes = 1405;

  // Copies the sub-packet into the first free slot; false (traced, at most
  // once per interval) when it is malformed, too large or every slot is taken.
  bool Store(const std::uint8_t* subPacket, std::uint32_t availableBytes);
  // The stored packet with this id, freed; nullptr when none. A returned
  // packet stays valid until the next Store.
  const std::uint8_t* TakeById(std::uint16_t id);
  // The stored packet nearest after expectedId (distance modulo 65536, never
  // 65535, the lower slot on ties), freed; nullptr when none.
  const std::uint8_t* TakeNearest(std::uint16_t expectedId);
  void Clear();
  std::uint32_t GetCount() const { return m_count; }

  static std::uint16_t LengthOf(const std::uint8_t* packet) {
    return static_cast<std::uint16_t>(packet[0] | packet[1] << 8);
  }
  static std::uint16_t IdOf(const std::uint8_t* packet) {
    return static_cast<std::uint16_t>(packet[2] | packet[3] << 8);
  }

 private:
  const std::uint8_t* Free(int slot);

  std::uint32_t m_count = 0;
  CTraceThrottle m_tooLargeTrace;
  CTraceThrottle m_refusedTrace;
  std::array<bool, kSlots> m_used{};
  std::array<std::array<std::uint8_t, kSlotBytes>, kSlots> m_slots{};
};

}  // namespace orun
