/*
 * Mixes one block for each listener that has something to hear. RunCycle first has InputPass copy
 * the playing talkers' blocks into m_sources and mark their listeners in m_visit; it then walks
 * those listeners, and the ones in m_sending whose stream may have to end, through MixFor, which
 * computes a mix or takes its group's and passes it to the send ring. The cycle number stamped on
 * source blocks and group mixes tells fresh ones from old, so nothing is cleared between cycles.
 * The buffers are members reused by each listener in turn, so the steps must stay in order and on
 * one thread.
 */
#include "server/audio/CAudioMixer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/net/CPacketRingBuffer.h"
#include "server/audio/CClientLevelMeters.h"
#include "server/audio/CSendGroups.h"
#include "server/channel/IMixerPrompts.h"
#include "server/audio/MixKernels.h"
#include "server/channel/CClientStatistics.h"
#include "server/channel/CMixerClients.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CMixPlan.h"

namespace orun {
namespace {

// A size out of range becomes 0, which makes IsUsable false and RunCycle return an empty result.
int ValidBlock(int samples) { return samples >= 1 && samples <= CAudioMixer::kMaxBlockSamples ? samples : 0; }

// A ring hands out its space as an untyped pointer; writing samples through an odd address would
// be undefined.
bool SampleAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(std::int16_t) == 0; }

// Keeps a block rounded up to whole chunks within kMaxBlockSamples, the size of m_wideSums and
// m_ownOutput, into which the kernels work with the padded length.
static_assert(CAudioMixer::kMaxBlockSamples % kMixChunk == 0, "blocks hold whole kernel chunks");

// Samples rounded up to whole cache lines.
constexpr int BlockStride(int samples) {
  // With 64-byte lines this is 32 samples, so a block of 240 gets a stride of (240 + 31) / 32 * 32
  // = 256.
  constexpr int kLineSamples = static_cast<int>(kCacheLineBytes) / 2;
  return (samples + kLineSamples - 1) / kLineSamples * kLineSamples;
}

// How many clients ahead of the one in hand each step of PrefetchAhead
// works: far enough that a step's lines have come in by the time the next
// step reads them, near enough that the misses in flight stay within what
// the core tracks. Measured with bench_mixer: 4/2/1 to 16/10/5 all did
// about the same; without the block's step the cycle is slower.
constexpr int kMidAhead = 8;
// Has to stay below kMidAhead: at client 0 of the walk the ring of number 8 is fetched and the
// block of number 4, whose ring was fetched four steps earlier.
constexpr int kNearAhead = 4;

}  // namespace

// The sizes are derived from one another, so they rely on the order of declaration in the header.
// The arrays are sized for the largest block whatever blockSamples is, and m_order for whole words
// of bits, since m_visit may be filled with ones.
CAudioMixer::CAudioMixer(int blockSamples, MixKernelLevel highest)
    : m_blockSamples(ValidBlock(blockSamples)),
      m_paddedSamples((m_blockSamples + kMixChunk - 1) / kMixChunk * kMixChunk),
      m_outputInPlace(m_paddedSamples == m_blockSamples),
      m_blockStride(static_cast<std::size_t>(BlockStride(m_paddedSamples))),
      m_kernels(BestMixKernels(highest)),
      m_sources(MakeLineAlignedArray<std::int16_t>(static_cast<std::size_t>(kMaxClients) * BlockStride(kMaxBlockSamples), true)),
      m_inputs(std::make_unique<MixInput[]>(kMaxClients)),
      m_groupOutputs(MakeLineAlignedArray<std::int16_t>(static_cast<std::size_t>(kMaxClients) * BlockStride(kMaxBlockSamples), true)),
      m_groupMixes(std::make_unique<Mix[]>(kMaxClients)),
      m_groupCycles(std::make_unique<std::uint32_t[]>(kMaxClients)),
      m_order(std::make_unique<std::uint16_t[]>(kWords * 64)),
      m_clips(std::make_unique<Clips[]>(kMaxClients)) {}

CAudioMixer::~CAudioMixer() = default;

const char* CAudioMixer::KernelName() const { return m_kernels.name; }

MixCycleResult CAudioMixer::RunCycle(CClientSessionTable& sessions, CClientLevelMeters* meters) {
  m_cycleThread.Check();
  MixCycleResult result;
  if (!IsUsable()) return result;
  CMixPlan& plan = sessions.MixPlan();
  // Built here only for a table that has no plan yet; later cycles use the plan they find.
  if (!plan.IsBuilt()) plan.Build(sessions);
  m_plan = &plan;
  if (++m_cycle == 0) {  // a wrap would make old stamps current again
    std::fill_n(m_groupCycles.get(), kMaxClients, 0u);
    m_sourceCycles.fill(0);
    m_cycle = 1;
  }
  // The rings the cycle takes from the table stay until it ends.
  const CMixerClients::CReading reading(sessions.MixerClients());
  // Opened before the first MixFor and ended after the last, because MixFor reports each listener
  // to it as alone or shared.
  if (m_sendGroups) m_sendGroups->BeginCycle();
  InputPass(sessions, meters, result);
  // A prompt may play to anyone; a listener whose stream goes on must be
  // told when it ends.
  if (m_prompts && m_prompts->IsAnyPlaying()) m_visit.fill(~std::uint64_t{0});
  int count = 0;
  for (int word = 0; word < kWords; ++word) {
    // A listener still in m_sending is visited even when none of its talkers sounds; otherwise
    // nobody would stop its ring.
    std::uint64_t bits = m_visit[static_cast<std::size_t>(word)] | m_sending[static_cast<std::size_t>(word)];
    // Cleared as it is read, since the input pass only adds bits to it.
    m_visit[static_cast<std::size_t>(word)] = 0;
    // Takes the lowest set bit and then clears it, so clients come out ascending: bit 3 of word 1
    // is client 67.
    for (; bits; bits &= bits - 1) m_order[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(word * 64 + std::countr_zero(bits));
  }
  const CMixerClients& clients = sessions.MixerClients();
  for (int i = 0; i < count; ++i) {
    PrefetchAhead(clients, i, count, Ring::Send);
    const int client = m_order[static_cast<std::size_t>(i)];
    if (clients.IsAudioActive(client)) MixFor(clients.SendRing(client), client, result);
  }
  if (m_sendGroups) m_sendGroups->EndCycle();
  // Waits until all mixes are done, so the locked adds to the statistics do not hold up the
  // listeners' mixes.
  CountClips();
  // Moves on once per cycle and after the last listener, so that all listeners are mixed at the
  // same prompt position.
  if (m_prompts) m_prompts->Advance(m_blockSamples);
  return result;
}

CPacketRingBuffer* CAudioMixer::RingOf(const CMixerClients& clients, int client, Ring ring) {
  return ring == Ring::Send ? clients.SendRing(client) : clients.ReceiveRing(client);
}

void CAudioMixer::PrefetchAhead(const CMixerClients& clients, int i, int count, Ring ring) const {
  if (i + kMidAhead < count)
    if (const CPacketRingBuffer* r = RingOf(clients, m_order[static_cast<std::size_t>(i + kMidAhead)], ring)) r->Prefetch();
  if (i + kNearAhead < count) {
    const CPacketRingBuffer* r = RingOf(clients, m_order[static_cast<std::size_t>(i + kNearAhead)], ring);
    const auto bytes = static_cast<std::uint32_t>(m_blockSamples * 2);
    if (r && ring == Ring::Send) r->PrefetchWrite(bytes);
    else if (r) r->PrefetchRead(bytes);
    // Only for the mix pass: in the input pass the source blocks are still being read in.
    if (ring == Ring::Send) PrefetchSources(m_order[static_cast<std::size_t>(i + kNearAhead)]);
  }
}

void CAudioMixer::PrefetchSources(int client) const {
  const ListenerPlan& plan = m_plan->Listener(client);
  const MixSource* sources = m_plan->SourcesOf(plan);
  for (std::uint16_t i = 0; i < plan.count; ++i) {
    const std::size_t f = sources[i].source;
    if (Sounds(f)) __builtin_prefetch(&m_sources[f * m_blockStride]);
  }
}

void CAudioMixer::InputPass(CClientSessionTable& sessions, CClientLevelMeters* meters, MixCycleResult& result) {
  auto& playing = sessions.PlayingTalkers();
  const CMixerClients& clients = sessions.MixerClients();
  int count = 0;
  for (int word = 0; word < kWords; ++word) {
    // Copied into m_order first, so the walk below has a fixed list to look ahead in while rings
    // go on marking themselves.
    for (std::uint64_t bits = playing[static_cast<std::size_t>(word)].load(std::memory_order_acquire); bits; bits &= bits - 1)
      m_order[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(word * 64 + std::countr_zero(bits));
  }
  std::uint32_t listeners = 0;  // entries of the sounding talkers' listener lists
  int sounding = 0;             // the first of m_order become the talkers read with sound
  for (int i = 0; i < count; ++i) {
    PrefetchAhead(clients, i, count, Ring::Receive);
    const int client = m_order[static_cast<std::size_t>(i)];
    CPacketRingBuffer* ring = clients.ReceiveRing(client);
    if (!ring) continue;  // no session, or no rings
    if (ring->IsOutputStopped()) {
      // Unmarked until its ring starts again; a start between the look
      // and the clear is seen by the second look and marked again.
      std::atomic<std::uint64_t>& marks = playing[static_cast<std::size_t>(client / 64)];
      const std::uint64_t bit = std::uint64_t{1} << (client % 64);
      marks.fetch_and(~bit, std::memory_order_acq_rel);
      if (ring->IsOutputStopped()) continue;
      // Having started again, the ring is also read in this cycle; the code falls through to
      // ReadTalker.
      marks.fetch_or(bit, std::memory_order_relaxed);
    }
    if (!clients.IsActive(client) || !ReadTalker(client, *ring, meters, result)) continue;
    // Reuses the front of the list being walked. That is sound because sounding is never above i,
    // so no entry still to be visited or prefetched is overwritten.
    m_order[static_cast<std::size_t>(sounding++)] = static_cast<std::uint16_t>(client);
    std::uint32_t heard = 0;
    m_plan->ListenersOf(client, heard);
    // Counts list entries, not listeners: one who hears three sounding talkers counts three times.
    // The sum is the number of marks the loop below would set.
    listeners += heard;
  }
  if (listeners > static_cast<std::uint32_t>(kMaxClients)) {
    // A listener visited without need costs only a look: MixFor finds nothing heard and writes
    // nothing.
    m_visit.fill(~std::uint64_t{0});  // cheaper than marking them one by one
    return;
  }
  for (int i = 0; i < sounding; ++i) {
    std::uint32_t n = 0;
    const std::uint16_t* heard = m_plan->ListenersOf(m_order[static_cast<std::size_t>(i)], n);
    // Listener 130 is bit 2 of word 2; hearing several talkers just sets the same bit again.
    for (std::uint32_t k = 0; k < n; ++k) m_visit[heard[k] / 64u] |= std::uint64_t{1} << (heard[k] % 64u);
  }
}

// Returns whether there was any sound; the block is stamped either way, and Sounds also asks for a
// byte count above zero.
bool CAudioMixer::ReadTalker(int client, CPacketRingBuffer& ring, CClientLevelMeters* meters, MixCycleResult& result) {
  const auto c = static_cast<std::size_t>(client);
  const auto blockBytes = static_cast<std::uint32_t>(m_blockSamples * 2);
  std::int16_t* block = &m_sources[c * m_blockStride];
  std::uint32_t bytes = blockBytes;
  ring.Read(block, bytes);
  // If 101 bytes come for a block of 240 samples, 100 are kept: 50 samples, followed by 190 of
  // silence.
  bytes &= ~1u;  // whole samples only
  m_sourceBytes[c] = static_cast<std::uint16_t>(bytes);
  m_sourceCycles[c] = m_cycle;
  // The kernels add whole chunks: what the ring did not fill counts as silence.
  if (bytes < blockBytes) std::fill(block + bytes / 2, block + m_blockSamples, std::int16_t{0});
  // Only the samples really read go to the meter, not the silence filled in after them.
  if (meters && bytes > 0 && meters->IsArmed(client)) meters->UpdateClientLevelMeter(client, static_cast<int>(bytes / 2), block);
  ++result.inputTransfers;
  return bytes > 0;
}

// Two ways to a mix: in one kernel call when the plan's sums fit 32 bits and there is no prompt,
// else by adding each source to m_wideSums and finishing from there. A mix with nothing heard
// returns before Target, so no room in a ring is asked for.
CAudioMixer::Mix CAudioMixer::Compute(int client, const ListenerPlan& plan, bool prompt, std::int16_t* out,
                                      MixCycleResult& result, CPacketRingBuffer* inPlace) {
  int count = 0;
  const MixSource* sources = m_plan->SourcesOf(plan);
  for (std::uint16_t i = 0; i < plan.count; ++i) {
    const std::size_t f = sources[i].source;
    if (!Sounds(f)) continue;
    m_inputs[static_cast<std::size_t>(count++)] = MixInput{&m_sources[f * m_blockStride], ShiftRightFor(sources[i].shift)};
  }
  result.sourceMixes += static_cast<std::uint32_t>(count);
  const MixFinish finish = MixFinishFor(plan.outputShift);
  Mix mix;
  if (!prompt && !plan.wide) {
    if (count == 0) return mix;
    mix.heard = true;
    out = Target(inPlace, out, mix);
    mix.clipped = m_kernels.mixNarrow(m_inputs.get(), count, m_paddedSamples, finish, out);
  } else {
    // The sums are not cleared here, so they must be zero on entry; finishWide has to leave them
    // so for the next listener.
    for (int k = 0; k < count; ++k) m_kernels.addWide(m_wideSums.data(), m_inputs[static_cast<std::size_t>(k)], m_paddedSamples);
    mix.heard = count > 0;
    // m_prompts needs no test, as MixFor sets prompt only when there is one. A prompt alone,
    // without any source, makes the mix heard.
    if (prompt && m_prompts->AddPromptsFor(client, m_wideSums.data(), m_blockSamples)) mix.heard = true;
    if (!mix.heard) return mix;  // nothing was added: the sums are still zero
    out = Target(inPlace, out, mix);
    mix.clipped = m_kernels.finishWide(m_wideSums.data(), m_paddedSamples, finish, out);
  }
  ++result.distinctMixes;
  return mix;
}

std::int16_t* CAudioMixer::Target(CPacketRingBuffer* ring, std::int16_t* out, Mix& mix) {
  // If the block is not a whole number of chunks, the kernel writes the padding too, which would
  // run past the space asked of the ring.
  if (!m_outputInPlace) ring = nullptr;
  void* space = ring ? ring->WriteSpace(static_cast<std::uint32_t>(m_blockSamples * 2)) : nullptr;
  if (!space || !SampleAligned(space)) return out;
  mix.madeInPlace = true;
  return static_cast<std::int16_t*>(space);
}

// Without a ring the mix is dropped. A block made in place is already in the ring and only needs
// committing; any other is copied in.
void CAudioMixer::Deliver(CPacketRingBuffer* ring, const std::int16_t* block, bool madeInPlace) {
  if (!ring) return;
  ring->StartOutput();
  const auto bytes = static_cast<std::uint32_t>(m_blockSamples * 2);
  (void)(madeInPlace ? ring->CommitWrite(bytes) : ring->Write(block, bytes));  // a full ring drops and counts
}

void CAudioMixer::CountClips() {
  for (int i = 0; i < m_clipsCount; ++i) {
    const Clips& c = m_clips[static_cast<std::size_t>(i)];
    std::atomic<std::uint32_t>& clips = m_clipCounts[static_cast<std::size_t>(c.client)];
    clips.store(clips.load(std::memory_order_relaxed) + c.samples, std::memory_order_relaxed);  // the mixer alone writes it
    ProcessClientStatistics().AddClippedSamples(c.client, c.samples);
  }
  m_clipsCount = 0;
}

void CAudioMixer::StopOutput(CPacketRingBuffer* ring) {
  if (ring && !ring->IsOutputStopped()) ring->StopOutput();  // it plays out what it holds
}

// Brings one listener's mix to its ring, or ends its stream if there is nothing to hear, and keeps
// its bit in m_sending to match.
void CAudioMixer::MixFor(CPacketRingBuffer* ring, int client, MixCycleResult& result) {
  const ListenerPlan& plan = m_plan->Listener(client);
  // A listener with a prompt hears something nobody else does: no sharing.
  const bool prompt = m_prompts && m_prompts->HasPromptFor(client);
  Mix mix;
  const std::int16_t* out = m_ownOutput.data();
  if (prompt || !plan.shared) {
    if (m_sendGroups) m_sendGroups->Alone(client);
    mix = Compute(client, plan, prompt, m_ownOutput.data(), result, ring);
  } else {
    const auto group = static_cast<std::size_t>(plan.group);
    std::int16_t* groupOutput = &m_groupOutputs[group * m_blockStride];
    // The stamp shows whether the group was mixed this cycle. Of three listeners in a group the
    // first computes and the other two find the stamp current and copy its block.
    const bool first = m_groupCycles[group] != m_cycle;
    if (m_sendGroups) m_sendGroups->Shared(client, plan.group, first);
    if (first) {
      m_groupCycles[group] = m_cycle;
      // No ring is passed, so the mix lands in groupOutput, where the others can read it. A silent
      // result is kept as well, sparing the group a second look at its sources.
      m_groupMixes[group] = Compute(client, plan, false, groupOutput, result);
    }
    mix = m_groupMixes[group];
    out = groupOutput;
  }
  const auto word = static_cast<std::size_t>(client / 64);
  const std::uint64_t bit = std::uint64_t{1} << (client % 64);
  if (!mix.heard) {
    StopOutput(ring);
    // With the bit gone, the listener is next visited when a talker or a prompt calls for it.
    m_sending[word] &= ~bit;
    return;
  }
  m_sending[word] |= bit;
  Deliver(ring, out, mix.madeInPlace);
  // A listener is mixed once per cycle and adds at most one entry, so m_clips cannot overflow
  // before CountClips empties it.
  if (mix.clipped) m_clips[static_cast<std::size_t>(m_clipsCount++)] = Clips{client, mix.clipped};
  // Counted per listener, also for a shared mix: 5 clipped samples heard by a group of three add
  // 15.
  result.clippedSamples += mix.clipped;
  ++result.outputTransfers;
}

}  // namespace orun
