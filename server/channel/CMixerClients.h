#pragma once
// What the mixer's cycle reads of every client, side by side: the two
// rings' addresses and the activity flags. The sessions keep it up to date
// as they change (their rings are made or freed, the client becomes active
// or audio-active), so a cycle reads a few compact lines instead of one or
// two lines of each of a thousand scattered session objects.
//
// Threads: the session's threads write a client's entry (the rings where
// its audio buffers are made and freed, the flags at its connection
// events); the mixer reads them without a lock. Every entry is an atomic,
// stored after what it announces. Whoever uses a ring taken from the
// table (the mixer's cycle, the figures' walks over all clients) holds a
// CReading meanwhile; whoever takes rings out of it (ForgetRings, or
// SetRings over old ones) frees them only once AwaitReaders returns true.
#include <array>
#include <atomic>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CPacketRingBuffer;

class CMixerClients {
 public:
  static constexpr int kWords = (kMaxClients + 63) / 64;

  // Every entry empty: no rings, no flags.
  void Clear();

  void SetRings(int client, CPacketRingBuffer* receive, CPacketRingBuffer* send);
  // Empties the client's rings only while they are still these (a session
  // made in its place may have set its own already).
  void ForgetRings(int client, const CPacketRingBuffer* receive, const CPacketRingBuffer* send);
  // After rings were forgotten or replaced: waits at most waitMs for every
  // reader that may have taken them before. False: a reader held on past
  // the bound, and the rings must be kept.
  [[nodiscard]] bool AwaitReaders(std::uint32_t waitMs = kReaderWaitMs) const;
  static constexpr std::uint32_t kReaderWaitMs = 200;

  // A reader's hold, for as long as it uses rings it took from the table:
  // two atomic steps, taken once for a whole walk.
  class CReading {
   public:
    explicit CReading(const CMixerClients& clients);
    ~CReading() { m_clients.m_readers.fetch_sub(1, std::memory_order_release); }
    CReading(const CReading&) = delete;
    CReading& operator=(const CReading&) = delete;

   private:
    const CMixerClients& m_clients;
  };
  // Null outside 0..999 (a pass may walk whole words of clients).
  CPacketRingBuffer* ReceiveRing(int client) const {
    return IsClientIndex(client) ? m_rings[static_cast<std::size_t>(client)].receive.load(std::memory_order_seq_cst) : nullptr;
  }
  CPacketRingBuffer* SendRing(int client) const {
    return IsClientIndex(client) ? m_rings[static_cast<std::size_t>(client)].send.load(std::memory_order_seq_cst) : nullptr;
  }

  void SetActive(int client, bool on) { Set(m_active, client, on); }
  void SetAudioActive(int client, bool on) { Set(m_audioActive, client, on); }
  bool IsActive(int client) const { return Test(m_active, client); }
  bool IsAudioActive(int client) const { return Test(m_audioActive, client); }

 private:
  using Bits = std::array<std::atomic<std::uint64_t>, kWords>;
  struct Rings {
    std::atomic<CPacketRingBuffer*> receive{nullptr};
    std::atomic<CPacketRingBuffer*> send{nullptr};
  };

  static void Set(Bits& bits, int client, bool on);
  static bool Test(const Bits& bits, int client) {
    return IsClientIndex(client) && (bits[static_cast<std::size_t>(client / 64)].load(std::memory_order_acquire) >> (client % 64) & 1u) != 0;
  }

  std::array<Rings, kMaxClients> m_rings{};
  mutable std::atomic<int> m_readers{0};
  Bits m_active{};
  Bits m_audioActive{};
};

}  // namespace orun
