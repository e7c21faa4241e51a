// The periodic check over a real configuration store pulls the test source
// of an enabled RTSP video source label and shows it on line; a disabled one
// is never pulled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "server/config/CConfigurationData.h"
#include "server/links/CLiveMediaThread.h"
#include "server/links/CRTSPThread.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/CStreamQueue.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/RtspSourceWalk.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/RawRtspCamera.h"
#include "server/session/CSessionTables.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// Makes a label of the RTSP video source type and fills in its options. A failed ASSERT here
// leaves only this helper, not the test that called it.
void AddSource(CConfigurationData& config, int client, const std::string& name, const std::string& uri, bool disabled) {
  const std::int16_t id = config.AllocateLabel(kSystemLocal, 0, kKindClient, client);
  ASSERT_GE(id, 0);
  config.SetClientType(id, kRtspVideoSourceType);
  config.SetSelectorNames(id, kSelectorNameMain, name);
  config.SetLabelDisabled(id, disabled);
  // The options must exist before the next line, which uses the client's entry without a check.
  config.InitClientOptions(client);
  tagRtspClientOptions& rtsp = config.ClientOptions().Get(client)->rtsp;
  // Method 1 is a pull without an HTTP tunnel.
  rtsp.streamingMethod = 1;
  // At most one byte less than the field is copied, so a longer URI is cut and the field's last
  // byte is not written here.
  std::strncpy(rtsp.rtspUri, uri.c_str(), sizeof rtsp.rtspUri - 1);
}

// The test source, and a store whose client 4 ("Gate") is an RTSP video
// source on it and client 5 ("Yard") a disabled one.
class RtspSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORUN_SKIP_GSTREAMER_UNDER_TSAN();
    // The last argument 0 keeps a program already named in the environment. This must come before
    // the source is started.
    setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
    m_source.Start(4, m_folder.Path() + "source.log");
    m_uri = "127.0.0.1:" + std::to_string(m_source.rtspPort) + "/_client.4_";
    for (int client = 0; client < 4; ++client) m_config.AllocateLabel(kSystemLocal, 0, kKindClient, client);
    // Both labels name the same working URI, so the disabled flag is what keeps client 5 from
    // being pulled.
    AddSource(m_config, 4, "Gate", m_uri, false);
    AddSource(m_config, 5, "Yard", m_uri, true);
  }

  // Members are destroyed in reverse order, so the source goes before the folder that holds its
  // log.
  test::CTempFolder m_folder;
  test::CTestRtspSource m_source;
  std::string m_uri;
  CConfigurationData m_config{std::string()};
  CSessionTables m_tables;
};

TEST_F(RtspSourcesTest, PullsAnEnabledSourceAndShowsItOnLineButNeverADisabledOne) {
  CRtspStreamPairs pairs;
  test::CMediaThread media;
  // The check runs on the media thread, with that thread's context for the pulls it starts. The
  // states are read straight after it, so Run has to return only when the check is done.
  const auto check = [&] { media.Run([&] { CheckRtspSources(pairs, m_config, m_tables, media.Context()); }); };

  check();
  EXPECT_EQ(pairs.Pair(4)->state.load(), kRtspPairConnecting);
  EXPECT_EQ(pairs.Pair(4)->url, "rtsp://" + m_uri);
  EXPECT_EQ(pairs.Pair(4)->name, "Gate");
  EXPECT_EQ(pairs.Pair(5)->state.load(), kRtspPairNoClient);
  ASSERT_TRUE(test::WaitFor([&] { return pairs.Pair(4)->state.load() == kRtspPairPlaying; }));
  // Playing alone does not put the client on line; the next check sees the state and records it in
  // the tables.
  EXPECT_FALSE(m_tables.IsOnline(4));
  check();
  EXPECT_TRUE(m_tables.IsOnline(4)) << "on line once playing";
  EXPECT_EQ(pairs.Pair(4)->videoQueue->CodecName(), "H264");
  EXPECT_FALSE(m_tables.IsOnline(5));
  EXPECT_EQ(pairs.Pair(5)->state.load(), kRtspPairNoClient);
  // The shutdown leaves the pair stopped. The check that follows finds a codec in its queue and
  // makes it wait for viewers instead of pulling at once.
  media.Run([&] { pairs.Pair(4)->client->ShutdownStream(); });
  check();
  EXPECT_EQ(pairs.Pair(4)->state.load(), kRtspPairWaitingForViewers) << "a codec was received: waits for viewers";
}

TEST_F(RtspSourcesTest, TheMediaThreadChecksAtItsStartAndEveryTwoSecondsAndEndsItsPullsWhenItStops) {
  CRtspStreamPairs pairs;
  CLiveMediaThread thread(pairs);
  thread.Configure({test::FreeTcpPort(), test::FreeTcpPort(), "127.0.0.1", &m_config, &m_tables});
  ASSERT_TRUE(thread.Start());
  // This takes at least two checks: one starts the pull, and a later one finds it playing. Nothing
  // in the test calls the check itself, so both come from the thread.
  EXPECT_TRUE(test::WaitFor([&] { return m_tables.IsOnline(4); })) << "pulled at the start, on line at a later check";
  thread.Stop();
  // Stop must have ended the pull by the time it returns, so the state and the cleared client are
  // read without waiting. The pairs are declared before the thread because it refers to them until
  // it is destroyed.
  EXPECT_EQ(pairs.Pair(4)->state.load(), kRtspPairStopped);
  EXPECT_EQ(pairs.Pair(4)->client, nullptr);
}

// Client 6's camera answers the DESCRIBE with a header line that never
// ends: the media thread's stop (Crossbar's) still ends both pulls within
// the bound.
TEST_F(RtspSourcesTest, TheMediaThreadStopsWithinItsBoundWhileACameraSendsAHeaderLineWithoutEnd) {
  test::CRawRtspCamera camera;
  const std::uint16_t port = camera.Listen();
  ASSERT_NE(port, 0);
  AddSource(m_config, 6, "Dock", "127.0.0.1:" + std::to_string(port) + "/cam", false);
  CRtspStreamPairs pairs;
  CLiveMediaThread thread(pairs);
  thread.Configure({test::FreeTcpPort(), test::FreeTcpPort(), "127.0.0.1", &m_config, &m_tables});
  ASSERT_TRUE(thread.Start());
  std::string cseq;
  // The camera answers up to the DESCRIBE and keeps that request's CSeq, which the endless answer
  // is then sent with.
  ASSERT_FALSE(camera.AnswerUntilDescribe(&cseq).empty());
  ASSERT_TRUE(camera.SendEndlessHeaderLine(cseq)) << camera.SentBytes() << " bytes sent";
  EXPECT_TRUE(test::WaitFor([&] { return m_tables.IsOnline(4); })) << "the well-behaved camera plays beside it";
  // Client 6's pull is still in the middle of an answer when the stop is timed, so a stop that
  // waited for the answer's end would miss the bound.
  const long tookMs =
      test::MillisecondsToEnd([&] { thread.Stop(); }, test::kHeldPullEndBoundMs, [&] { camera.Close(); });
  EXPECT_LT(tookMs, test::kHeldPullEndBoundMs) << "the media thread's stop";
  // Both the playing pull and the held one must be ended, with their clients gone.
  for (const int client : {4, 6}) {
    EXPECT_EQ(pairs.Pair(client)->state.load(), kRtspPairStopped) << client;
    EXPECT_EQ(pairs.Pair(client)->client, nullptr) << client;
  }
}

TEST_F(RtspSourcesTest, TheRtspThreadStartsTheMediaThreadAndStopsItWithItsLines) {
  test::CTraceCapture trace;
  CRTSPThread rtsp;
  // The same thread object is configured and started twice, while the trace capture spans both
  // runs.
  for (int run = 0; run < 2; ++run) {  // a restart starts it all again
    const std::uint16_t rtspPort = test::FreeTcpPort();
    rtsp.Configure({rtspPort, test::FreeTcpPort(), "127.0.0.1", &m_config, &m_tables});
    ASSERT_TRUE(rtsp.Start());
    EXPECT_TRUE(test::WaitFor([&] {
      // Each run asks for a free port again and looks for its line by that port.
      return trace.Count("Server ready for RTSP connections ... Port: 127.0.0.1:" + std::to_string(rtspPort)) == 1;
    }));
    // Once received, a restarted pull waits for a viewer.
    if (run == 0) {
      EXPECT_TRUE(test::WaitFor([&] { return m_tables.IsOnline(4); })) << trace.All();
    }
    rtsp.Stop();
    // The capture keeps the first run's lines, so the count is 1 after the first stop and 2 after
    // the second. The texts are compared letter for letter, so they must stay as the threads write
    // them.
    EXPECT_EQ(trace.Count("[-]: Live Midea thread stop initiated ..."), run + 1);
    EXPECT_EQ(trace.Count("[-]: Live Media Thread stop complete."), run + 1);
  }
}

}  // namespace
}  // namespace orun
