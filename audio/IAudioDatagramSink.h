#pragma once
// Where the transmit path sends its datagrams: the client's UDP audio socket
// in the filter, a recorder in tests.
#include <cstdint>

namespace orun {

class IAudioDatagramSink {
 public:
  virtual ~IAudioDatagramSink() = default;
  // The bytes sent, or a negative error number.
  virtual int Send(const std::uint8_t* bytes, std::uint32_t length) = 0;
};

}  // namespace orun
