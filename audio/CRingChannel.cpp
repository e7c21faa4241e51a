/*
 * Moves audio between float periods and a ring of 16-bit samples. With equal rates the samples
 * pass straight through m_network. Otherwise m_device queues samples at the device rate between
 * calls, because a period need not be a whole number of 10 ms blocks: Record drains whole blocks
 * from it into the ring, Play tops it up from the ring and drains one period.
 */
#include "audio/CRingChannel.h"

#include <algorithm>
#include <cstring>

#include "audio/FloatSamples.h"

namespace orun {
namespace {

// 48000 Hz gives 480 samples, 44100 Hz gives 441. The minimum of 1 matters: with an empty block
// the loop in Record would never end.
std::uint32_t TenMs(std::uint32_t rateHz) { return std::max<std::uint32_t>(1, rateHz / 100); }

}  // namespace

CRingChannel::CRingChannel(CPacketRingBuffer& ring, Kind kind, std::uint32_t networkRateHz, std::uint32_t deviceRateHz,
                           std::uint32_t maxFrames)
    : m_ring(&ring),
      m_kind(kind),
      m_networkRateHz(networkRateHz),
      m_deviceRateHz(deviceRateHz),
      m_maxFrames(maxFrames),
      m_networkBlock(TenMs(networkRateHz)),
      m_deviceBlock(TenMs(deviceRateHz)) {
  if (networkRateHz != deviceRateHz) {
    const bool toDevice = kind == Kind::Playback;
    // Output rate over input rate: 16000 Hz network and 48000 Hz device give 3 for playback and
    // 1/3 for capture.
    const double ratio = toDevice ? static_cast<double>(deviceRateHz) / networkRateHz
                                  : static_cast<double>(networkRateHz) / deviceRateHz;
    m_converter = std::make_unique<CAudioConversion>(ConversionKind::Linear16, ratio,
                                                     toDevice ? m_networkBlock : m_deviceBlock);
  }
  // Equal rates pass a whole period through m_network; otherwise it holds a
  // block, and the queue a period plus the block that overfilled it.
  m_network.assign(std::max(m_networkBlock, maxFrames), 0);
  // With periods of 1024 and blocks of 480 this is 1505 samples; Play adds a block only below 1024
  // queued, so it needs at most 1023 + 480 = 1503.
  m_device.assign(maxFrames + m_deviceBlock + 1, 0);
}

void CRingChannel::Shift(std::uint32_t consumed) {
  // The two ranges can overlap, which memcpy does not allow.
  std::memmove(m_device.data(), m_device.data() + consumed, (m_queued - consumed) * sizeof(std::int16_t));
  m_queued -= consumed;
}

void CRingChannel::Record(const float* in, std::uint32_t frames) {
  frames = std::min(frames, m_maxFrames);
  if (!m_converter) {
    for (std::uint32_t i = 0; i < frames; ++i) m_network[i] = NarrowToInt16(in[i]);
    m_ring->Write(m_network.data(), frames * 2);
    return;
  }
  // Each call leaves less than one block queued, so a period of m_maxFrames still fits.
  const std::uint32_t room = static_cast<std::uint32_t>(m_device.size()) - m_queued;
  frames = std::min(frames, room);
  for (std::uint32_t i = 0; i < frames; ++i) m_device[m_queued + i] = NarrowToInt16(in[i]);
  m_queued += frames;
  std::uint32_t consumed = 0;
  while (m_queued - consumed >= m_deviceBlock) {
    const std::size_t bytes = m_converter->Convert(m_device.data() + consumed, m_deviceBlock, m_network.data(),
                                                   m_network.size() * sizeof(std::int16_t));
    consumed += m_deviceBlock;
    if (bytes) m_ring->Write(m_network.data(), static_cast<std::uint32_t>(bytes));
  }
  Shift(consumed);
}

void CRingChannel::Play(float* out, std::uint32_t frames) {
  const std::uint32_t wanted = std::min(frames, m_maxFrames);
  std::uint32_t have = 0;
  if (!m_converter) {
    std::uint32_t bytes = wanted * 2;
    // bytes goes in as the amount wanted and comes back as the amount read.
    m_ring->Read(m_network.data(), bytes);
    have = bytes / 2;
    for (std::uint32_t i = 0; i < have; ++i) out[i] = WidenToFloat(m_network[i]);
  } else {
    while (m_queued < wanted) {
      std::uint32_t bytes = m_networkBlock * 2;
      m_ring->Read(m_network.data(), bytes);
      const std::uint32_t got = bytes / 2;
      if (got == 0) break;
      const std::size_t room = (m_device.size() - m_queued) * sizeof(std::int16_t);
      m_queued += static_cast<std::uint32_t>(m_converter->Convert(m_network.data(), got, m_device.data() + m_queued, room) / 2);
      if (got < m_networkBlock) break;  // the ring ran dry
    }
    have = std::min(wanted, m_queued);
    for (std::uint32_t i = 0; i < have; ++i) out[i] = WidenToFloat(m_device[i]);
    Shift(have);
  }
  // Runs to frames, not wanted, so the part of a period beyond m_maxFrames is silenced too.
  std::fill(out + have, out + frames, 0.0f);
}

}  // namespace orun
