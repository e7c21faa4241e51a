/*
 * Lets tests treat a peer's received payloads as byte vectors: it copies them out, waits for one
 * with a given prefix, and converts between bytes and hex text. Waiting is done by polling copies,
 * so the peer's mutex is not held in between.
 */
#include "tools/rudppeer/PeerMessages.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace orun::rudppeer {

std::vector<Bytes> ReceivedMessages(const CRudpPeer& peer) {
  std::vector<Bytes> out;
  for (const std::string& s : peer.Received()) out.emplace_back(s.begin(), s.end());
  return out;
}

std::optional<Bytes> WaitForMessage(const CRudpPeer& peer, const Bytes& prefix, std::size_t from, int timeoutMs,
                                    std::size_t* at) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::vector<Bytes> all = ReceivedMessages(peer);
    // To wait for the next match, a caller passes the index from at plus one; an empty prefix
    // matches any message.
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), all[i].begin())) {
        if (at) *at = i;
        return all[i];
      }
    }
    // Checked after the search, so a timeout of 0 still looks once.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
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
  // A digit without its partner refuses the whole text: "0A 1" fails, while "0 A" gives one byte,
  // 0x0A.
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

}  // namespace orun::rudppeer
