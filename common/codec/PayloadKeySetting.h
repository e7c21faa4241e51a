#pragma once
// The key of the audio payload cipher used when a stream is given no key of
// its own. It is a setting (Crossbar's registry, the clients' profile) whose
// default is the key every build of the system has always used, so programs
// that keep the default still understand each other.
//
// Threads: any thread; the setting is copied under a lock.
#include <array>
#include <cstddef>
#include <cstdint>

namespace orun {

constexpr std::size_t kPayloadKeyBytes = 32;
using PayloadKey = std::array<std::uint8_t, kPayloadKeyBytes>;

// The default value of the setting.
const PayloadKey& BuiltInPayloadKey();
// The current value of the setting.
PayloadKey DefaultPayloadKey();
// Replaces the setting; false (traced) unless exactly 32 bytes are given.
[[nodiscard]] bool SetDefaultPayloadKey(const std::uint8_t* key, std::size_t length);
void RestoreBuiltInPayloadKey();

}  // namespace orun
