#pragma once
// Board-layer tests run each case in a child process of its own: the layer
// is process-wide and the loader reads LD_LIBRARY_PATH only when a program
// starts. The child re-runs the test with the simulated board's folder on
// the path; its failures come back as its standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/log/Trace.h"
#include "tools/boardsim/BoardSimControl.h"

namespace orun::boardtest {

inline std::mutex& TraceLock() {
  static std::mutex lock;
  return lock;
}
inline std::vector<std::string>& TraceLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void CaptureTrace(const char* line) {
  std::lock_guard guard(TraceLock());
  TraceLines().emplace_back(line);
}
inline void ClearTraces() {
  std::lock_guard guard(TraceLock());
  TraceLines().clear();
}
// A trace line that ends with text (lines carry a prefix).
inline bool HasTrace(const std::string& text) {
  std::lock_guard guard(TraceLock());
  for (const std::string& line : TraceLines()) {
    if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
  }
  return false;
}

inline std::string Control(const std::string& command) {
  std::string reply;
  boardsim::SendControlCommand(boardsim::ControlSocketPath(), command, reply);
  return reply;
}
inline std::string Dump() { return Control("dump"); }

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs scenario in a child with the simulator's folder (a name under the
// simulator's build folder, or an absent one) and boards; the scenario
// returns its failures, empty when it passed.
inline void ExpectInChild(const std::string& folder, const std::string& boards,
                          const std::function<std::string()>& scenario) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("LD_LIBRARY_PATH", (std::string(ORUN_BOARDSIM_FOLDER) + "/" + folder).c_str(), 1);
  setenv("ORUN_BOARDSIM_BOARDS", boards.c_str(), 1);
  setenv("ORUN_BOARDSIM_SOCKET", ("/tmp/orun-boardtest-" + std::to_string(getpid()) + ".sock").c_str(), 1);
  EXPECT_EXIT(
      {
        SetDebugLogSink(&CaptureTrace);
        const std::string failures = scenario();
        unlink(boardsim::ControlSocketPath().c_str());
        if (!failures.empty()) {
          std::fprintf(stderr, "%s\n", failures.c_str());
          _exit(1);
        }
        // _exit, not _Exit: a sanitizer reports its findings in the exit status there.
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Collects failures in a scenario.
class Failures {
 public:
  void Expect(bool ok, const std::string& what) {
    if (!ok) m_text += what + "\n";
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

}  // namespace orun::boardtest
