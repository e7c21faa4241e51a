/*
 * Converts listen pairs between a vector and their wire bytes, checking everything on the way in
 * and cutting to the limit on the way out. Parsing goes from the count to the total size and then
 * to each index, so no pair is read before the size is known to cover it. Both directions build on
 * the same two size constants.
 */
#include "server/config/ListenPairList.h"

#include <cstring>

#include "common/base/LittleEndian.h"
#include "common/records/ConfigurationLimits.h"

namespace orun {
namespace {

constexpr std::size_t kCountBytes = 2;
constexpr std::size_t kPairBytes = 4;

void StoreU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

bool ParseListenPairList(const void* bytes, std::size_t size, std::vector<ListenPair>& pairs, std::string& error) {
  pairs.clear();
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  if (p == nullptr || size < kCountBytes) {
    error = "shorter than its count";
    return false;
  }
  const std::size_t count = GetLe16(p);
  if (count > static_cast<std::size_t>(kMaxListenPairs)) {
    error = "more than 200 pairs";
    return false;
  }
  // An exact match, so trailing bytes are refused as well as missing ones: a count of 3 needs 2 +
  // 4 x 3 = 14 bytes. This also keeps the loop's reads inside the buffer.
  if (size != kCountBytes + kPairBytes * count) {
    error = "size does not match its count";
    return false;
  }
  pairs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* pair = p + kCountBytes + kPairBytes * i;
    const ListenPair entry{GetLe16(pair), GetLe16(pair + 2)};
    if (!IsClientIndex(entry.client) || !IsClientIndex(entry.member)) {
      error = "client index outside 0..999";
      // Drops the pairs already accepted, so a failure at a late entry leaves no partial list.
      pairs.clear();
      return false;
    }
    pairs.push_back(entry);
  }
  return true;
}

std::vector<std::uint8_t> EncodeListenPairList(const std::vector<ListenPair>& pairs) {
  const std::size_t count = pairs.size() < static_cast<std::size_t>(kMaxListenPairs) ? pairs.size() : kMaxListenPairs;
  std::vector<std::uint8_t> out;
  out.reserve(kCountBytes + kPairBytes * count);
  StoreU16(out, static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    StoreU16(out, pairs[i].client);
    StoreU16(out, pairs[i].member);
  }
  return out;
}

}  // namespace orun
