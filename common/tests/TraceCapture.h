/*
 * Replaces the debug log sink for the lifetime of an object and then restores the former one.
 * Collect is static, so the lines and their mutex are function statics.
 */
#pragma once
// Collects the trace lines written while it lives (one at a time per process).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "common/Trace.h"

namespace orun::test {

class CTraceCapture {
 public:
  CTraceCapture() : m_previous(GetDebugLogSink()) {
    Lines().clear();
    SetDebugLogSink(&Collect);
  }
  ~CTraceCapture() { SetDebugLogSink(m_previous); }
  // Counts lines, not occurrences: a line holding part twice counts once, and an empty part
  // matches every line.
  int Count(const std::string& part) const {
    std::lock_guard lock(Mutex());
    return static_cast<int>(std::count_if(Lines().begin(), Lines().end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Collect(const char* line) {
    std::lock_guard lock(Mutex());
    Lines().emplace_back(line);
  }
  TraceSink m_previous;
};

}  // namespace orun::test
