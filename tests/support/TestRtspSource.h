#pragma once
// The test RTSP source (orun-rtsp-source, named by ORUN_RTSP_SOURCE) on
// free RTSP and HTTP-tunnel ports, and its output lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DaemonProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/WaitFor.h"

namespace orun::test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline int CountLines(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// orun-rtsp-source serving requester's streams; extra: more of its arguments
// ("--audio", "--seconds", "N").
struct CTestRtspSource {
  void Start(int requester, const std::string& logFile, const std::vector<std::string>& extra = {}) {
    const char* program = std::getenv("ORUN_RTSP_SOURCE");
    ASSERT_NE(program, nullptr) << "ORUN_RTSP_SOURCE names orun-rtsp-source";
    rtspPort = FreeTcpPort();
    httpPort = FreeTcpPort();
    logPath = logFile;
    arguments = {program, "--port", std::to_string(rtspPort), "--http-port", std::to_string(httpPort),
                 "--requester", std::to_string(requester)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    Run();
  }
  // A camera restart: stopped, then started again on the same ports.
  void Restart() {
    process.Stop();
    Run();
  }
  std::string Output() const { return ReadFile(logPath); }

  CDaemonProcess process;
  std::string logPath;
  std::uint16_t rtspPort = 0;
  std::uint16_t httpPort = 0;

 private:
  void Run() {
    const int started = CountLines(ReadFile(logPath), "RTSP on port");
    process.Start(arguments, {}, logPath);
    ASSERT_TRUE(WaitFor([&] { return CountLines(ReadFile(logPath), "RTSP on port") > started; }))
        << process.LogTail();
  }
  std::vector<std::string> arguments;
};

}  // namespace orun::test
