/*
 * Runs the video players against a fake video library and timers that move only when a test
 * advances them, so no real stream, window or waiting is involved. A start is only scheduled at
 * first, and the player appears once 100 ms have been advanced. The fake writes library and window
 * calls into one event list, and the tests compare that list to pin the order of steps. It also
 * keeps the callbacks for a closed window and an ended stream, which tests call to play the part
 * of the user or the server.
 */
#include "deskset/CVideoPlayers.h"

#include <gtest/gtest.h>

#include "deskset/tests/FakeUiTimers.h"
#include "deskset/tests/FakeVideo.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using Events = std::vector<std::string>;

// Holds the fakes, the settings and the object under test. The players are declared last and so
// destroyed first, while the timers, the video fake and the settings they refer to still exist.
class VideoPlayersTest : public ::testing::Test {
 protected:
  VideoPlayersTest() {
    settings.serverAddress = "10.1.2.3";
    settings.rtspPort = 8554;
    settings.httpPort = 8080;
    settings.streamingMethod = 3;
    settings.ownClient = 42;
  }

  // The players are made on first use, so a test can change the settings or make the fake fail
  // beforehand. The one fake fills two constructor parameters, which puts both kinds of events
  // into the same list. The lambda hands out the settings as they are at each call, so later
  // changes are seen.
  CVideoPlayers& Players() {
    if (!players) players = std::make_unique<CVideoPlayers>(video, video, timers, [this] { return settings; });
    return *players;
  }

  // Builds the expected address independently of VideoStreamUrl. The fake also files its
  // end-of-stream callbacks under this text.
  static std::string Url(int source) { return "rtsp://10.1.2.3:8554/_client.42_?_client." + std::to_string(source) + "_"; }

  test::CAllTracesOn tracesOn;
  test::CTraceCapture traces;
  test::CFakeVideo video;
  test::CFakeUiTimers timers;
  VideoStreamSettings settings;
  std::unique_ptr<CVideoPlayers> players;
};

TEST_F(VideoPlayersTest, TwoSourcesPlayAtOnceEachInItsOwnWindowAfter100Ms) {
  Players().StartVideo(7);
  // At 99 ms the start is still pending, and the one further millisecond below completes the 100.
  timers.Advance(99);
  EXPECT_FALSE(Players().HasPlayer(7));
  EXPECT_TRUE(Players().IsStartPending(7));
  timers.Advance(1);
  Players().StartVideo(12);
  timers.Advance(100);

  EXPECT_TRUE(Players().HasPlayer(7));
  EXPECT_TRUE(Players().HasPlayer(12));
  // Loading and the instance appear once, before the first window. The second source adds only its
  // own window, pipeline and play.
  EXPECT_EQ(video.events, (Events{"load", "instance", "window 7", "pipeline " + Url(7) + " in 7", "play " + Url(7),
                                  "window 12", "pipeline " + Url(12) + " in 12", "play " + Url(12)}));
  EXPECT_EQ(video.instances.size(), 1u);
}

TEST_F(VideoPlayersTest, OffAndOnAgainMakesANewPlayerInTheSameSlot) {
  Players().StartVideo(7);
  timers.Advance(100);
  Players().StopVideo(7);
  EXPECT_FALSE(Players().HasPlayer(7));
  Players().StartVideo(7);
  timers.Advance(100);

  EXPECT_TRUE(Players().HasPlayer(7));
  // Closing goes in the order stop, release, window, so the pipeline is gone before the window it
  // draws in. The second start loads nothing again and makes no new instance.
  EXPECT_EQ(video.events, (Events{"load", "instance", "window 7", "pipeline " + Url(7) + " in 7", "play " + Url(7),
                                  "stop " + Url(7), "release " + Url(7), "window closed 7", "window 7",
                                  "pipeline " + Url(7) + " in 7", "play " + Url(7)}));
}

TEST_F(VideoPlayersTest, EachStartTracesItsMethodAndTheFirstStartFixesTheTransport) {
  struct Case {
    std::uint8_t option;
    VideoStreamingMethod method;
    const char* trace;
  };
  const Case cases[] = {
      {1, VideoStreamingMethod::RtpOverUdp, "Start Video Streaming .... Streaming Method: RTSP with RTP Over UDP"},
      {2, VideoStreamingMethod::RtpOverHttp,
       "Start Video Streaming .... Streaming Method: RTSP and RTP Over HTTP on port 8081"},
      {0, VideoStreamingMethod::RtpOverRtsp,
       "Start Video Streaming .... Streaming Method: RTSP with RTP Over RTSP on port 8555"},
      {3, VideoStreamingMethod::RtpOverRtsp,
       "Start Video Streaming .... Streaming Method: RTSP with RTP Over RTSP on port 8555"},
      {200, VideoStreamingMethod::RtpOverRtsp,
       "Start Video Streaming .... Streaming Method: RTSP with RTP Over RTSP on port 8555"},
  };
  // Ports other than the fixture's show that the traced numbers come from the settings.
  settings.rtspPort = 8555;
  settings.httpPort = 8081;
  for (const Case& c : cases) {
    // The cast is needed because a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.option));
    settings.streamingMethod = c.option;
    // Options 0, 3 and 200 share one text, so the rise by one is checked and not the total.
    const int before = traces.Count(c.trace);
    Players().StartVideo(1);
    timers.Advance(100);
    EXPECT_EQ(traces.Count(c.trace), before + 1);
  }
  // Every later start used the first start's instance and transport.
  ASSERT_EQ(video.instances.size(), 1u);
  // The first row used option 1, so the transport stays RTP over UDP through the four starts that
  // followed with other options.
  EXPECT_EQ(video.instances[0], (VideoTransport{VideoStreamingMethod::RtpOverUdp, 8081}));

  // A new instance (the program started again) takes the method now set.
  Players().ReleaseAllVideo();
  settings.streamingMethod = 2;
  Players().StartVideo(1);
  timers.Advance(100);
  ASSERT_EQ(video.instances.size(), 2u);
  EXPECT_EQ(video.instances[1], (VideoTransport{VideoStreamingMethod::RtpOverHttp, 8081}));
}

TEST_F(VideoPlayersTest, WithoutTheLibraryNothingStartsAndItIsTracedOnce) {
  // Set before the first call of Players(), so the load fails from the beginning.
  video.loads = false;
  EXPECT_FALSE(Players().IsVideoLoaded());
  Players().StartVideo(7);
  timers.Advance(100);
  // No timer was made at all, so the start is refused at once and not after the delay. The library
  // is asked for once, although both the query and the start needed it.
  EXPECT_EQ(timers.States().size(), 0u);
  EXPECT_EQ(video.events, (Events{"load"}));
  EXPECT_EQ(traces.Count("Video streams are not available"), 1);
}

// Each row lets one step fail. The slot must be usable again afterwards: the second row can reach
// the pipeline only because the instance that failed in the first row is tried again.
TEST_F(VideoPlayersTest, AFailedStepIsTracedByItsCallAndLeavesTheSlotEmpty) {
  struct Case {
    const char* step;
    const char* trace;
    bool keepsPlayer;
  };
  const Case cases[] = {
      {"instance", "***ERROR*** fake_instance_new() failed", false},
      {"pipeline", "***ERROR*** fake_pipeline_new() failed", false},
      // The pipeline that would not play stays until the listen goes off.
      {"play", "***ERROR*** fake_play() failed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    video.failCall = c.step;
    Players().StartVideo(5);
    timers.Advance(100);
    EXPECT_EQ(traces.Count(c.trace), 1);
    EXPECT_EQ(Players().HasPlayer(5), c.keepsPlayer);
    // The close callback of a window is there while the window is open, so a count of 0 shows that
    // no window is left behind by a failed start.
    EXPECT_EQ(video.closeWindow.count(5), c.keepsPlayer ? 1u : 0u);
    // Needed for the row that keeps its player, so that the next start finds an empty slot.
    Players().StopVideo(5);
  }
  video.failCall.clear();
  video.windowsFail = true;
  Players().StartVideo(5);
  timers.Advance(100);
  EXPECT_FALSE(Players().HasPlayer(5));
  EXPECT_EQ(traces.Count("***ERROR*** the video window of client 5 could not be made"), 1);
}

TEST_F(VideoPlayersTest, ClosingTheWindowStopsThatPlayerAndClearsItsSlot) {
  Players().StartVideo(7);
  Players().StartVideo(8);
  timers.Advance(100);
  video.events.clear();
  // Calls what the window would call when the user closes it. The result is the same sequence as a
  // stop, and client 8 is not touched.
  video.closeWindow.at(7)();
  EXPECT_FALSE(Players().HasPlayer(7));
  EXPECT_TRUE(Players().HasPlayer(8));
  EXPECT_EQ(video.events, (Events{"stop " + Url(7), "release " + Url(7), "window closed 7"}));
}

// The reason is chosen from what the end reports. A status from the server goes before the error
// text, a refusal with the relay's own wording is cut to the part after the colon, and 5000 ms
// without a picture is given as 5 s.
TEST_F(VideoPlayersTest, AStreamThatEndsByItselfLeavesItsWindowOpenSayingWhy) {
  const struct {
    const char* name;
    VideoStreamEnd end;
    const char* text;
  } cases[] = {
      {"a camera the relay cannot carry", {false, 0, 503, "Video Not Relayed: JPEG", "Unhandled error"},
       "this camera's video cannot be shown: JPEG"},
      {"another refusal", {false, 0, 503, "Service Unavailable", "Unhandled error"},
       "this camera's video stopped: the server answered 503 Service Unavailable"},
      {"the camera's end of stream", {true, 0, 0, "", ""}, "this camera's video stopped: the camera's stream ended"},
      {"pictures that stopped", {false, 5000, 0, "", ""}, "this camera's video stopped: no picture for 5 s"},
      {"an error", {false, 0, 0, "", "Could not read from resource."},
       "this camera's video stopped: Could not read from resource."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Players().StartVideo(7);
    timers.Advance(100);
    video.events.clear();
    video.endStream.at(Url(7))(c.end);
    EXPECT_TRUE(Players().HasPlayer(7));
    // The message is the only event, so the player is neither stopped nor released until StopVideo
    // below.
    EXPECT_EQ(video.events, (Events{"message 7: " + std::string(c.text)}));
    EXPECT_EQ(traces.Count("Video 7: " + std::string(c.text)), 1);
    Players().StopVideo(7);
  }
}

TEST_F(VideoPlayersTest, AWindowClosedOnAStreamThatStoppedSaysWhyInTheStatusLine) {
  std::vector<std::string> said;
  Players().SetStatusSayer([&](const std::string& text) { said.push_back(text); });
  // Plays one stream for client 7 and closes it. The time without a picture is set after the start
  // and the optional end is reported before the stop, as the stop is what reads them.
  const auto startAndStop = [&](std::int64_t msWithoutPicture, const VideoStreamEnd* end) {
    Players().StartVideo(7);
    timers.Advance(100);
    video.msWithoutPicture = msWithoutPicture;
    if (end != nullptr) video.endStream.at(Url(7))(*end);
    Players().StopVideo(7);
  };
  // One millisecond below the limit still counts as playing, so closing says nothing.
  startAndStop(CVideoPlayers::kStalledMs - 1, nullptr);
  EXPECT_TRUE(said.empty()) << "the operator closed a playing stream";
  // 3500 ms is over the limit and is reported in whole seconds, cut to 3.
  startAndStop(3500, nullptr);
  const VideoStreamEnd refused{false, 0, 503, "Video Not Relayed: H265", "Unhandled error"};
  // Here the time is 0, so the reason can only come from the reported end.
  startAndStop(0, &refused);
  EXPECT_EQ(said, (std::vector<std::string>{"Video 7 closed: this camera's video stopped: no picture for 3 s",
                                            "Video 7 closed: this camera's video cannot be shown: H265"}));
  EXPECT_EQ(traces.Count("Video 7 closed: this camera's video stopped: no picture for 3 s"), 1);
}

TEST_F(VideoPlayersTest, AStopWithinTheDelayCancelsTheStart) {
  Players().StartVideo(7);
  timers.Advance(50);
  Players().StopVideo(7);
  timers.Advance(100);
  EXPECT_FALSE(Players().HasPlayer(7));
  // The library is loaded as soon as a start is asked for, but the instance and window wait for
  // the timer, which the stop cancelled.
  EXPECT_EQ(video.events, (Events{"load"}));
}

TEST_F(VideoPlayersTest, OnlyClientIndexes0To999HaveSlots) {
  // These are the values just outside both ends of the range and one far beyond it. Stopping them
  // must be harmless too.
  for (int index : {-1, 1000, 65535}) {
    Players().StartVideo(index);
    Players().StopVideo(index);
    EXPECT_FALSE(Players().HasPlayer(index));
  }
  EXPECT_EQ(timers.States().size(), 0u);
  Players().StartVideo(999);
  Players().StartVideo(0);
  timers.Advance(100);
  EXPECT_TRUE(Players().HasPlayer(999));
  EXPECT_TRUE(Players().HasPlayer(0));
}

TEST_F(VideoPlayersTest, ReleasingAllStopsEveryPlayerThenReleasesTheInstance) {
  Players().StartVideo(3);
  Players().StartVideo(4);
  timers.Advance(100);
  Players().StartVideo(5);  // still waiting: never starts
  video.events.clear();
  // Destroying the players does the release. Each player goes completely before the next, and the
  // instance goes last because the pipelines were made from it.
  players.reset();
  EXPECT_EQ(video.events, (Events{"stop " + Url(3), "release " + Url(3), "window closed 3", "stop " + Url(4),
                                  "release " + Url(4), "window closed 4", "instance released"}));
  // Client 5's timer must be gone as well, or it would fire into a destroyed object.
  EXPECT_EQ(timers.Running(), 0);
}

// The own client comes first, in the path, and the source client follows after the question mark.
TEST(VideoStreamUrl, NamesOwnAndSourceClients) {
  VideoStreamSettings settings;
  settings.serverAddress = "crossbar.example";
  settings.rtspPort = 554;
  settings.ownClient = 12;
  EXPECT_EQ(VideoStreamUrl(settings, 999), "rtsp://crossbar.example:554/_client.12_?_client.999_");
}

}  // namespace
}  // namespace orun
