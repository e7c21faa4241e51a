#pragma once
// Collects every trace line while alive, for tests that check what is (and
// what is never) traced.
#include <mutex>
#include <string>
#include <vector>

#include <array>
#include <cstdint>

#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"

namespace orun::test {

class CTraceCapture {
 public:
  CTraceCapture() {
    std::lock_guard lock(Mutex());
    Store().clear();
    m_previous = GetDebugLogSink();
    SetDebugLogSink(&Collect);
  }
  ~CTraceCapture() { SetDebugLogSink(m_previous); }
  CTraceCapture(const CTraceCapture&) = delete;
  CTraceCapture& operator=(const CTraceCapture&) = delete;

  // Lines that contain part.
  int Count(const std::string& part) const {
    std::lock_guard lock(Mutex());
    int n = 0;
    for (const std::string& line : Store()) n += line.find(part) != std::string::npos;
    return n;
  }

  std::vector<std::string> Lines() const {
    std::lock_guard lock(Mutex());
    return Store();
  }

  std::string All() const {
    std::lock_guard lock(Mutex());
    std::string all;
    for (const std::string& line : Store()) all += line + "\n";
    return all;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  // Never destroyed: a link thread that deletes itself may have traced into
  // it, and nothing orders its end before the destructors run at exit.
  static std::vector<std::string>& Store() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
  }
  static void Collect(const char* line) {
    std::lock_guard lock(Mutex());
    Store().emplace_back(line);
  }

  TraceSink m_previous = nullptr;
};

// Lets every trace line of every type through the debug filter while alive
// (the default filter passes only errors and warnings).
class CAllTracesOn {
 public:
  CAllTracesOn() {
    m_count = DebugFilter().GetFilters(m_saved);
    const std::uint32_t everything = 0xFFFFFFFF;
    DebugFilter().SetFilters(1, &everything, false);
  }
  ~CAllTracesOn() { DebugFilter().SetFilters(m_count, m_saved.data(), false); }
  CAllTracesOn(const CAllTracesOn&) = delete;
  CAllTracesOn& operator=(const CAllTracesOn&) = delete;

 private:
  std::array<std::uint32_t, CDebugFilter::kMaxWords> m_saved{};
  std::uint16_t m_count = 0;
};

}  // namespace orun::test
