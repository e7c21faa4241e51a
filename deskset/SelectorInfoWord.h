#pragma once
// The word a selector key keeps for the talk-and-listen road (the key's
// user value): bits 0-15 the label id, bits 16-19 the assignment type, bit
// 20 NO_SPEAKER_DIM.
#include <cstdint>

namespace orun {

struct SelectorInfoWord {
  std::int16_t labelId = -1;
  std::uint8_t type = 0;
  bool noSpeakerDim = false;

  std::uint32_t Pack() const {
    return static_cast<std::uint16_t>(labelId) | (std::uint32_t{type} & 0x0Fu) << 16 | (noSpeakerDim ? 1u << 20 : 0u);
  }
  static SelectorInfoWord Unpack(std::uint32_t word) {
    return {static_cast<std::int16_t>(word & 0xFFFFu), static_cast<std::uint8_t>(word >> 16 & 0x0Fu),
            (word & 1u << 20) != 0};
  }
};

// Latch bits of a selector command (bits 16-23 of 32779) and its state byte.
constexpr std::uint8_t kLatchPart0 = 0x01;
constexpr std::uint8_t kLatchPart1 = 0x02;

}  // namespace orun
