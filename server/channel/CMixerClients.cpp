#include "server/channel/CMixerClients.h"

#include "platform/Clock.h"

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
  rings.receive.store(receive, std::memory_order_seq_cst);
  rings.send.store(send, std::memory_order_seq_cst);
}

void CMixerClients::ForgetRings(int client, const CPacketRingBuffer* receive, const CPacketRingBuffer* send) {
  if (!IsClientIndex(client)) return;
  Rings& rings = m_rings[static_cast<std::size_t>(client)];
  auto forget = [](std::atomic<CPacketRingBuffer*>& ring, const CPacketRingBuffer* mine) {
    CPacketRingBuffer* expected = const_cast<CPacketRingBuffer*>(mine);
    if (mine) ring.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
  };
  forget(rings.receive, receive);
  forget(rings.send, send);
}

// The count, the entries' changes and the readers' loads of them are all
// sequentially consistent: either the waiter sees a reader's count, or
// that reader sees the entry already changed (on x86 the loads stay plain).
CMixerClients::CReading::CReading(const CMixerClients& clients) : m_clients(clients) {
  m_clients.m_readers.fetch_add(1, std::memory_order_seq_cst);
}

bool CMixerClients::AwaitReaders(std::uint32_t waitMs) const {
  if (m_readers.load(std::memory_order_seq_cst) == 0) return true;
  // A reader holds on for one mixer cycle or one walk: well under a
  // millisecond. New readers find the entry empty, so any moment without
  // readers will do.
  constexpr std::uint64_t kLookNs = 100'000;
  const std::uint64_t untilNs = MonotonicNs() + std::uint64_t{waitMs} * 1'000'000;
  while (m_readers.load(std::memory_order_acquire) != 0) {
    const std::uint64_t nowNs = MonotonicNs();
    if (nowNs >= untilNs) return false;
    SleepUntilMonotonicNs(nowNs + kLookNs);
  }
  return true;
}

void CMixerClients::Set(Bits& bits, int client, bool on) {
  if (!IsClientIndex(client)) return;
  const std::uint64_t bit = std::uint64_t{1} << (client % 64);
  std::atomic<std::uint64_t>& word = bits[static_cast<std::size_t>(client / 64)];
  if (on) word.fetch_or(bit, std::memory_order_release);
  else word.fetch_and(~bit, std::memory_order_release);
}

}  // namespace orun
