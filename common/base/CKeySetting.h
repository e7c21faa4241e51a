#pragma once
// A key the system has always built in, kept as a setting: the built-in
// value is its default, and a program may replace it (from its registry or
// profile) so that a site can choose its own. Programs that keep the default
// still understand each other.
//
// Threads: any thread; the value is copied under a lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "common/log/Trace.h"

namespace orun {

template <std::size_t kBytes>
class CKeySetting {
 public:
  using Key = std::array<std::uint8_t, kBytes>;

  // name: what the setting is called in traces.
  CKeySetting(const char* name, const Key& builtIn) : m_name(name), m_builtIn(builtIn), m_key(builtIn) {}
  CKeySetting(const CKeySetting&) = delete;
  CKeySetting& operator=(const CKeySetting&) = delete;

  const Key& BuiltIn() const { return m_builtIn; }
  Key Get() const {
    std::lock_guard lock(m_mutex);
    return m_key;
  }
  // False (traced, value unchanged) unless exactly kBytes are given.
  [[nodiscard]] bool Set(const std::uint8_t* key, std::size_t length) {
    if (!key || length != kBytes) {
      TracePrint("ERROR: the %s must be %d bytes", m_name, static_cast<int>(kBytes));
      return false;
    }
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < kBytes; ++i) m_key[i] = key[i];
    return true;
  }
  void Restore() {
    std::lock_guard lock(m_mutex);
    m_key = m_builtIn;
  }

 private:
  const char* m_name;
  const Key m_builtIn;
  mutable std::mutex m_mutex;
  Key m_key;
};

}  // namespace orun
