#pragma once
// The mixer's results as its first, plain form computed them, kept to check
// the planned and vectorised mixer bit for bit: per listener, walk its
// mixer mix set, read every gain and shift live, sum in 64 bits, add the
// prompts, shift, clip sample by sample.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/audio/CAudioMixer.h"
#include "server/channel/IMixerPrompts.h"
#include "server/session/BitSetWalk.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun::test {

struct ReferenceBlock {
  std::vector<std::int16_t> samples;
  std::uint32_t clipped = 0;
};

// sources[c]: what client c's receive ring gave this cycle (empty: nothing).
// Nothing when the listener hears nothing (its send ring is to stop).
inline std::optional<ReferenceBlock> ReferenceMix(CClientSessionTable& sessions, CClientSession& listener,
                                                  const std::vector<std::vector<std::int16_t>>& sources,
                                                  IMixerPrompts* prompts, int blockSamples) {
  auto bound = [](int shift) { return std::clamp(shift, -16, 16); };
  std::vector<std::int64_t> sum(static_cast<std::size_t>(blockSamples), 0);
  bool content = false;
  ForEachSetBit(listener.MixerMixSet(), [&](int f) {
    if (f >= static_cast<int>(sources.size()) || sources[static_cast<std::size_t>(f)].empty()) return;
    CClientSession* talker = sessions.Find(f);
    int shift = talker ? talker->InputShift().load() : 0;
    const std::int8_t gain = listener.MixerGain(f);
    if (gain > kNoSelectorGain) shift += gain;
    shift = bound(shift);
    const auto& block = sources[static_cast<std::size_t>(f)];
    for (std::size_t i = 0; i < block.size(); ++i)
      sum[i] += shift >= 0 ? static_cast<std::int64_t>(block[i]) << shift : static_cast<std::int64_t>(block[i]) >> -shift;
    content = true;
  });
  if (prompts && prompts->HasPromptFor(listener.ClientIndex()) &&
      prompts->AddPromptsFor(listener.ClientIndex(), sum.data(), blockSamples))
    content = true;
  if (!content) return std::nullopt;
  ReferenceBlock out;
  const int shift = bound(listener.OutputShift().load());
  for (std::int64_t s : sum) {
    std::int64_t v = shift >= 0 ? s << shift : s >> -shift;
    if (v > 32767) {
      v = 32767;
      ++out.clipped;
    } else if (v < -32768) {
      v = -32768;
      ++out.clipped;
    }
    out.samples.push_back(static_cast<std::int16_t>(v));
  }
  return out;
}

}  // namespace orun::test
