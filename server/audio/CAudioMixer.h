#pragma once
// One 5 ms mix cycle over the client sessions that have work:
//
//   input pass:  each active talker whose receive ring plays (the table's
//                playing talkers, which the rings mark as they start) ->
//                its source block (copied: a source is usually added for
//                several listeners, and compact blocks read faster than
//                blocks spread over rings)
//   mix pass:    for each audio-active listener that hears one of those
//                talkers (the plan's listeners of each source), still has
//                a stream to end, or may have a prompt, from the sessions' mix plan
//                (CMixPlan, built at each hand-over of mix sets):
//                  sum of (source block << source shift) + prompts
//                  -> << output shift -> clip once -> listener's send ring
//                (a mix heard by one listener alone is made in its ring)
//
// Listeners that hear exactly the same sources with the same shifts (and
// no prompt) form one group of the plan: their mix is computed for the
// first of them to be served and copied for the others, so a large
// audience of one talker costs one mix.
// Sums are 32 bits wide where the plan says the listener's shifted sources
// cannot overflow them, 64 bits otherwise (and for a listener with a
// prompt), so a thousand full-scale sources cannot wrap. The sums and the
// saturating finish run in vector kernels (MixKernels.h), the widest the
// processor has (AVX-512, AVX2, SSE2); the results are the same bits.
//
// The rings and activity flags come from the table's CMixerClients (kept
// by the sessions as they change), not from the session objects, so a
// cycle visits no scattered session, only the rings it reads and writes.
// Sessions nobody talks to are not looked at, so an idle server's cycle
// costs next to nothing; the listeners visited are those the full walk
// would have changed, in the same order, so the output is the same bits.
//
// Threads: only the mixer thread, holding the mixer's control mutex, runs
// a cycle; everything it needs is allocated by the constructor, so a cycle
// allocates nothing and takes no lock (the first cycle of a table whose
// plan was never built builds it). Clip counters are atomics for readers.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/base/CThreadAffinity.h"
#include "common/base/LineAlignedArray.h"
#include "common/records/ConfigurationLimits.h"
#include "server/audio/MixKernels.h"

namespace orun {

class CClientSessionTable;
class CMixerClients;
class CPacketRingBuffer;
class CClientLevelMeters;
class CMixPlan;
class CSendGroups;
class IMixerPrompts;
struct ListenerPlan;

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
  // highest: the widest kernels to use (tests and benchmarks hold it lower).
  explicit CAudioMixer(int blockSamples, MixKernelLevel highest = MixKernelLevel::Avx512);
  ~CAudioMixer();
  CAudioMixer(const CAudioMixer&) = delete;
  CAudioMixer& operator=(const CAudioMixer&) = delete;

  bool IsUsable() const { return m_blockSamples > 0; }
  int BlockSamples() const { return m_blockSamples; }
  void SetPrompts(IMixerPrompts* prompts) { m_prompts = prompts; }
  // Before the first cycle (may be null): where each cycle notes which
  // listeners got one shared mix, for the send workers to encode it once.
  void SetSendGroups(CSendGroups* groups) { m_sendGroups = groups; }
  const char* KernelName() const;

  // One cycle; meters may be null. The caller holds the mixer's control mutex.
  MixCycleResult RunCycle(CClientSessionTable& sessions, CClientLevelMeters* meters);

  std::uint32_t ClipCount(int client) const {
    return IsClientIndex(client) ? m_clipCounts[static_cast<std::size_t>(client)].load(std::memory_order_relaxed) : 0;
  }

 private:
  CThreadAffinity m_cycleThread;
  struct Mix {
    bool heard = false;
    bool madeInPlace = false;  // in the listener's send ring, not in out
    std::uint32_t clipped = 0;
  };
  // A listener's clipped samples, counted in the statistics after the mix
  // pass: the count is a locked add, which would otherwise wait in every
  // listener's mix for the block stores before it to reach the cache.
  struct Clips {
    int client;
    std::uint32_t samples;
  };

  static constexpr int kWords = (kMaxClients + 63) / 64;
  using ClientBits = std::array<std::uint64_t, kWords>;

  enum class Ring { Receive, Send };

  // Reads the playing talkers and marks their listeners for the mix pass.
  void InputPass(CClientSessionTable& sessions, CClientLevelMeters* meters, MixCycleResult& result);
  bool ReadTalker(int client, CPacketRingBuffer& ring, CClientLevelMeters* meters, MixCycleResult& result);
  // ring: the listener's send ring (may be null).
  void MixFor(CPacketRingBuffer* ring, int client, MixCycleResult& result);
  static CPacketRingBuffer* RingOf(const CMixerClients& clients, int client, Ring ring);
  // Walking m_order (count clients), at i: each step some clients ahead of
  // i and nearer it than the one before, the client's ring, then the
  // ring's block the cycle reads or writes. Each step reads only what an
  // earlier one fetched, so the walk never waits on a miss of its own
  // making and the misses of several clients overlap.
  void PrefetchAhead(const CMixerClients& clients, int i, int count, Ring ring) const;
  // The first line of each source block the listener will add this cycle
  // (the core fetches the rest): without it the kernel waits on them.
  void PrefetchSources(int client) const;
  // The source's block was read this cycle and holds sound.
  bool Sounds(std::size_t source) const { return m_sourceCycles[source] == m_cycle && m_sourceBytes[source] != 0; }
  // The listener's mix into out (kMaxBlockSamples), or into the send ring
  // inPlace where it has room in one piece; prompt: add the listener's prompts.
  Mix Compute(int client, const ListenerPlan& plan, bool prompt, std::int16_t* out, MixCycleResult& result,
              CPacketRingBuffer* inPlace = nullptr);
  // Where a heard mix is finished: room in the send ring (marked in mix), else out.
  std::int16_t* Target(CPacketRingBuffer* ring, std::int16_t* out, Mix& mix);
  void Deliver(CPacketRingBuffer* ring, const std::int16_t* block, bool madeInPlace);
  void CountClips();
  void StopOutput(CPacketRingBuffer* ring);

  const int m_blockSamples;
  const int m_paddedSamples;  // whole kernel chunks; samples past the block are zeros
  const bool m_outputInPlace;  // blocks are whole chunks: a kernel can finish into a send ring
  // Samples from one block's start to the next in the mixer's own blocks:
  // the padded block rounded up to whole cache lines, so that every block
  // starts on a line (the kernels' vector loads never split one) and the
  // blocks stay packed (a stride of 512 bytes left three of every eight
  // cache sets unused).
  const std::size_t m_blockStride;
  const MixKernels& m_kernels;
  IMixerPrompts* m_prompts = nullptr;
  CSendGroups* m_sendGroups = nullptr;
  const CMixPlan* m_plan = nullptr;
  LineAlignedArray<std::int16_t> m_sources;  // kMaxClients blocks, m_blockStride apart
  std::array<std::uint16_t, kMaxClients> m_sourceBytes{};
  std::array<std::uint32_t, kMaxClients> m_sourceCycles{};  // the cycle each source block was read in
  ClientBits m_visit{};    // the listeners of this cycle's mix pass
  ClientBits m_sending{};  // listeners whose send ring this mixer started and has not stopped
  std::unique_ptr<MixInput[]> m_inputs;    // one listener's sounding sources
  std::array<std::int64_t, kMaxBlockSamples> m_wideSums{};
  LineAlignedArray<std::int16_t> m_groupOutputs;  // one block per group, at its first listener's index
  std::unique_ptr<Mix[]> m_groupMixes;
  std::unique_ptr<std::uint32_t[]> m_groupCycles;  // the cycle a group's mix was computed in
  std::unique_ptr<std::uint16_t[]> m_order;  // the sessions a pass walks, ascending (a bit set's worth)
  std::unique_ptr<Clips[]> m_clips;  // kMaxClients: a listener is mixed once a cycle
  int m_clipsCount = 0;
  std::uint32_t m_cycle = 0;
  alignas(64) std::array<std::int16_t, kMaxBlockSamples> m_ownOutput{};  // a listener heard alone
  std::array<std::atomic<std::uint32_t>, kMaxClients> m_clipCounts{};
};

}  // namespace orun
