#pragma once
// What the video tests share: the test RTSP source (orun-rtsp-source,
// named by ORUN_RTSP_SOURCE) and its output lines, the screen as the X
// server has it (the sinks' native windows included) and whether a picture
// shows a source's colour.
#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DaemonProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WxScreenshot.h"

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

// orun-rtsp-source serving requester's streams on free RTSP and HTTP-tunnel ports.
struct CTestRtspSource {
  void Start(int requester, const std::string& logFile) {
    const char* program = std::getenv("ORUN_RTSP_SOURCE");
    ASSERT_NE(program, nullptr) << "ORUN_RTSP_SOURCE names orun-rtsp-source";
    rtspPort = FreeTcpPort();
    httpPort = FreeTcpPort();
    logPath = logFile;
    process.Start({program, "--port", std::to_string(rtspPort), "--http-port", std::to_string(httpPort), "--requester",
                   std::to_string(requester)},
                  {}, logPath);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(logPath).find("RTSP on port") != std::string::npos; }))
        << process.LogTail();
  }
  std::string Output() const { return ReadFile(logPath); }

  CDaemonProcess process;
  std::string logPath;
  std::uint16_t rtspPort = 0;
  std::uint16_t httpPort = 0;
};

// Whether the middle of the screen's area shows rgb (H.264 and the colour
// conversions leave it a little off).
inline bool ShowsColour(const wxRect& area, std::uint32_t rgb) {
  const wxImage image = GrabScreen(area);
  if (!image.IsOk()) return false;
  const int x = image.GetWidth() / 2;
  const int y = image.GetHeight() / 2;
  const int expected[] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  const int seen[] = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(expected[i] - seen[i]) > 48) return false;
  }
  return true;
}

}  // namespace orun::test
