#pragma once
// Collects every trace line while alive, for tests that check what is (and
// what is never) traced.
#include <mutex>
#include <string>
#include <vector>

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
  static std::vector<std::string>& Store() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Collect(const char* line) {
    std::lock_guard lock(Mutex());
    Store().emplace_back(line);
  }

  TraceSink m_previous = nullptr;
};

}  // namespace orun::test
