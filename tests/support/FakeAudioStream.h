#pragma once
// A device of CFakeAudioDevices that streams open on: what playback streams
// wrote, what record streams will read, and how much room a playback stream
// offers (the test narrows it to play a full device).
//
// Threads: the stream's owner and the test, each under the endpoint's lock;
// the notify callback runs on the thread that calls Notify.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioDeviceTypes.h"
#include "platform/audio/IAudioStream.h"

namespace orun::test {

class CFakeEndpoint {
 public:
  // Bytes a playback stream may write per WritableBytes answer.
  void SetWritableBytes(std::size_t bytes);
  // Samples a record stream will read, then wakes it.
  void AddCaptured(const std::vector<std::int16_t>& samples);
  std::vector<std::int16_t> Played() const;
  AudioStreamSpec Spec() const;
  int Opened() const;
  // Wakes the stream's owner as the sound server would.
  void Notify();
  // The device goes as a card pulled out (its streams fail from now on), or
  // comes back.
  void SetUnplugged(bool unplugged);

 private:
  friend class CFakeAudioStream;
  mutable std::mutex m_lock;
  std::size_t m_writable = 1u << 20;
  std::vector<std::int16_t> m_played;
  std::vector<std::int16_t> m_captured;
  std::size_t m_readOffset = 0;
  AudioStreamSpec m_spec;
  int m_opened = 0;
  bool m_unplugged = false;
  std::function<void()> m_notify;
};

class CFakeAudioStream final : public IAudioStream {
 public:
  CFakeAudioStream(std::shared_ptr<CFakeEndpoint> endpoint, const AudioStreamSpec& spec);
  ~CFakeAudioStream() override;
  std::size_t ReadableBytes() override;
  std::size_t WritableBytes() override;
  int Read(void* buffer, std::size_t capacity, std::size_t& got) override;
  int Write(const void* bytes, std::size_t length) override;
  void SetNotify(std::function<void()> notify) override;
  int Failure() override;

 private:
  std::shared_ptr<CFakeEndpoint> m_endpoint;
};

}  // namespace orun::test
