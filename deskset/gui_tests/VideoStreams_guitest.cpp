// The video service on the real GStreamer pipeline under a virtual display:
// orun-rtsp-source serves two sources in two colours; for each streaming
// method (UDP, TCP interleaved, the HTTP tunnel) both play at once, each in
// its own frame, photographed into the test's output folder, and the
// source's SETUP lines show the transport the method asked for.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <thread>

#include "deskset/CVideoPlayers.h"
#include "deskset/gui_tests/VideoTestSupport.h"
#include "deskset/wx/CWxPanelVideo.h"
#include "deskset/wx/CWxUiTimerFactory.h"
#include "deskset/wx/CWxVideoWindowFactory.h"
#include "platform/PlatformLog.h"
#include "platform/video/CGstVideoPipelineFactory.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WxScreenshot.h"
#include "tools/rtspsource/SourceStream.h"

namespace orun {
namespace {

// Goes both to the test source when it starts and into the service's settings, so the two sides
// agree on who is asking.
constexpr int kOwnClient = 4;
// These numbers show up again in the frame titles, in the source's colours and in the stream names
// that it logs.
constexpr int kSources[] = {7, 8};

// Finds a source's frame by its title, or null when there is none. Frames on their way out are
// passed over: wx keeps a destroyed frame in the list until it is really deleted, and waits for a
// frame to go would otherwise see it too long.
wxFrame* VideoFrame(int source) {
  const wxString title = wxString::Format("Video %d", source);
  for (wxWindow* window : wxTopLevelWindows) {
    auto* frame = dynamic_cast<wxFrame*>(window);
    if (frame != nullptr && frame->GetTitle() == title && !frame->IsBeingDeleted()) return frame;
  }
  return nullptr;
}

// Whether the middle of the frame's picture shows rgb.
bool ShowsColour(wxFrame& frame, std::uint32_t rgb) {
  // The first child is the window the picture is drawn in. Its screen area is sampled rather than
  // the frame's, and a frame without children shows nothing yet.
  wxWindowList& children = frame.GetChildren();
  return !children.IsEmpty() && test::ShowsColour(children.GetFirst()->GetData()->GetScreenRect(), rgb);
}

// The area holds both frames of a test: pictures 320 wide placed at 20 and 400 end at about 340
// and 720.
void PhotographScreen(const std::string& name) { test::SaveGuiImage(test::GrabScreen(wxRect(0, 0, 760, 300)), name); }

// Each test gets a freshly started source, and a failed start ends the test before its body. The
// factories are members, so they outlive the players that a test body creates, and the folder
// outlives the source that logs into it.
class VideoStreams : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(source.Start(kOwnClient, folder / "rtsp-source.log")); }

  // The ports come from the running source, so this may only be called after SetUp. Tests pass it
  // in a lambda, which the service calls when it wants its settings.
  VideoStreamSettings Settings(std::uint8_t method) const {
    VideoStreamSettings settings;
    settings.serverAddress = "127.0.0.1";
    settings.rtspPort = source.rtspPort;
    settings.httpPort = source.httpPort;
    settings.streamingMethod = method;
    settings.ownClient = kOwnClient;
    return settings;
  }

  test::CTempFolder folder;
  test::CTestRtspSource source;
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
    // The source's output grows over all three methods, so only the lines added during this round
    // may be counted.
    const int setupsBefore = test::CountLines(source.Output(), c.transport);
    for (const int n : kSources) players.StartVideo(n);
    // The frames need not exist as soon as StartVideo returns. This is an assertion because the
    // next lines dereference both.
    ASSERT_TRUE(test::PumpUntil([&] { return VideoFrame(kSources[0]) && VideoFrame(kSources[1]); }));
    // Set side by side, since the colours are read from the screen and an overlapping frame would
    // hide its neighbour's picture.
    VideoFrame(kSources[0])->Move(20, 20);
    VideoFrame(kSources[1])->Move(400, 20);
    for (const int n : kSources) {
      EXPECT_TRUE(players.HasPlayer(n));
      wxFrame* frame = VideoFrame(n);
      EXPECT_TRUE(test::PumpUntil([&] { return ShowsColour(*frame, SourceColourRgb(n)); }))
          << "source " << n << "\n" << source.process.LogTail() << traces.All();
    }
    PhotographScreen("video-streams-" + std::string(c.name) + ".png");
    // One SETUP line for each of the two sources, naming the expected transport; a fallback to
    // another transport would leave the count short.
    EXPECT_EQ(test::CountLines(source.Output(), c.transport) - setupsBefore, 2) << source.Output();
    for (const int n : kSources) players.StopVideo(n);
    // The next round looks for the same titles, so the old frames have to be gone before it
    // starts.
    EXPECT_TRUE(test::PumpUntil([] { return !VideoFrame(kSources[0]) && !VideoFrame(kSources[1]); }));
  }
  for (const int n : kSources) {
    const std::string query = "STREAM _client." + std::to_string(n) + "_";
    // One request for each of the three methods: more would mean that a stream was asked for
    // again, fewer that one was never asked for.
    EXPECT_EQ(test::CountLines(source.Output(), query), 3) << source.Output();
  }
}

TEST_F(VideoStreams, ClosingAFrameStopsItsPlayer) {
  CVideoPlayers players(pipelines, windows, timers, [&] { return Settings(3); });
  players.StartVideo(kSources[0]);
  ASSERT_TRUE(test::PumpUntil([&] { return VideoFrame(kSources[0]) != nullptr; }));
  // Closes the frame as a user would, without StopVideo. The player has to go with it, unlike
  // after a stream error, where it stays until it is stopped.
  VideoFrame(kSources[0])->Close();
  EXPECT_TRUE(test::PumpUntil([&] { return !VideoFrame(kSources[0]); }));
  EXPECT_FALSE(players.HasPlayer(kSources[0]));
}

TEST_F(VideoStreams, ThePanelsSourcesPlayInFramesOfThePanelUntilThePanelReleasesThem) {
  auto* panel = new wxFrame(nullptr, wxID_ANY, "Panel", wxPoint(0, 400), wxSize(300, 200));
  panel->Show();
  {
    // The block ends the video service while the panel still lives, so the checks after it can
    // tell the frames' end from the panel's.
    CWxPanelVideo video(*panel, timers, [&] { return Settings(3); });
    ASSERT_TRUE(video.Service().IsVideoLoaded());
    video.Service().StartVideo(kSources[0]);
    ASSERT_TRUE(test::PumpUntil([&] { return VideoFrame(kSources[0]) != nullptr; }));
    wxFrame& frame = *VideoFrame(kSources[0]);
    // A child of the panel still counts as a top-level window, which is why VideoFrame finds it by
    // title.
    EXPECT_EQ(frame.GetParent(), panel);
    frame.Move(20, 20);
    EXPECT_TRUE(test::PumpUntil([&] { return ShowsColour(frame, SourceColourRgb(kSources[0])); }))
        << source.process.LogTail();
  }
  // What the main window's destruction does: the frames go, the panel stays until after.
  EXPECT_TRUE(test::PumpUntil([] { return !VideoFrame(kSources[0]); }));
  EXPECT_FALSE(panel->IsBeingDeleted());
  panel->Destroy();
}

TEST_F(VideoStreams, ACamerasWholePictureIsScaledIntoItsWindowWhateverTheSink) {
  // A camera's 640x480 bars in the 320x240 window: under Xvfb there is no
  // XVideo port, so the sink is ximagesink, which does not scale by itself.
  test::CTestRtspSource camera;
  // A second source beside the fixture's, started with its bars picture. Only its RTSP port is put
  // into the settings, as method 3 runs over that connection.
  ASSERT_NO_FATAL_FAILURE(camera.Start(kOwnClient, folder / "camera.log", {"--bars"}));
  CVideoPlayers players(pipelines, windows, timers, [&] {
    VideoStreamSettings settings = Settings(3);
    settings.rtspPort = camera.rtspPort;
    return settings;
  });
  players.StartVideo(kSources[0]);
  ASSERT_TRUE(test::PumpUntil([&] { return VideoFrame(kSources[0]) != nullptr; }));
  wxFrame& frame = *VideoFrame(kSources[0]);
  frame.Move(20, 20);
  wxWindowList& children = frame.GetChildren();
  ASSERT_FALSE(children.IsEmpty());
  wxWindow& picture = *children.GetFirst()->GetData();
  EXPECT_TRUE(test::PumpUntil([&] { return test::ShowsWholeBars(picture.GetScreenRect()); }))
      << camera.process.LogTail();
  PhotographScreen("video-streams-bars.png");
  players.StopVideo(kSources[0]);
}

// The log hook is a plain function pointer that carries no context, so what it collects has to
// live at file level.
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
  // The hook is taken out before anything is asserted, so that a failure which leaves the test
  // early cannot leave it installed for later tests.
  SetPlatformLogHook(nullptr);
  ASSERT_TRUE(traced);
  EXPECT_NE(g_platformLines.front().find("***ERROR*** video stream rtsp://127.0.0.1:" + std::to_string(closedPort)),
            std::string::npos)
      << g_platformLines.front();
  // GStreamer reports errors from its own threads. The test body runs on the user interface
  // thread, so equal ids show that the error was handed over before it was traced.
  EXPECT_EQ(g_platformLineThread, std::this_thread::get_id());
  // The listen stays latched: the slot keeps its ended player until the stop.
  EXPECT_TRUE(players.HasPlayer(kSources[0]));
  players.StopVideo(kSources[0]);
  EXPECT_FALSE(players.HasPlayer(kSources[0]));
}

}  // namespace
}  // namespace orun
