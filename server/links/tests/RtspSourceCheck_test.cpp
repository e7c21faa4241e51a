/*
 * Drives CheckRtspSource over a single stream pair, with recording actions in place of a real
 * pull. A test puts the pair in a state, calls Check with a source's setting, then reads which
 * actions were asked for and which state was left. The pair and the records keep their values
 * between calls, so the order of the calls matters and a record is reset before its absence is
 * tested.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/links/CRtspStreamPairs.h"
#include "server/links/CStreamQueueSource.h"
#include "server/links/RtspSourceCheck.h"

namespace orun {
namespace {

class RtspSourceCheckTest : public ::testing::Test {
 protected:
  struct Pulled {
    std::string url;
    std::uint16_t tunnelPort;
  };
  void Check(const RtspSourceSetting& setting, bool online = false) {
    RtspSourceActions actions;
    actions.pull = [&](tagRtspStreamPair& pair, const std::string& url, std::uint16_t tunnelPort) {
      m_pulled = Pulled{url, tunnelPort};
      pair.state = kRtspPairConnecting;  // as a client that was made does
    };
    actions.setOnline = [&](bool on) { m_online = on; };
    actions.endSilent = [&](tagRtspStreamPair&, std::uint64_t silentMs) { m_ended = silentMs; };
    // The time is handed in as a fixed number, so silences of any length are tested without
    // waiting.
    CheckRtspSource(*m_pair, setting, online, actions, m_nowMs);
  }

  CRtspStreamPairs m_pairs;
  tagRtspStreamPair* m_pair = m_pairs.Pair(7);
  // An empty optional means that the action was not called, which differs from a call with false
  // or 0.
  std::optional<Pulled> m_pulled;
  std::optional<bool> m_online;
  std::optional<std::uint64_t> m_ended;
  std::uint64_t m_nowMs = 100000;
};

TEST_F(RtspSourceCheckTest, ANewSourceIsPulledOverUdpOrTunnelledByItsMethod) {
  const struct {
    std::uint8_t method;
    std::uint16_t httpPort;
    std::uint16_t tunnel;
  } cases[] = {{0, 9000, 0}, {1, 9000, 0}, {2, 9000, 9000}, {2, 0, 8080}};
  for (const auto& c : cases) {
    // The previous case's pull left the pair connecting, so it is put back to having no client.
    m_pair->state = kRtspPairNoClient;
    m_pulled.reset();
    Check({"Cam", "10.0.0.5/live", c.method, c.httpPort});
    ASSERT_TRUE(m_pulled);
    EXPECT_EQ(m_pulled->url, "rtsp://10.0.0.5/live");
    EXPECT_EQ(m_pulled->tunnelPort, c.tunnel) << int(c.method);
    EXPECT_EQ(m_pair->name, "Cam");
  }
  m_pair->state = kRtspPairNoClient;
  m_pulled.reset();
  Check({"Cam", "", 1, 0});
  EXPECT_FALSE(m_pulled) << "no URI, no pull";
}

TEST_F(RtspSourceCheckTest, PlayingShowsOnLineAndAStoppedPullWaitsForViewersOrStartsAfresh) {
  m_pair->state = kRtspPairPlaying;
  Check({"Cam", "h/x", 1, 0}, false);
  EXPECT_EQ(m_online, std::optional<bool>(true));
  // The second check is told that the source is on line already, and must not report it again.
  m_online.reset();
  Check({"Cam", "h/x", 1, 0}, true);
  EXPECT_FALSE(m_online);

  m_pair->state = kRtspPairStopped;
  Check({"Cam", "h/x", 1, 0});
  EXPECT_EQ(m_pair->state.load(), kRtspPairNoClient) << "never received: off line, tried afresh";
  EXPECT_EQ(m_online, std::optional<bool>(false));

  // A codec name marks the source as received once, and this alone turns the outcome of a stop
  // from a fresh try into a wait for viewers.
  m_pair->videoQueue->SetCodecName("H264");
  m_pair->url = "rtsp://h/x";
  m_pair->state = kRtspPairStopped;
  Check({"Cam", "h/x", 1, 0});
  EXPECT_EQ(m_pair->state.load(), kRtspPairWaitingForViewers);
  Check({"Cam", "h/x", 1, 0});
  EXPECT_FALSE(m_pulled) << "nobody watches";
  CStreamQueueSource viewer(*m_pair->videoQueue, "video");
  Check({"Cam", "h/x", 1, 0});
  ASSERT_TRUE(m_pulled) << "a viewer brings the pull back";
  EXPECT_EQ(m_pulled->url, "rtsp://h/x");
}

TEST_F(RtspSourceCheckTest, APlayingPullThatReceivesNothingIsEnded) {
  m_pair->state = kRtspPairPlaying;
  const struct {
    std::uint64_t lastFrameMs;
    std::optional<std::uint64_t> ended;
  } cases[] = {{m_nowMs, std::nullopt},
               {m_nowMs - kSilentPullMs + 1, std::nullopt},
               {m_nowMs - kSilentPullMs, kSilentPullMs},
               {m_nowMs - 60000, 60000},
               {m_nowMs + 5, std::nullopt}};  // a frame stored after the clock was read
  for (const auto& c : cases) {
    m_ended.reset();
    m_pair->lastFrameMs = c.lastFrameMs;
    Check({"Cam", "h/x", 1, 0}, true);
    EXPECT_EQ(m_ended, c.ended) << c.lastFrameMs;
  }
  m_pair->state = kRtspPairConnecting;
  m_ended.reset();
  Check({"Cam", "h/x", 1, 0}, true);
  EXPECT_FALSE(m_ended) << "only a playing pull";
}

}  // namespace
}  // namespace orun
