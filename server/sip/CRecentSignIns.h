#pragma once
// Which source addresses signed in as which user lately, so that guessing
// against a user from elsewhere, which holds that user's guesses back, does
// not keep the user's own devices out. At most kMaxEntries are kept; the
// one used longest ago makes room.
//
// Threads: the SIP loop only.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace orun {

class CRecentSignIns {
 public:
  static constexpr std::size_t kMaxEntries = 4096;
  static constexpr std::uint64_t kLifeMs = 24ull * 3600 * 1000;

  void Note(std::uint32_t user, std::uint32_t source, std::uint64_t nowMs);
  bool Knows(std::uint32_t user, std::uint32_t source, std::uint64_t nowMs) const;

 private:
  static std::uint64_t Key(std::uint32_t user, std::uint32_t source) {
    return static_cast<std::uint64_t>(user) << 32 | source;
  }
  std::unordered_map<std::uint64_t, std::uint64_t> m_lastMs;
};

}  // namespace orun
