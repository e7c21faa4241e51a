#include "server/channel/CMixerClients.h"

namespace orun {

void CMixerClients::Clear() {
  for (Rings& rings : m_rings) {
    rings.receive.store(nullptr, std::memory_order_relaxed);
    rings.send.store(nullptr, std::memory_order_relaxed);
  }
  for (auto& word : m_active) word.store(0, std::memory_order_relaxed);
  for (auto& word : m_audioActive) word.store(0, std::memory_order_relaxed);
}

void CMixerClients::SetRings(int client, CPacketRingBuffer* receive, CPacketRingBuffer* send) {
  if (!IsClientIndex(client)) return;
  Rings& rings = m_rings[static_cast<std::size_t>(client)];
  rings.receive.store(receive, std::memory_order_release);
  rings.send.store(send, std::memory_order_release);
}

void CMixerClients::ForgetRings(int client, const CPacketRingBuffer* receive, const CPacketRingBuffer* send) {
  if (!IsClientIndex(client)) return;
  Rings& rings = m_rings[static_cast<std::size_t>(client)];
  auto forget = [](std::atomic<CPacketRingBuffer*>& ring, const CPacketRingBuffer* mine) {
    CPacketRingBuffer* expected = const_cast<CPacketRingBuffer*>(mine);
    if (mine) ring.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  };
  forget(rings.receive, receive);
  forget(rings.send, send);
}

void CMixerClients::Set(Bits& bits, int client, bool on) {
  if (!IsClientIndex(client)) return;
  const std::uint64_t bit = std::uint64_t{1} << (client % 64);
  std::atomic<std::uint64_t>& word = bits[static_cast<std::size_t>(client / 64)];
  if (on) word.fetch_or(bit, std::memory_order_release);
  else word.fetch_and(~bit, std::memory_order_release);
}

}  // namespace orun
