#pragma once
// The 1,000 client sessions, one per client index, made when the server
// starts and deleted when it stops. Find() gives nullptr for an index
// outside 0..999 or a session not made, so an index from a datagram or a
// message can be handed to it unchecked.
//
// Threads: the application thread creates and deletes (while no server
// thread runs); every other thread only looks sessions up. Slots are atomics.
#include <array>
#include <atomic>
#include <memory>
#include <utility>

#include "common/records/ConfigurationLimits.h"
#include "server/channel/CMixerClients.h"
#include "server/session/CMixPlan.h"

namespace orun {

class CClientSession;
struct SessionEnvironment;

class CClientSessionTable {
 public:
  CClientSessionTable() = default;
  ~CClientSessionTable() { Delete(); }
  CClientSessionTable(const CClientSessionTable&) = delete;
  CClientSessionTable& operator=(const CClientSessionTable&) = delete;

  // A session for every client index; an index whose session cannot be made
  // stays empty (traced). Rings are made for the clients the configuration has.
  void Create(const SessionEnvironment& environment);
  void Delete();
  CClientSession* Find(int clientIndex) const {
    return IsClientIndex(clientIndex) ? m_slots[static_cast<std::size_t>(clientIndex)].load(std::memory_order_acquire)
                                      : nullptr;
  }
  std::atomic<CClientSession*>& operator[](std::size_t index) { return m_slots[index]; }
  auto begin() { return m_slots.begin(); }
  auto end() { return m_slots.end(); }
  // The mixer's plan of these sessions, and the spare one a hand-over
  // builds and then swaps in under the mixer's control mutex (see
  // MixSetHandover.h).
  CMixPlan& MixPlan() { return *m_mixPlan; }
  CMixPlan& SpareMixPlan() { return *m_spareMixPlan; }
  void SwapMixPlans() { std::swap(m_mixPlan, m_spareMixPlan); }
  // The rings and activity flags of every session, which the sessions
  // keep up to date for the mixer's cycle.
  CMixerClients& MixerClients() { return m_mixerClients; }
  const CMixerClients& MixerClients() const { return m_mixerClients; }
  // A bit per client whose receive ring's output was started (its ring's
  // start mark, set by the sessions made for this table) and not yet found
  // stopped by the mixer: the mixer reads only these talkers' rings.
  static constexpr int kPlayingWords = (kMaxClients + 63) / 64;
  std::array<std::atomic<std::uint64_t>, kPlayingWords>& PlayingTalkers() { return m_playingTalkers; }
  // A bit per client whose session raised a resolve flag (or became
  // active) since data processing last took its bit: the pass visits only
  // these sessions (see CResolveFlag).
  std::array<std::atomic<std::uint64_t>, kPlayingWords>& SessionsToResolve() { return m_sessionsToResolve; }

 private:
  std::array<std::atomic<CClientSession*>, kMaxClients> m_slots{};
  std::unique_ptr<CMixPlan> m_mixPlan = std::make_unique<CMixPlan>();
  std::unique_ptr<CMixPlan> m_spareMixPlan = std::make_unique<CMixPlan>();
  std::array<std::atomic<std::uint64_t>, kPlayingWords> m_playingTalkers{};
  std::array<std::atomic<std::uint64_t>, kPlayingWords> m_sessionsToResolve{};
  CMixerClients m_mixerClients;
};

// The process's sessions.
CClientSessionTable& ClientSessionTable();
// ClientSessionTable().Create / Delete with the process's environment.
void CreateClientSessions();
void DeleteClientSessions();

}  // namespace orun
