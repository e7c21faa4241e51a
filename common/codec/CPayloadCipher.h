#pragma once
// One direction of the audio payload cipher: AES in counter mode, 128-bit or
// 256-bit key, whose counter starts again from sixteen zero bytes for every
// frame. Counter mode keeps a frame's length, and enciphering and
// deciphering are the same operation. The key schedule is wiped when the
// object is rekeyed or destroyed.
//
// Threads: one object per direction; a codec channel's encoder side and
// decoder side each own one, so the two may run on different threads.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orun {

enum class PayloadCipherMode : std::uint8_t { Off = 0, Aes128 = 1, Aes256 = 2 };

class CPayloadCipher {
 public:
  CPayloadCipher();
  ~CPayloadCipher();
  CPayloadCipher(const CPayloadCipher&) = delete;
  CPayloadCipher& operator=(const CPayloadCipher&) = delete;

  // key holds at least 16 bytes for Aes128, 32 for Aes256. Off forgets the key.
  void SetKey(PayloadCipherMode mode, const std::uint8_t* key);
  bool IsOn() const { return m_context != nullptr; }
  // Runs length bytes through the cipher from the frame's first counter
  // value; input and output may be the same buffer. False when off.
  bool Transform(const std::uint8_t* input, std::size_t length, std::uint8_t* output);

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
};

}  // namespace orun
