// The video service on the real GStreamer pipeline under a virtual display:
// orun-rtsp-source serves two sources in two colours; for each streaming
// method (UDP, TCP interleaved, the HTTP tunnel) both play at once, each in
// its own frame, photographed into the test's output folder, and the
// source's SETUP lines show the transport the method asked for.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "deskset/CVideoPlayers.h"
#include "deskset/gui_tests/ScreenGrab.h"
#include "deskset/wx/CWxUiTimerFactory.h"
#include "deskset/wx/CWxVideoWindowFactory.h"
#include "platform/PlatformLog.h"
#include "platform/video/CGstVideoPipelineFactory.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WxScreenshot.h"
#include "tools/rtspsource/SourceStream.h"

namespace orun {
namespace {

constexpr int kOwnClient = 4;
constexpr int kSources[] = {7, 8};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int CountLines(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

wxFrame* VideoFrame(int source) {
  const wxString title = wxString::Format("Video %d", source);
  for (wxWindow* window : wxTopLevelWindows) {
    auto* frame = dynamic_cast<wxFrame*>(window);
    if (frame != nullptr && frame->GetTitle() == title && !frame->IsBeingDeleted()) return frame;
  }
  return nullptr;
}

// The screen in rect as an image.
wxImage GrabScreen(const wxRect& rect) {
  std::vector<unsigned char> rgb;
  if (!test::GrabScreenRgb(rect.x, rect.y, rect.width, rect.height, rgb)) return {};
  wxImage image(rect.width, rect.height, false);
  std::copy(rgb.begin(), rgb.end(), image.GetData());
  return image;
}

// Whether the middle of the frame's picture shows rgb (H.264 and the colour
// conversions leave it a little off).
bool ShowsColour(wxFrame& frame, std::uint32_t rgb) {
  wxWindowList& children = frame.GetChildren();
  if (children.IsEmpty()) return false;
  const wxImage image = GrabScreen(children.GetFirst()->GetData()->GetScreenRect());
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

void PhotographScreen(const std::string& name) { test::SaveGuiImage(GrabScreen(wxRect(0, 0, 760, 300)), name); }

class VideoStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ORUN_RTSP_SOURCE");
    ASSERT_NE(program, nullptr) << "ORUN_RTSP_SOURCE names orun-rtsp-source";
    rtspPort = test::FreeTcpPort();
    httpPort = test::FreeTcpPort();
    logPath = folder / "rtsp-source.log";
    source.Start({program, "--port", std::to_string(rtspPort), "--http-port", std::to_string(httpPort), "--requester",
                  std::to_string(kOwnClient)},
                 {}, logPath);
    ASSERT_TRUE(test::PumpUntil([&] { return ReadFile(logPath).find("RTSP on port") != std::string::npos; }))
        << source.LogTail();
  }

  VideoStreamSettings Settings(std::uint8_t method) const {
    VideoStreamSettings settings;
    settings.serverAddress = "127.0.0.1";
    settings.rtspPort = rtspPort;
    settings.httpPort = httpPort;
    settings.streamingMethod = method;
    settings.ownClient = kOwnClient;
    return settings;
  }

  test::CTempFolder folder;
  test::CDaemonProcess source;
  std::string logPath;
  std::uint16_t rtspPort = 0;
  std::uint16_t httpPort = 0;
  CGstVideoPipelineFactory pipelines;
  CWxVideoWindowFactory windows;
  CWxUiTimerFactory timers;
};

TEST_F(VideoStreams, BothSourcesPlayInTheirColoursForEachStreamingMethod) {
  struct Case {
    std::uint8_t method;
    const char* transport;
    const char* name;
  };
  const Case cases[] = {{1, "UDP", "udp"}, {3, "TCP interleaved", "tcp"}, {2, "HTTP tunnel", "http"}};
  test::CTraceCapture traces;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One service per method: the method is fixed by its first start.
    CVideoPlayers players(pipelines, windows, timers, [&] { return Settings(c.method); });
    ASSERT_TRUE(players.IsVideoLoaded());
    const int setupsBefore = CountLines(ReadFile(logPath), c.transport);
    for (const int n : kSources) players.StartVideo(n);
    ASSERT_TRUE(test::PumpUntil([&] { return VideoFrame(kSources[0]) && VideoFrame(kSources[1]); }));
    VideoFrame(kSources[0])->Move(20, 20);
    VideoFrame(kSources[1])->Move(400, 20);
    for (const int n : kSources) {
      EXPECT_TRUE(players.HasPlayer(n));
      wxFrame* frame = VideoFrame(n);
      EXPECT_TRUE(test::PumpUntil([&] { return ShowsColour(*frame, SourceColourRgb(n)); }))
          << "source " << n << "\n" << source.LogTail() << traces.All();
    }
    PhotographScreen("video-streams-" + std::string(c.name) + ".png");
    EXPECT_EQ(CountLines(ReadFile(logPath), c.transport) - setupsBefore, 2) << ReadFile(logPath);
    for (const int n : kSources) players.StopVideo(n);
    EXPECT_TRUE(test::PumpUntil([] { return !VideoFrame(kSources[0]) && !VideoFrame(kSources[1]); }));
  }
  for (const int n : kSources) {
    const std::string query = "STREAM _client." + std::to_string(n) + "_";
    EXPECT_EQ(CountLines(ReadFile(logPath), query), 3) << ReadFile(logPath);
  }
}

TEST_F(VideoStreams, ClosingAFrameStopsItsPlayer) {
  CVideoPlayers players(pipelines, windows, timers, [&] { return Settings(3); });
  players.StartVideo(kSources[0]);
  ASSERT_TRUE(test::PumpUntil([&] { return VideoFrame(kSources[0]) != nullptr; }));
  VideoFrame(kSources[0])->Close();
  EXPECT_TRUE(test::PumpUntil([&] { return !VideoFrame(kSources[0]); }));
  EXPECT_FALSE(players.HasPlayer(kSources[0]));
}

std::vector<std::string> g_platformLines;
std::thread::id g_platformLineThread;

void CollectPlatformLine(const char* line) {
  g_platformLines.emplace_back(line);
  g_platformLineThread = std::this_thread::get_id();
}

TEST_F(VideoStreams, AStreamErrorIsTracedOnTheUserInterfaceThreadAndEndsThatStream) {
  SetPlatformLogHook(&CollectPlatformLine);
  const std::uint16_t closedPort = test::FreeTcpPort();  // nothing listens there
  CVideoPlayers players(pipelines, windows, timers, [&] {
    VideoStreamSettings settings = Settings(3);
    settings.rtspPort = closedPort;
    return settings;
  });
  players.StartVideo(kSources[0]);
  const bool traced = test::PumpUntil([] { return !g_platformLines.empty(); });
  SetPlatformLogHook(nullptr);
  ASSERT_TRUE(traced);
  EXPECT_NE(g_platformLines.front().find("***ERROR*** video stream rtsp://127.0.0.1:" + std::to_string(closedPort)),
            std::string::npos)
      << g_platformLines.front();
  EXPECT_EQ(g_platformLineThread, std::this_thread::get_id());
  // The listen stays latched: the slot keeps its ended player until the stop.
  EXPECT_TRUE(players.HasPlayer(kSources[0]));
  players.StopVideo(kSources[0]);
  EXPECT_FALSE(players.HasPlayer(kSources[0]));
}

}  // namespace
}  // namespace orun
