#pragma once
// Collects the trace lines written while it lives (tests only; one at a time).
#include <string>
#include <vector>

#include "common/Trace.h"

namespace orun::test {

class CTraceCapture {
 public:
  CTraceCapture() {
    Lines().clear();
    SetDebugLogSink(&Sink);
  }
  ~CTraceCapture() { SetDebugLogSink(nullptr); }
  CTraceCapture(const CTraceCapture&) = delete;
  CTraceCapture& operator=(const CTraceCapture&) = delete;

  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& line : Lines()) n += line.find(part) != std::string::npos;
    return n;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Sink(const char* line) { Lines().emplace_back(line); }
};

}  // namespace orun::test
