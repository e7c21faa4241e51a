#include "server/audio/CAudioMixer.h"

#include <algorithm>
#include <cstring>

#include "common/base/CBitSet.h"
#include "common/net/CPacketRingBuffer.h"
#include "server/audio/CClientLevelMeters.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/audio/IMixerPrompts.h"

namespace orun {
namespace {

// Shifts beyond 16 either way only saturate or silence; bounding them keeps
// every shift defined.
constexpr int kMaxShift = 16;

int BoundShift(int shift) { return std::clamp(shift, -kMaxShift, kMaxShift); }

void AddShifted(std::int64_t* sum, const std::int16_t* samples, int n, int shift) {
  if (shift >= 0) {
    for (int i = 0; i < n; ++i) sum[i] += static_cast<std::int64_t>(samples[i]) << shift;
  } else {
    for (int i = 0; i < n; ++i) sum[i] += static_cast<std::int64_t>(samples[i]) >> -shift;
  }
}

constexpr int kWords = (kMaxClients + 63) / 64;

// The 64 sources of word w of a mix set. The mixer's copy of a mix set is
// written only under the mixer's mutex, which the mixer holds while it
// reads, so the bytes are read plainly, eight at a time.
std::uint64_t SetWord(const CBitSet& set, int w) {
  const std::size_t first = static_cast<std::size_t>(w) * 8;
  const std::size_t bytes = set.GetByteCount();
  if (first >= bytes) return 0;
  std::uint64_t word = 0;
  std::memcpy(&word, set.Data() + first, bytes - first < 8 ? bytes - first : 8);  // bit n is bit n % 64 of word n / 64
  return word;
}

std::uint64_t Mix64(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace

CAudioMixer::CAudioMixer(int blockSamples)
    : m_blockSamples(blockSamples >= 1 && blockSamples <= kMaxBlockSamples ? blockSamples : 0),
      m_sources(std::make_unique<std::int16_t[]>(static_cast<std::size_t>(kMaxClients) * kMaxBlockSamples)),
      m_groupOutputs(std::make_unique<std::int16_t[]>(kGroupSlots * kMaxBlockSamples)),
      m_groups(std::make_unique<Group[]>(kGroupSlots)) {}

MixCycleResult CAudioMixer::RunCycle(CClientSessionTable& sessions, CClientLevelMeters* meters) {
  MixCycleResult result;
  if (!IsUsable()) return result;
  m_sessions = &sessions;
  ++m_generation;  // empties the group table without touching it
  InputPass(sessions, meters, result);
  for (int client = 0; client < kMaxClients; ++client) {
    CClientSession* listener = sessions.Find(client);
    if (listener && listener->IsAudioActive()) MixFor(*listener, result);
  }
  if (m_prompts) m_prompts->Advance(m_blockSamples);
  return result;
}

void CAudioMixer::InputPass(CClientSessionTable& sessions, CClientLevelMeters* meters, MixCycleResult& result) {
  const auto blockBytes = static_cast<std::uint32_t>(m_blockSamples * 2);
  for (int client = 0; client < kMaxClients; ++client) {
    const auto c = static_cast<std::size_t>(client);
    m_sourceBytes[c] = 0;
    if (c % 64 == 0) m_sounding[c / 64] = 0;
    CClientSession* talker = sessions.Find(client);
    if (!talker || !talker->IsActive()) continue;
    CPacketRingBuffer* ring = talker->Audio().ReceiveRing();
    if (!ring || ring->IsOutputStopped()) continue;  // still buffering
    std::int16_t* block = &m_sources[c * kMaxBlockSamples];
    std::uint32_t bytes = blockBytes;
    ring->Read(block, bytes);
    bytes &= ~1u;  // whole samples only
    m_sourceBytes[c] = static_cast<std::uint16_t>(bytes);
    if (bytes > 0) m_sounding[c / 64] |= std::uint64_t{1} << (c % 64);
    if (meters && bytes > 0 && meters->IsArmed(client)) meters->UpdateClientLevelMeter(client, static_cast<int>(bytes / 2), block);
    ++result.inputTransfers;
  }
}

int CAudioMixer::SourceShift(CClientSession& listener, int source) const {
  CClientSession* talker = m_sessions->Find(source);
  int shift = talker ? talker->InputShift().load(std::memory_order_relaxed) : 0;
  const std::int8_t gain = listener.MixerGain(source);
  if (gain > kNoSelectorGain) shift += gain;  // -4: no selector gain applies
  return BoundShift(shift);
}

std::uint64_t CAudioMixer::KeyOf(CClientSession& listener, bool& hasSources) const {
  const CBitSet& set = listener.MixerMixSet();
  std::uint64_t key = Mix64(0, static_cast<std::uint64_t>(listener.OutputShift().load(std::memory_order_relaxed) + 128));
  hasSources = false;
  for (int w = 0; w < kWords; ++w) {
    for (std::uint64_t bits = SetWord(set, w) & m_sounding[static_cast<std::size_t>(w)]; bits; bits &= bits - 1) {
      const int f = w * 64 + __builtin_ctzll(bits);
      hasSources = true;
      key = Mix64(key, static_cast<std::uint64_t>(f) << 8 | static_cast<std::uint8_t>(SourceShift(listener, f)));
    }
  }
  return key;
}

bool CAudioMixer::SameMix(CClientSession& a, CClientSession& b) const {
  if (a.OutputShift().load(std::memory_order_relaxed) != b.OutputShift().load(std::memory_order_relaxed)) return false;
  for (int w = 0; w < kWords; ++w) {
    const std::uint64_t sounding = m_sounding[static_cast<std::size_t>(w)];
    const std::uint64_t bitsA = SetWord(a.MixerMixSet(), w) & sounding;
    if (bitsA != (SetWord(b.MixerMixSet(), w) & sounding)) return false;
    for (std::uint64_t bits = bitsA; bits; bits &= bits - 1) {
      const int f = w * 64 + __builtin_ctzll(bits);
      if (SourceShift(a, f) != SourceShift(b, f)) return false;
    }
  }
  return true;
}

bool CAudioMixer::Sum(CClientSession& listener, MixCycleResult& result) {
  bool content = false;
  const CBitSet& set = listener.MixerMixSet();
  for (int w = 0; w < kWords; ++w) {
    for (std::uint64_t bits = SetWord(set, w) & m_sounding[static_cast<std::size_t>(w)]; bits; bits &= bits - 1) {
      const auto f = static_cast<std::size_t>(w * 64 + __builtin_ctzll(bits));
      AddShifted(m_sum.data(), &m_sources[f * kMaxBlockSamples], m_sourceBytes[f] / 2, SourceShift(listener, static_cast<int>(f)));
      ++result.sourceMixes;
      content = true;
    }
  }
  if (m_prompts && m_prompts->AddPromptsFor(listener.ClientIndex(), m_sum.data(), m_blockSamples)) content = true;
  return content;
}

std::uint32_t CAudioMixer::Finish(int outputShift, std::int16_t* out) {
  const int shift = BoundShift(outputShift);
  std::uint32_t clipped = 0;
  for (int i = 0; i < m_blockSamples; ++i) {
    std::int64_t v = shift >= 0 ? m_sum[static_cast<std::size_t>(i)] << shift : m_sum[static_cast<std::size_t>(i)] >> -shift;
    if (v > 32767) {
      v = 32767;
      ++clipped;
    } else if (v < -32768) {
      v = -32768;
      ++clipped;
    }
    out[i] = static_cast<std::int16_t>(v);
    m_sum[static_cast<std::size_t>(i)] = 0;
  }
  return clipped;
}

void CAudioMixer::Deliver(CClientSession& listener, const std::int16_t* block) {
  CPacketRingBuffer* ring = listener.Audio().SendRing();
  if (!ring) return;
  ring->StartOutput();
  (void)ring->Write(block, static_cast<std::uint32_t>(m_blockSamples * 2));  // a full ring drops and counts
}

void CAudioMixer::StopOutput(CClientSession& listener) {
  CPacketRingBuffer* ring = listener.Audio().SendRing();
  if (ring && !ring->IsOutputStopped()) ring->StopOutput();  // it plays out what it holds
}

void CAudioMixer::MixFor(CClientSession& listener, MixCycleResult& result) {
  const int client = listener.ClientIndex();
  const bool prompt = m_prompts && m_prompts->HasPromptFor(client);
  bool hasSources = false;
  const std::uint64_t key = KeyOf(listener, hasSources);
  if (!hasSources && !prompt) {
    StopOutput(listener);
    return;
  }

  // A listener with a prompt hears something nobody else does: no sharing.
  std::size_t slot = key & (kGroupSlots - 1);
  Group* group = nullptr;
  if (!prompt) {
    for (;; slot = (slot + 1) & (kGroupSlots - 1)) {
      Group& g = m_groups[slot];
      if (g.generation != m_generation) break;  // free this cycle
      if (g.key == key && SameMix(listener, *m_sessions->Find(g.representative))) {
        group = &g;
        break;
      }
    }
  }
  std::int16_t* out = &m_groupOutputs[slot * kMaxBlockSamples];
  std::uint32_t clipped = 0;
  if (group) {
    clipped = group->clipped;
  } else {
    if (prompt) out = m_ownOutput.data();
    if (!Sum(listener, result)) {
      StopOutput(listener);  // the prompts had ended: nothing to hear after all
      return;
    }
    clipped = Finish(listener.OutputShift().load(std::memory_order_relaxed), out);
    ++result.distinctMixes;
    if (!prompt) m_groups[slot] = Group{key, client, clipped, m_generation};
  }
  Deliver(listener, out);
  if (clipped) m_clipCounts[static_cast<std::size_t>(client)].fetch_add(clipped, std::memory_order_relaxed);
  result.clippedSamples += clipped;
  ++result.outputTransfers;
}

}  // namespace orun
