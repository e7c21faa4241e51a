#pragma once
// A PulseAudio record or playback stream of 16-bit samples (IAudioStream).
// Made by CPulseAudio::OpenStream.
//
// Threads: as IAudioStream. Every member below m_loop is touched only under
// the main loop's lock (callbacks run with it held); m_failure is written
// under it and read without it, so Failure costs no lock (the loop is shared
// by every stream of the process).
#include <pulse/stream.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/audio/AudioDeviceTypes.h"
#include "platform/audio/CPulseMainloop.h"
#include "platform/audio/IAudioStream.h"

namespace orun {

class CPulseStream final : public IAudioStream {
 public:
  // Under the loop's lock. Takes over stream (one reference).
  CPulseStream(std::shared_ptr<CPulseMainloop> loop, pa_stream* stream, AudioDirection direction);
  ~CPulseStream() override;

  // Under the loop's lock: connects to the device with the requested buffer
  // size and waits until the stream runs. 0 or a negative error number.
  int ConnectLocked(const AudioStreamSpec& spec);

  std::size_t ReadableBytes() override;
  std::size_t WritableBytes() override;
  int Read(void* buffer, std::size_t capacity, std::size_t& got) override;
  int Write(const void* bytes, std::size_t length) override;
  void SetNotify(std::function<void()> notify) override;
  int Failure() override;

 private:
  static void OnState(pa_stream* stream, void* self);
  static void OnData(pa_stream* stream, std::size_t bytes, void* self);
  int FailureLocked() const;
  void Wake();

  // 0, or the negative error number the stream failed with.
  std::atomic<int> m_failure{0};
  std::shared_ptr<CPulseMainloop> m_loop;
  pa_stream* m_stream;
  AudioDirection m_direction;
  std::function<void()> m_notify;
  // Bytes of the fragment at the head of the record queue already handed out.
  std::size_t m_peekOffset = 0;
};

}  // namespace orun
