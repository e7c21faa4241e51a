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
#include "server/session/CSessionTables.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

void AddSource(CConfigurationData& config, int client, const std::string& name, const std::string& uri, bool disabled) {
  const std::int16_t id = config.AllocateLabel(kSystemLocal, 0, kKindClient, client);
  ASSERT_GE(id, 0);
  config.SetClientType(id, kRtspVideoSourceType);
  config.SetSelectorNames(id, kSelectorNameMain, name);
  config.SetLabelDisabled(id, disabled);
  config.InitClientOptions(client);
  tagRtspClientOptions& rtsp = config.ClientOptions().Get(client)->rtsp;
  rtsp.streamingMethod = 1;
  std::strncpy(rtsp.rtspUri, uri.c_str(), sizeof rtsp.rtspUri - 1);
}

TEST(CheckRtspSources, PullsAnEnabledSourceAndShowsItOnLineButNeverADisabledOne) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
  test::CTempFolder folder;
  test::CTestRtspSource source;
  source.Start(4, folder.Path() + "source.log");
  const std::string uri = "127.0.0.1:" + std::to_string(source.rtspPort) + "/_client.4_";
  CConfigurationData config{std::string()};
  for (int client = 0; client < 4; ++client) config.AllocateLabel(kSystemLocal, 0, kKindClient, client);
  AddSource(config, 4, "Gate", uri, false);
  AddSource(config, 5, "Yard", uri, true);
  CSessionTables tables;
  CRtspStreamPairs pairs;
  test::CMediaThread media;
  const auto check = [&] { media.Run([&] { CheckRtspSources(pairs, config, tables, media.Context()); }); };

  check();
  EXPECT_EQ(pairs.Pair(4)->state.load(), kRtspPairConnecting);
  EXPECT_EQ(pairs.Pair(4)->url, "rtsp://" + uri);
  EXPECT_EQ(pairs.Pair(4)->name, "Gate");
  EXPECT_EQ(pairs.Pair(5)->state.load(), kRtspPairNoClient);
  ASSERT_TRUE(test::WaitFor([&] { return pairs.Pair(4)->state.load() == kRtspPairPlaying; }));
  EXPECT_FALSE(tables.IsOnline(4));
  check();
  EXPECT_TRUE(tables.IsOnline(4)) << "on line once playing";
  EXPECT_EQ(pairs.Pair(4)->videoQueue->CodecName(), "H264");
  EXPECT_FALSE(tables.IsOnline(5));
  EXPECT_EQ(pairs.Pair(5)->state.load(), kRtspPairNoClient);
  media.Run([&] { pairs.Pair(4)->client->ShutdownStream(); });
  check();
  EXPECT_EQ(pairs.Pair(4)->state.load(), kRtspPairWaitingForViewers) << "a codec was received: waits for viewers";
}

TEST(CheckRtspSources, TheMediaThreadChecksAtItsStartAndEveryTwoSecondsAndEndsItsPullsWhenItStops) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
  test::CTempFolder folder;
  test::CTestRtspSource source;
  source.Start(2, folder.Path() + "source.log");
  CConfigurationData config{std::string()};
  for (int client = 0; client < 2; ++client) config.AllocateLabel(kSystemLocal, 0, kKindClient, client);
  AddSource(config, 2, "Gate", "127.0.0.1:" + std::to_string(source.rtspPort) + "/_client.2_", false);
  CSessionTables tables;
  CRtspStreamPairs pairs;
  CLiveMediaThread thread(pairs);
  thread.SetPorts(test::FreeTcpPort(), test::FreeTcpPort(), "127.0.0.1");
  thread.SetSources(&config, &tables);
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(test::WaitFor([&] { return tables.IsOnline(2); })) << "pulled at the start, on line at a later check";
  thread.Stop();
  EXPECT_EQ(pairs.Pair(2)->state.load(), kRtspPairStopped);
  EXPECT_EQ(pairs.Pair(2)->client, nullptr);
}

TEST(CRTSPThread, StartsTheMediaThreadThatPullsTheSourcesAndStopsItWithItsLines) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
  test::CTempFolder folder;
  test::CTestRtspSource source;
  source.Start(1, folder.Path() + "source.log");
  CConfigurationData config{std::string()};
  config.AllocateLabel(kSystemLocal, 0, kKindClient, 0);
  AddSource(config, 1, "Gate", "127.0.0.1:" + std::to_string(source.rtspPort) + "/_client.1_", false);
  CSessionTables tables;
  test::CTraceCapture trace;
  CRTSPThread rtsp;
  for (int run = 0; run < 2; ++run) {  // a restart starts it all again
    const std::uint16_t rtspPort = test::FreeTcpPort();
    rtsp.Configure(rtspPort, test::FreeTcpPort(), "127.0.0.1", &config, &tables);
    ASSERT_TRUE(rtsp.Start());
    EXPECT_TRUE(test::WaitFor([&] {
      return trace.Count("Server ready for RTSP connections ... Port: 127.0.0.1:" + std::to_string(rtspPort)) == 1;
    }));
    // Once received, a restarted pull waits for a viewer.
    if (run == 0) {
      EXPECT_TRUE(test::WaitFor([&] { return tables.IsOnline(1); })) << trace.All();
    }
    rtsp.Stop();
    EXPECT_EQ(trace.Count("[-]: Live Midea thread stop initiated ..."), run + 1);
    EXPECT_EQ(trace.Count("[-]: Live Media Thread stop complete."), run + 1);
  }
}

}  // namespace
}  // namespace orun
