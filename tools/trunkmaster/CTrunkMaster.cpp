/*
 * Passes link setup, sending and waiting straight to the peer, so this code holds no connection
 * state of its own. The rest is static arithmetic that depends only on its arguments. The record
 * checksum builds on the blank record layout, and the challenge check recomputes a SHA-1 digest
 * from the answer's own random bytes plus values the caller supplies.
 */
#include "tools/trunkmaster/CTrunkMaster.h"

#include <openssl/sha.h>

#include <cstdio>

namespace orun::trunkmaster {

bool CTrunkMaster::Open(std::uint16_t port) { return m_peer.Open(port, 1, kMatrixService); }

bool CTrunkMaster::Send(const Bytes& message) {
  return m_peer.SendData(std::string(message.begin(), message.end()));
}

std::vector<Bytes> CTrunkMaster::Received() const { return rudppeer::ReceivedMessages(m_peer); }

std::optional<Bytes> CTrunkMaster::WaitFor(const Bytes& prefix, std::size_t from, int timeoutMs, std::size_t* at) const {
  return rudppeer::WaitForMessage(m_peer, prefix, from, timeoutMs, at);
}

const char* CTrunkMaster::MessageName(std::uint8_t id) {
  switch (id) {
    case 2: return "TRUNK_ALLOCATION_REQUEST";
    case 3: return "TRUNK_DEALLOCATION_REQUEST";
    case 4: return "TRUNK_QUERY";
    case 8: return "INTERCOM_IDENTIFICATION";
    case 9: return "DIAL_REQUEST_TO_REMOTE_MATRICES";
    case 16: return "LOCAL_ALPHAS_CRC";
    case 17: return "RESEND_REMOTE_ALPHAS";
    case 19: return "FUNCTION_ACTIVE";
    case 23: return "INTERCOM_OPTIONS";
    case 24: return "LOCAL_ALPHAS_4_6_8_8U";
    case 25: return "CHALLENGE_RESPONSE";
    case 26: return "ETHERNET_LINK_STATE";
    // Not null, since the simulator's printer hands the result straight to a %s format.
    default: return "";
  }
}

std::uint16_t CTrunkMaster::AlphaCrc(std::uint16_t seed, const std::uint8_t* record, std::size_t length) {
  std::uint16_t crc = seed;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= record[i];
    // The low bit shifted out decides the XOR: 0x0001 becomes 0xA001, while 0x0002 just becomes
    // 0x0001.
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

std::array<std::uint8_t, 36> CTrunkMaster::BlankAlphaRecord() {
  std::array<std::uint8_t, 36> r{};
  for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(i)] = ' ';
  r[4] = 0x06;  // restriction bits 0 and 1 travel as bits 1 and 2
  for (int i = 6; i < 20; ++i) r[static_cast<std::size_t>(i)] = ' ';
  // Low bytes sit at 21, 23 up to 35; the high bytes at 20 to 34 stay zero from the initialiser.
  for (int i = 0; i < 8; ++i) r[static_cast<std::size_t>(21 + 2 * i)] = ' ';  // UTF-16 big-endian blanks
  return r;
}

std::uint16_t CTrunkMaster::BlankBlockCrc(int count) {
  const auto record = BlankAlphaRecord();
  std::uint16_t crc = 0xE553;
  // Feeding each result in as the next seed equals one pass over the joined records; a count of 0
  // returns the seed.
  for (int i = 0; i < count; ++i) crc = AlphaCrc(crc, record.data(), record.size());
  return crc;
}

bool CTrunkMaster::VerifyChallengeAnswer(const Bytes& answer, const Bytes& challenge,
                                         const std::array<std::uint8_t, 4>& talking,
                                         const std::array<std::uint8_t, 4>& ownName, std::string_view text) {
  const std::size_t n = challenge.size();
  // The size is 3 header bytes, n challenge bytes, 4 random bytes and a 20-byte digest. It is
  // tested before any indexing, so short answers are rejected without being read.
  if (text.size() != 256 || answer.size() != 27 + n || answer[0] != 25 || answer[1] != 1 || answer[2] != n ||
      !std::equal(challenge.begin(), challenge.end(), answer.begin() + 3))
    return false;
  const std::uint8_t* random = answer.data() + 3 + n;
  Bytes hashed{25, 1, static_cast<std::uint8_t>(n)};
  hashed.insert(hashed.end(), challenge.begin(), challenge.end());
  hashed.insert(hashed.end(), random, random + 4);
  hashed.insert(hashed.end(), talking.begin(), talking.end());
  hashed.insert(hashed.end(), ownName.begin(), ownName.end());
  // At least 8 characters are hashed, and the index wraps at 256: with random[1] = 250 and
  // random[2] = 3, positions 250 to 255, then 0 and 1.
  const int length = random[2] < 8 ? 8 : random[2];
  for (int i = 0; i < length; ++i) hashed.push_back(static_cast<std::uint8_t>(text[(random[1] + i) & 0xFF]));
  std::uint8_t digest[SHA_DIGEST_LENGTH];
  SHA1(hashed.data(), hashed.size(), digest);
  return std::equal(digest, digest + SHA_DIGEST_LENGTH, answer.begin() + 7 + static_cast<long>(n));
}

}  // namespace orun::trunkmaster
