/*
 * Keeps copies of encoder inputs and their encoded bytes under one key, so that an equal input or
 * an encoder's next frame can be found again. Begin empties the store by its count alone, Add
 * fills it in order, and nothing here locks.
 */
#include "server/channel/CSharedFrames.h"

#include <cstring>

namespace orun {

CSharedFrames::CSharedFrames()
    : m_inputs(std::make_unique<std::uint8_t[]>(std::size_t{kFrames} * kMaxInputBytes)),
      m_encoded(std::make_unique<std::array<std::uint8_t, kMaxEncodedBytes>[]>(kFrames)) {}

void CSharedFrames::Begin(std::uint64_t key) {
  m_key = key;
  m_count = 0;
}

void CSharedFrames::Add(const Frame& frame, const void* input, const std::uint8_t* encoded) {
  // With key 0, a full store or an oversized frame nothing is kept, and the caller is not told.
  if (m_key == 0 || m_count == kFrames || frame.inputBytes > kMaxInputBytes || frame.encodedBytes > kMaxEncodedBytes) return;
  const auto i = static_cast<std::size_t>(m_count++);
  m_frames[i] = frame;
  std::memcpy(&m_inputs[i * kMaxInputBytes], input, frame.inputBytes);
  if (frame.encodedBytes) std::memcpy(m_encoded[i].data(), encoded, frame.encodedBytes);
}

bool CSharedFrames::SameInput(int i, const void* input, std::uint32_t bytes) const {
  return At(i).inputBytes == bytes && std::memcmp(&m_inputs[static_cast<std::size_t>(i) * kMaxInputBytes], input, bytes) == 0;
}

// The successor of 4,294,967,295 is 0, as the unsigned sum wraps.
int CSharedFrames::Following(int encoder, std::uint32_t reset, std::uint32_t number) const {
  for (int i = 0; i < m_count; ++i) {
    const Frame& f = m_frames[static_cast<std::size_t>(i)];
    if (f.encoder == encoder && f.reset == reset && f.number == number + 1) return i;
  }
  return -1;
}

}  // namespace orun
