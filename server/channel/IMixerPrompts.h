#pragma once
// What the mixer needs of the recorded prompts: whether any or a given
// listener has one playing, adding its next samples to a listener's sum, and moving every
// playing prompt on by one block. The prompt list implements it.
//
// Threads: the mixer calls all three under the mixer's control mutex, which
// every change of the prompt list also holds.
#include <cstdint>

namespace orun {

class IMixerPrompts {
 public:
  virtual ~IMixerPrompts() = default;
  // False lets the mixer leave out the listeners nobody talks to.
  virtual bool IsAnyPlaying() const = 0;
  virtual bool HasPromptFor(int listener) const = 0;
  // Adds at most samples samples (not past a prompt's end), unshifted;
  // true when anything was added.
  virtual bool AddPromptsFor(int listener, std::int64_t* sum, int samples) = 0;
  virtual void Advance(int samples) = 0;
};

}  // namespace orun
