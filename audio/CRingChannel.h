#pragma once
// One ring attached to one channel of the JACK host: moves a period of the
// server's float samples into the ring (capture) or out of it (playback),
// converting between the server's rate and the ring's network rate.
//
//   capture:  port floats -> clamp, 16 bit -> [device-rate queue] -> 10 ms
//             at a time through the converter -> ring (network rate)
//   playback: ring -> 10 ms at a time through the converter -> [device-rate
//             queue] -> floats -> port; what the ring lacks is silence
//
// 10 ms blocks give whole sample counts on both sides for every rate that
// is a multiple of 100 Hz, so the converter never drops a fraction.
//
// Threads: made and destroyed on a control thread, used by the server's
// real-time thread only. Record and Play allocate, lock and trace nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/codec/CAudioConversion.h"
#include "common/net/CPacketRingBuffer.h"

namespace orun {

class CRingChannel {
 public:
  enum class Kind { Capture, Playback };

  // maxFrames: the longest period Record or Play are given; longer ones are
  // cut there (capture drops the rest, playback plays silence).
  CRingChannel(CPacketRingBuffer& ring, Kind kind, std::uint32_t networkRateHz, std::uint32_t deviceRateHz,
               std::uint32_t maxFrames);

  void Record(const float* in, std::uint32_t frames);
  void Play(float* out, std::uint32_t frames);

  CPacketRingBuffer& Ring() const { return *m_ring; }
  Kind GetKind() const { return m_kind; }
  std::uint32_t NetworkRateHz() const { return m_networkRateHz; }
  std::uint32_t DeviceRateHz() const { return m_deviceRateHz; }

 private:
  void Shift(std::uint32_t consumed);

  CPacketRingBuffer* m_ring;
  Kind m_kind;
  std::uint32_t m_networkRateHz;
  std::uint32_t m_deviceRateHz;
  std::uint32_t m_maxFrames;
  std::unique_ptr<CAudioConversion> m_converter;  // null when the rates agree
  std::uint32_t m_networkBlock;                   // 10 ms at the network rate
  std::uint32_t m_deviceBlock;                    // 10 ms at the device rate
  std::vector<std::int16_t> m_network;            // one block at the network rate
  std::vector<std::int16_t> m_device;             // queue at the device rate
  std::uint32_t m_queued = 0;                     // samples in m_device
};

}  // namespace orun
