#pragma once
// The play step of the receive filter: moves what the headset stream (and,
// in Deskset, the speaker stream) can take now from the play ring, mapping
// the ring's mono samples onto the stream's channels. What a stream cannot
// take stays in the ring, so a full or stalled device never ends playback.
//
//   ring (mono, network rate) --+--> headset stream (1 or 2 channels)
//                               +--> speaker stream (connected; dimmed)
//
// Channel formats: 0 mono, 1 left only, 2 right only, 3 both. Streams open
// with two channels for 1 and 2 (the other side silent), else with one. The
// format may change while the streams play (a speaker that is the second
// channel of the headset's device is switched on with format 3); the streams
// keep the channels they were opened with, only the mapping follows.
//
// Threads: the receive thread only; nothing here allocates.
#include <array>
#include <cstdint>

namespace orun {

class CPacketRingBuffer;
class IAudioStream;

class CRxPlayback {
 public:
  // One read of the ring: 4,096 bytes of 16-bit samples.
  static constexpr std::uint32_t kMaxFrames = 2048;
  // A dim step of 7 or more mutes the speaker.
  static constexpr int kMuteDimStep = 7;

  static std::uint8_t StreamChannels(int channelFormat) { return channelFormat == 1 || channelFormat == 2 ? 2 : 1; }

  // Either stream may be null; both outlive the playback's use of them.
  void Attach(IAudioStream* headset, IAudioStream* speaker, int channelFormat);
  // The mapping of the next samples played; a mono stream stays mono.
  void SetChannelFormat(int channelFormat) { m_channelFormat = channelFormat; }
  bool HasOutput() const { return m_headset != nullptr || m_speaker != nullptr; }

  // Plays what the streams can take. The headset paces the read when it
  // exists, else the connected speaker; with neither writable now nothing is
  // read. dimShift: right shifts applied to the speaker (0: none). 0, or the
  // negative error number of a stream that failed (its device went away).
  [[nodiscard]] int Play(CPacketRingBuffer& ring, bool speakerConnected, int dimShift);

  std::uint64_t FramesPlayed() const { return m_framesPlayed; }
  // Speaker frames that did not fit its stream while the headset paced.
  std::uint64_t SpeakerFramesDropped() const { return m_speakerDropped; }

 private:
  std::uint32_t WritableFrames(IAudioStream& stream) const;
  int WriteTo(IAudioStream& stream, const std::int16_t* samples, std::uint32_t frames, int shift);

  IAudioStream* m_headset = nullptr;
  IAudioStream* m_speaker = nullptr;
  int m_channelFormat = 0;
  std::uint8_t m_channels = 1;
  std::array<std::int16_t, kMaxFrames> m_mono{};
  std::array<std::int16_t, 2 * kMaxFrames> m_out{};
  std::uint64_t m_framesPlayed = 0;
  std::uint64_t m_speakerDropped = 0;
};

}  // namespace orun
