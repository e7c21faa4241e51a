// One period of the JACK host at 48 kHz and 256 frames, with every channel's
// ring at the 16 kHz network rate: capture rings filled from the ports,
// playback rings played into them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio/CAsioHost.h"
#include "tests/support/FakeJackClient.h"

namespace orun {
namespace {

void BM_JackHostPeriod(benchmark::State& state) {
  const int rings = static_cast<int>(state.range(0));
  test::CFakeJackClient jack;
  jack.physicalCapture.clear();
  jack.physicalPlayback.clear();
  for (int i = 0; i < rings / 2; ++i) {
    jack.physicalCapture.push_back("system:capture_" + std::to_string(i + 1));
    jack.physicalPlayback.push_back("system:playback_" + std::to_string(i + 1));
  }
  CAsioHost host(jack);
  host.CreateDriverList();
  if (!host.LoadDriver("JACK")) return state.SkipWithError("load failed");
  host.StartDriverWithReferenceCount();
  std::vector<std::unique_ptr<CPacketRingBuffer>> ringBuffers;
  std::vector<int> indexes;
  for (int i = 0; i < rings / 2; ++i) {
    ringBuffers.push_back(std::make_unique<CPacketRingBuffer>(64000, "capture"));
    indexes.push_back(host.SetStreamingRingBuffer(jack.physicalCapture[static_cast<std::size_t>(i)], ringBuffers.back().get(), 16000));
    ringBuffers.push_back(std::make_unique<CPacketRingBuffer>(64000, "playback"));
    indexes.push_back(host.SetPlaybackRingBuffer(jack.physicalPlayback[static_cast<std::size_t>(i)], ringBuffers.back().get(), 16000));
  }
  std::vector<std::int16_t> scratch(16000);
  for (auto _ : state) {
    jack.RunPeriod();
    state.PauseTiming();
    // Keep the playback rings fed and the capture rings drained.
    for (std::size_t r = 0; r < ringBuffers.size(); r += 2) {
      std::uint32_t bytes = static_cast<std::uint32_t>(scratch.size() * 2);
      ringBuffers[r]->Read(scratch.data(), bytes);
      ringBuffers[r + 1]->Write(scratch.data(), 2 * 86 * 2);
    }
    state.ResumeTiming();
  }
  for (int index : indexes) host.ReleaseRingBuffer(index);
  host.StopDriverWithReferenceCount();
  host.UnloadDriver();
}
BENCHMARK(BM_JackHostPeriod)->Arg(2)->Arg(32);

}  // namespace
}  // namespace orun
