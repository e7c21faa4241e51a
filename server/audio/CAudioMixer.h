#pragma once
// One 5 ms mix cycle over every client session:
//
//   input pass:  each active talker's receive ring -> its source block
//   mix pass:    for each audio-active listener
//                  sum of (source block << source shift) + prompts
//                  -> << output shift -> clip once -> listener's send ring
//
// Listeners that hear exactly the same sources with the same shifts (and
// no prompt) get one shared mix: it is computed for the first of them and
// copied for the others, so a large audience of one talker costs one mix.
// Gains are bit shifts: n > 0 multiplies by 2^n, n < 0 divides by 2^-n.
// The sum is 64 bits wide, so a thousand full-scale sources cannot wrap.
//
// Threads: only the mixer thread, holding the mixer's control mutex, runs
// a cycle; everything it needs is allocated by the constructor, so a cycle
// allocates nothing and takes no lock. Clip counters are atomics for readers.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CClientSessionTable;
class CClientSession;
class CClientLevelMeters;
class IMixerPrompts;

struct MixCycleResult {
  std::uint32_t inputTransfers = 0;   // talkers read from their receive rings
  std::uint32_t sourceMixes = 0;      // sources added into a sum
  std::uint32_t outputTransfers = 0;  // blocks written to send rings
  std::uint32_t distinctMixes = 0;    // sums computed (the rest were shared)
  std::uint32_t clippedSamples = 0;
};

class CAudioMixer {
 public:
  static constexpr int kMaxBlockSamples = 240;  // 5 ms at 48,000 Hz

  // blockSamples: system sample rate / 200; outside 1..240 the mixer is unusable.
  explicit CAudioMixer(int blockSamples);
  CAudioMixer(const CAudioMixer&) = delete;
  CAudioMixer& operator=(const CAudioMixer&) = delete;

  bool IsUsable() const { return m_blockSamples > 0; }
  int BlockSamples() const { return m_blockSamples; }
  void SetPrompts(IMixerPrompts* prompts) { m_prompts = prompts; }

  // One cycle; meters may be null. The caller holds the mixer's control mutex.
  MixCycleResult RunCycle(CClientSessionTable& sessions, CClientLevelMeters* meters);

  std::uint32_t ClipCount(int client) const {
    return IsClientIndex(client) ? m_clipCounts[static_cast<std::size_t>(client)].load(std::memory_order_relaxed) : 0;
  }
  // The source block last read for a client (tests and meters).
  const std::int16_t* SourceBlock(int client) const { return &m_sources[static_cast<std::size_t>(client) * kMaxBlockSamples]; }

 private:
  struct Group {
    std::uint64_t key = 0;
    int representative = -1;
    std::uint32_t clipped = 0;
    std::uint32_t generation = 0;
  };
  static constexpr std::size_t kGroupSlots = 2048;  // power of two, at least twice the listeners

  void InputPass(CClientSessionTable& sessions, CClientLevelMeters* meters, MixCycleResult& result);
  void MixFor(CClientSession& listener, MixCycleResult& result);
  int SourceShift(CClientSession& listener, int source) const;
  std::uint64_t KeyOf(CClientSession& listener, bool& hasSources) const;
  bool SameMix(CClientSession& a, CClientSession& b) const;
  // Sums the listener's sources (and prompts) into m_sum; false when nothing was added.
  bool Sum(CClientSession& listener, MixCycleResult& result);
  std::uint32_t Finish(int outputShift, std::int16_t* out);
  void Deliver(CClientSession& listener, const std::int16_t* block);
  void StopOutput(CClientSession& listener);

  const int m_blockSamples;
  IMixerPrompts* m_prompts = nullptr;
  CClientSessionTable* m_sessions = nullptr;
  std::unique_ptr<std::int16_t[]> m_sources;      // kMaxClients blocks
  std::array<std::uint16_t, kMaxClients> m_sourceBytes{};
  std::array<std::uint64_t, (kMaxClients + 63) / 64> m_sounding{};  // sources with bytes this cycle
  std::array<std::int64_t, kMaxBlockSamples> m_sum{};
  std::unique_ptr<std::int16_t[]> m_groupOutputs;  // one block per group slot
  std::array<std::int16_t, kMaxBlockSamples> m_ownOutput{};  // a listener with a prompt
  std::unique_ptr<Group[]> m_groups;
  std::uint32_t m_generation = 0;
  std::array<std::atomic<std::uint32_t>, kMaxClients> m_clipCounts{};
};

}  // namespace orun
