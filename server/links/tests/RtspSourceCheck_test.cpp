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
    CheckRtspSource(*m_pair, setting, online, actions);
  }

  CRtspStreamPairs m_pairs;
  tagRtspStreamPair* m_pair = m_pairs.Pair(7);
  std::optional<Pulled> m_pulled;
  std::optional<bool> m_online;
};

TEST_F(RtspSourceCheckTest, ANewSourceIsPulledOverUdpOrTunnelledByItsMethod) {
  const struct {
    std::uint8_t method;
    std::uint16_t httpPort;
    std::uint16_t tunnel;
  } cases[] = {{0, 9000, 0}, {1, 9000, 0}, {2, 9000, 9000}, {2, 0, 8080}};
  for (const auto& c : cases) {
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
  m_online.reset();
  Check({"Cam", "h/x", 1, 0}, true);
  EXPECT_FALSE(m_online);

  m_pair->state = kRtspPairStopped;
  Check({"Cam", "h/x", 1, 0});
  EXPECT_EQ(m_pair->state.load(), kRtspPairNoClient) << "never received: off line, tried afresh";
  EXPECT_EQ(m_online, std::optional<bool>(false));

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

}  // namespace
}  // namespace orun
