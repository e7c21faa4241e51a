#pragma once
// The far-end ring of the Speex echo canceller: decoded frames wait here
// until the encoder cancels their echo from the microphone frame. The first
// frame stored after a reset is preceded by two frames of silence, so the
// reference lags the microphone by two frames; a ring that fills up (20
// frames, none taken) restarts with the new frame alone.
//
// Threads: Store runs on the decoding thread (possibly another channel's),
// TakeOldest and Reset on the encoding thread; one mutex guards everything
// and is held only for a frame copy. Slots are allocated by Allocate, during
// set-up; Store and TakeOldest allocate nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orun {

class CEchoReferenceRing {
 public:
  static constexpr std::size_t kSlots = 20;
  static constexpr std::size_t kSlotSamples = 1920;

  void Allocate();
  void Reset();
  // Ignored until Allocate; a frame longer than a slot is refused.
  void Store(const std::int16_t* frame, std::size_t samples);
  // Copies the oldest frame into out and takes it out of the ring; false when
  // the ring is empty or the oldest frame is not exactly samples long (the
  // mismatched frame is dropped).
  bool TakeOldest(std::int16_t* out, std::size_t samples);
  std::size_t Held() const;

 private:
  void Push(const std::int16_t* frame, std::size_t samples);  // under m_mutex

  mutable std::mutex m_mutex;
  std::vector<std::int16_t> m_samples;  // kSlots x kSlotSamples once allocated
  std::array<std::uint16_t, kSlots> m_lengths{};
  std::size_t m_held = 0;
  std::size_t m_read = 0;
  std::size_t m_write = 0;
};

}  // namespace orun
