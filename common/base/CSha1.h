#pragma once
// SHA-1 (FIPS 180-1), used for the trunk link's challenge exchange. Feed
// bytes with Update in any pieces, then Final; Final wipes the message state,
// so Reset before hashing again. Each object belongs to one user.
#include <cstdint>

namespace orun {

class CSha1 {
 public:
  static constexpr int kDigestBytes = 20;

  CSha1() { Reset(); }
  ~CSha1();
  CSha1(const CSha1&) = delete;
  CSha1& operator=(const CSha1&) = delete;

  void Reset();
  void Update(const std::uint8_t* data, std::uint32_t length);
  void Final();
  // Copies the 20-byte digest of the last Final; false for a null destination.
  bool GetHash(std::uint8_t* digest) const;

 private:
  void Transform(const std::uint8_t* block);
  void Wipe();

  std::uint32_t m_state[5];
  std::uint32_t m_bitCount[2];  // message length in bits, low word first
  std::uint8_t m_block[64];
  std::uint8_t m_digest[kDigestBytes] = {};
  std::uint32_t m_work[80];
};

}  // namespace orun
