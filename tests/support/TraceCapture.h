#pragma once
// Collects every trace line while alive, for tests that check what is (and
// what is never) traced.
#include <mutex>
#include <string>
#include <vector>

#include "common/Trace.h"

namespace orun::test {

class CTraceCapture {
 public:
  CTraceCapture() {
    std::lock_guard lock(Mutex());
    Lines().clear();
    m_previous = GetDebugLogSink();
    SetDebugLogSink(&Collect);
  }
  ~CTraceCapture() { SetDebugLogSink(m_previous); }
  CTraceCapture(const CTraceCapture&) = delete;
  CTraceCapture& operator=(const CTraceCapture&) = delete;

  std::string All() const {
    std::lock_guard lock(Mutex());
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Collect(const char* line) {
    std::lock_guard lock(Mutex());
    Lines().emplace_back(line);
  }

  TraceSink m_previous = nullptr;
};

}  // namespace orun::test
