#include "tools/trunkmaster/CTrunkMaster.h"

#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace orun::trunkmaster {

bool CTrunkMaster::Open(std::uint16_t port) { return m_peer.Open(port, 1, kMatrixService); }

bool CTrunkMaster::Send(const Bytes& message) {
  return m_peer.SendData(std::string(message.begin(), message.end()));
}

std::vector<Bytes> CTrunkMaster::Received() const {
  std::vector<Bytes> out;
  for (const std::string& s : m_peer.Received()) out.emplace_back(s.begin(), s.end());
  return out;
}

std::optional<Bytes> CTrunkMaster::WaitFor(const Bytes& prefix, std::size_t from, int timeoutMs, std::size_t* at) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::vector<Bytes> all = Received();
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), all[i].begin())) {
        if (at) *at = i;
        return all[i];
      }
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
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
    default: return "";
  }
}

std::uint16_t CTrunkMaster::AlphaCrc(std::uint16_t seed, const std::uint8_t* record, std::size_t length) {
  std::uint16_t crc = seed;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= record[i];
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

std::array<std::uint8_t, 36> CTrunkMaster::BlankAlphaRecord() {
  std::array<std::uint8_t, 36> r{};
  for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(i)] = ' ';
  r[4] = 0x06;  // restriction bits 0 and 1 travel as bits 1 and 2
  for (int i = 6; i < 20; ++i) r[static_cast<std::size_t>(i)] = ' ';
  for (int i = 0; i < 8; ++i) r[static_cast<std::size_t>(21 + 2 * i)] = ' ';  // UTF-16 big-endian blanks
  return r;
}

std::uint16_t CTrunkMaster::BlankBlockCrc(int count) {
  const auto record = BlankAlphaRecord();
  std::uint16_t crc = 0xE553;
  for (int i = 0; i < count; ++i) crc = AlphaCrc(crc, record.data(), record.size());
  return crc;
}

bool CTrunkMaster::VerifyChallengeAnswer(const Bytes& answer, const Bytes& challenge,
                                         const std::array<std::uint8_t, 4>& talking,
                                         const std::array<std::uint8_t, 4>& ownName, std::string_view text) {
  const std::size_t n = challenge.size();
  if (text.size() != 256 || answer.size() != 27 + n || answer[0] != 25 || answer[1] != 1 || answer[2] != n ||
      !std::equal(challenge.begin(), challenge.end(), answer.begin() + 3))
    return false;
  const std::uint8_t* random = answer.data() + 3 + n;
  Bytes hashed{25, 1, static_cast<std::uint8_t>(n)};
  hashed.insert(hashed.end(), challenge.begin(), challenge.end());
  hashed.insert(hashed.end(), random, random + 4);
  hashed.insert(hashed.end(), talking.begin(), talking.end());
  hashed.insert(hashed.end(), ownName.begin(), ownName.end());
  const int length = random[2] < 8 ? 8 : random[2];
  for (int i = 0; i < length; ++i) hashed.push_back(static_cast<std::uint8_t>(text[(random[1] + i) & 0xFF]));
  std::uint8_t digest[SHA_DIGEST_LENGTH];
  SHA1(hashed.data(), hashed.size(), digest);
  return std::equal(digest, digest + SHA_DIGEST_LENGTH, answer.begin() + 7 + static_cast<long>(n));
}

std::optional<Bytes> ParseHex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (const char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == '\t') continue;
    else return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return out;
}

std::string ToHex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (const std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", v);
    s += b;
  }
  return s;
}

}  // namespace orun::trunkmaster
