#pragma once
// The listen pair list as it travels: u16 count n (at most 200), then n
// pairs {u16 client index, u16 member client index}, 2 + 4 x n bytes,
// little-endian. It carries every client's forced-listen or blocked-listen
// set in the failover and administration listen-set messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

struct ListenPair {
  std::uint16_t client;
  std::uint16_t member;
  bool operator==(const ListenPair&) const = default;
};

// Reads a received list. False, with the reason in `error`, when the size
// does not match its count, the count is above 200 or an index is outside
// 0..999; `pairs` is then empty.
bool ParseListenPairList(const void* bytes, std::size_t size, std::vector<ListenPair>& pairs, std::string& error);
// The first 200 pairs as they travel.
std::vector<std::uint8_t> EncodeListenPairList(const std::vector<ListenPair>& pairs);

}  // namespace orun
