/*
 * Queues frames in fixed slots of one sample block, under one mutex. Read and write positions wrap
 * round the slots, and m_held tells a full ring from an empty one when the two positions are
 * equal.
 */
#include "common/codec/CEchoReferenceRing.h"

#include <algorithm>
#include <cstring>

namespace orun {
namespace {
constexpr std::size_t kLeadFrames = 2;
}

void CEchoReferenceRing::Allocate() {
  std::lock_guard lock(m_mutex);
  if (m_samples.empty()) m_samples.assign(kSlots * kSlotSamples, 0);
}

void CEchoReferenceRing::Reset() {
  std::lock_guard lock(m_mutex);
  // The samples stay in place; with nothing held they are not read before being overwritten.
  m_held = m_read = m_write = 0;
}

std::size_t CEchoReferenceRing::Held() const {
  std::lock_guard lock(m_mutex);
  return m_held;
}

// The caller must have made room and checked that samples fits a slot; nothing is checked here.
void CEchoReferenceRing::Push(const std::int16_t* frame, std::size_t samples) {
  std::int16_t* slot = m_samples.data() + m_write * kSlotSamples;
  if (frame)
    std::memcpy(slot, frame, samples * sizeof(std::int16_t));
  else
    std::fill(slot, slot + samples, std::int16_t{0});
  m_lengths[m_write] = static_cast<std::uint16_t>(samples);
  m_write = (m_write + 1) % kSlots;
  ++m_held;
}

void CEchoReferenceRing::Store(const std::int16_t* frame, std::size_t samples) {
  if (!frame || samples == 0 || samples > kSlotSamples) return;
  std::lock_guard lock(m_mutex);
  if (m_samples.empty()) return;
  while (m_held < kLeadFrames) Push(nullptr, samples);
  if (m_held >= kSlots) m_held = m_read = m_write = 0;
  Push(frame, samples);
}

bool CEchoReferenceRing::TakeOldest(std::int16_t* out, std::size_t samples) {
  std::lock_guard lock(m_mutex);
  if (m_held == 0 || m_samples.empty()) return false;
  const bool fits = m_lengths[m_read] == samples;
  if (fits) std::memcpy(out, m_samples.data() + m_read * kSlotSamples, samples * sizeof(std::int16_t));
  // The slot is given up even on a mismatch, so one odd frame cannot block those behind it.
  m_read = (m_read + 1) % kSlots;
  --m_held;
  return fits;
}

}  // namespace orun
