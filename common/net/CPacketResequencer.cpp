/*
 * Keeps copies of early packets in fixed slots, in no particular order; m_used marks the taken
 * slots and m_count follows it. Store fills a slot, and the two Take methods search by the id in
 * the packet's head and release the slot through Free.
 */
#include "common/net/CPacketResequencer.h"

#include <cstring>

#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {
namespace {
constexpr std::uint16_t kHeadBytes = 4;
}

bool CPacketResequencer::Store(const std::uint8_t* subPacket, std::uint32_t availableBytes) {
  bool stored = false;
  // Too few bytes for a head count as length 0, which fails the test below and is refused.
  const std::uint16_t length = availableBytes >= kHeadBytes ? LengthOf(subPacket) : 0;
  std::uint32_t times = 0;
  if (length > kSlotBytes) {
    if (m_tooLargeTrace.Note(TickCount32(), times))
      TracePrint("ERROR: Source packet size too large!!!! ... Occurrences: %u", times);
  } else if (length >= kHeadBytes && length <= availableBytes) {
    for (int slot = 0; slot < kSlots; ++slot) {
      if (m_used[slot]) continue;
      std::memcpy(m_slots[slot].data(), subPacket, length);
      m_used[slot] = true;
      ++m_count;
      stored = true;
      break;
    }
  }
  if (!stored && m_refusedTrace.Note(TickCount32(), times)) {
    TracePrint("ERROR: Unable to save out of sequence packet!!! ... Occurrences: %u", times);
    for (int slot = 0; slot < kSlots; ++slot) {
      if (m_used[slot]) TracePrint("Postion: %d:, Packet ID: %d", slot, IdOf(m_slots[slot].data()));
    }
  }
  return stored;
}

// Only the mark is cleared, so the bytes stay readable until Store reuses the slot.
const std::uint8_t* CPacketResequencer::Free(int slot) {
  m_used[slot] = false;
  --m_count;
  return m_slots[slot].data();
}

const std::uint8_t* CPacketResequencer::TakeById(std::uint16_t id) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (m_used[slot] && IdOf(m_slots[slot].data()) == id) return Free(slot);
  }
  return nullptr;
}

const std::uint8_t* CPacketResequencer::TakeNearest(std::uint16_t expectedId) {
  int best = -1;
  std::uint16_t bestDistance = 0xFFFF;  // 65535 means "just behind": never taken
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!m_used[slot]) continue;
    // The cast wraps the difference: with 65534 expected, id 65535 is at distance 1 and id 1 at
    // distance 3, so 65535 is taken first.
    const auto distance = static_cast<std::uint16_t>(IdOf(m_slots[slot].data()) - expectedId);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = slot;
    }
  }
  return best < 0 ? nullptr : Free(best);
}

void CPacketResequencer::Clear() {
  m_used.fill(false);
  m_count = 0;
}

}  // namespace orun
