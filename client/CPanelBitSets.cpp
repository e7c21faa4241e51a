/*
 * Holds seven bit vectors that get their sizes in the constructor and keep them; each access locks
 * the mutex and checks bit numbers against the vector's size.
 */
#include "client/CPanelBitSets.h"

#include <algorithm>

namespace orun {

CPanelBitSets::CPanelBitSets() {
  for (std::size_t i = 0; i < kSets; ++i) m_sets[i].assign(Size(static_cast<PanelBitSet>(i)), false);
}

std::size_t CPanelBitSets::Size(PanelBitSet set) {
  switch (set) {
    case PanelBitSet::ClientConnectionState:
    case PanelBitSet::SystemConnectionState: return kConnectionStateBits;
    case PanelBitSet::Panel: return kPanelBits;
    default: return kLabelBits;
  }
}

void CPanelBitSets::Assign(PanelBitSet set, const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(m_mutex);
  std::vector<bool>& bits = Bits(set);
  const std::size_t given = bytes == nullptr ? 0 : std::min(count * 8, bits.size());
  // Walks the whole set, not just the bytes given, so old bits past the input turn false. Bit 10
  // is byte 1 shifted right by 2.
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = i < given && ((bytes[i / 8] >> (i % 8)) & 1) != 0;
}

void CPanelBitSets::Clear(PanelBitSet set) {
  std::lock_guard lock(m_mutex);
  std::vector<bool>& bits = Bits(set);
  std::fill(bits.begin(), bits.end(), false);
}

void CPanelBitSets::SetBit(PanelBitSet set, int bit, bool value) {
  std::lock_guard lock(m_mutex);
  std::vector<bool>& bits = Bits(set);
  if (bit >= 0 && static_cast<std::size_t>(bit) < bits.size()) bits[static_cast<std::size_t>(bit)] = value;
}

bool CPanelBitSets::TestBit(PanelBitSet set, int bit) const {
  std::lock_guard lock(m_mutex);
  const std::vector<bool>& bits = m_sets[static_cast<std::size_t>(set)];
  return bit >= 0 && static_cast<std::size_t>(bit) < bits.size() && bits[static_cast<std::size_t>(bit)];
}

// Must not lock here: Clear takes the non-recursive mutex itself, once per set, so another thread
// may see some sets cleared and others not yet.
void CPanelBitSets::ClearLabelSets() {
  for (PanelBitSet set : {PanelBitSet::Talk, PanelBitSet::Listen, PanelBitSet::TalkRestore, PanelBitSet::ListenRestore})
    Clear(set);
}

void CPanelBitSets::Copy(PanelBitSet from, PanelBitSet to) {
  std::lock_guard lock(m_mutex);
  // Vector assignment would resize the target, and the sizes must stay as constructed.
  if (Size(from) != Size(to)) return;
  Bits(to) = Bits(from);
}

}  // namespace orun
