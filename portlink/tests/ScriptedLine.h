#pragma once
// A telephone line whose changes a test scripts, counting the hook commands
// it is given (from the device's connection thread as well).
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "portlink/ITelephoneLine.h"

namespace orun::test {

class CScriptedLine final : public ITelephoneLine {
 public:
  void Push(std::int32_t previous, std::int32_t current) { Locked([&] { changes.emplace_back(previous, current); }); }
  bool GetLineStateChange(std::int32_t& previous, std::int32_t& current) override {
    std::lock_guard lock(m_mutex);
    if (changes.empty()) return false;
    std::tie(previous, current) = changes.front();
    changes.pop_front();
    return true;
  }
  bool HasCallerId() const override { return !callerId.empty(); }
  void CopyCallerId(char* buffer, std::size_t size) const override { std::strncpy(buffer, callerId.c_str(), size - 1); }
  bool IsAnsweredByItself() const override { return automatic; }
  bool Answer() override {
    Locked([&] { ++answers; });
    return true;
  }
  void HangUp() override { Locked([&] { ++hangUps; }); }
  void Dial(const char* digits) override { Locked([&] { dialled.emplace_back(digits); }); }

  template <class F>
  auto Read(F f) {
    std::lock_guard lock(m_mutex);
    return f();
  }

  // Set before the line is in use.
  std::string callerId;
  bool automatic = false;
  // Guarded by m_mutex.
  std::deque<std::pair<std::int32_t, std::int32_t>> changes;
  int answers = 0;
  int hangUps = 0;
  std::vector<std::string> dialled;

 private:
  template <class F>
  void Locked(F f) {
    std::lock_guard lock(m_mutex);
    f();
  }
  mutable std::mutex m_mutex;
};

}  // namespace orun::test
