#include "audio/CRxPlayback.h"

#include <algorithm>

#include "common/net/CPacketRingBuffer.h"
#include "platform/audio/IAudioStream.h"

namespace orun {

void CRxPlayback::Attach(IAudioStream* headset, IAudioStream* speaker, int channelFormat) {
  m_headset = headset;
  m_speaker = speaker;
  m_channelFormat = channelFormat;
  m_channels = StreamChannels(channelFormat);
}

std::uint32_t CRxPlayback::WritableFrames(IAudioStream& stream) const {
  const std::size_t frames = stream.WritableBytes() / (2u * m_channels);
  return static_cast<std::uint32_t>(std::min<std::size_t>(frames, kMaxFrames));
}

int CRxPlayback::Play(CPacketRingBuffer& ring, bool speakerConnected, int dimShift) {
  IAudioStream* speaker = speakerConnected ? m_speaker : nullptr;
  IAudioStream* pacer = m_headset ? m_headset : speaker;
  if (!pacer) return 0;
  // A device that went away offers no room: its failure is asked for. An
  // idle speaker's loss leaves the headset playing.
  for (IAudioStream* stream : {m_headset, speaker}) {
    if (const int error = stream ? stream->Failure() : 0; error < 0) return error;
  }
  const std::uint32_t wanted = WritableFrames(*pacer);
  // A read of nothing would tell the ring it ran dry, so none is made.
  if (wanted == 0) return 0;
  std::uint32_t bytes = wanted * 2;
  ring.Read(m_mono.data(), bytes);
  const std::uint32_t frames = bytes / 2;
  if (frames == 0) return 0;
  if (m_headset) {
    if (const int error = WriteTo(*m_headset, m_mono.data(), frames, 0); error < 0) return error;
  }
  if (speaker) {
    const std::uint32_t fits = speaker == pacer ? frames : std::min(frames, WritableFrames(*speaker));
    m_speakerDropped += frames - fits;
    if (fits > 0) {
      if (const int error = WriteTo(*speaker, m_mono.data(), fits, dimShift); error < 0) return error;
    }
  }
  m_framesPlayed += frames;
  return 0;
}

int CRxPlayback::WriteTo(IAudioStream& stream, const std::int16_t* samples, std::uint32_t frames, int shift) {
  const bool mute = shift >= kMuteDimStep;
  const int bits = std::clamp(shift, 0, kMuteDimStep);
  const bool left = m_channelFormat != 2;
  const bool right = m_channelFormat != 1;
  std::int16_t* out = m_out.data();
  for (std::uint32_t i = 0; i < frames; ++i) {
    // Each shift is 6 dB down; arithmetic shift keeps the sign.
    const std::int16_t s = mute ? std::int16_t{0} : static_cast<std::int16_t>(samples[i] >> bits);
    if (m_channels == 1) {
      out[i] = s;
    } else {
      out[2 * i] = left ? s : std::int16_t{0};
      out[2 * i + 1] = right ? s : std::int16_t{0};
    }
  }
  return stream.Write(out, static_cast<std::size_t>(frames) * 2u * m_channels);
}

}  // namespace orun
