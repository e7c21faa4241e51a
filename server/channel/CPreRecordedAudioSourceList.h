#pragma once
// The prompts playing now: 20 slots of recorded sources that the mixer adds
// to their destinations' mixes and moves on after every cycle. A 21st prompt
// is not played, and a source already listed is not listed twice.
//
// Threads: every call, the mixer's included, is made under the mixer's
// control mutex (MixerControlMutex().AcquireControl() for players); while
// the mixer is stopped the mutex does not exist and players have the list to
// themselves. The mixer never traces: the prompts it finishes are traced by
// the next Add or Remove.
#include <array>
#include <cstdint>

#include "server/channel/IMixerPrompts.h"

namespace orun {

class CPreRecordedAudioSource;

class CPreRecordedAudioSourceList final : public IMixerPrompts {
 public:
  static constexpr int kSlots = 20;

  // The first free slot; false when full or already listed.
  bool Add(CPreRecordedAudioSource* source);
  // Frees the slot holding the source; false when it was not listed.
  bool Remove(CPreRecordedAudioSource* source);
  bool Contains(const CPreRecordedAudioSource* source) const;
  std::uint32_t Count() const { return m_count; }
  // After each mix cycle: every listed source moves on by samples; a
  // once-only prompt at its end leaves the list.
  void IncrementSampleBufferIndex(int samples);

  bool IsAnyPlaying() const override;
  bool HasPromptFor(int listener) const override;
  bool AddPromptsFor(int listener, std::int64_t* sum, int samples) override;
  void Advance(int samples) override { IncrementSampleBufferIndex(samples); }

 private:
  struct Finished {
    const CPreRecordedAudioSource* source;
    int index;
  };
  void TraceFinished();

  std::array<CPreRecordedAudioSource*, kSlots> m_slots{};
  std::uint32_t m_count = 0;
  std::array<Finished, kSlots> m_finished{};
  std::uint32_t m_finishedCount = 0;
};

// The process's list, which the server thread set gives the mixer.
CPreRecordedAudioSourceList& ProcessPromptList();

}  // namespace orun
