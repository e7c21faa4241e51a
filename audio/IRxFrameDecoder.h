#pragma once
// Where the receive sequencer hands its frames, in packet-id order: the
// receive filter decodes them into its play ring; tests record them.
#include <cstdint>

namespace orun {

class IRxFrameDecoder {
 public:
  virtual ~IRxFrameDecoder() = default;
  // subPacket: one sub-packet as received (u16 length with its 4-byte head,
  // u16 id, frame); nullptr for a loss, which the codec conceals.
  virtual void DecodeAudioReceivePacket(const std::uint8_t* subPacket) = 0;
};

}  // namespace orun
