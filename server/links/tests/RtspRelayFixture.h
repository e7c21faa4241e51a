#pragma once
// The relay's RTSP server on a free port of 127.0.0.1, its sources mounted on
// first use and its stalled viewers watched, on a media thread of the test's
// own; pulls of test sources into the stream pairs, by hand or by the
// periodic source check (every 200 ms here).
#include <gst/rtsp-server/rtsp-server.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"
#include "server/links/CRelaySessions.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/RelayMediaFactory.h"
#include "server/links/RelayRtspServer.h"
#include "server/links/RelayStalledViewers.h"
#include "server/links/RtspSourceCheck.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

class RtspRelayFixture : public ::testing::Test {
 protected:
  static constexpr unsigned kCheckMs = 200;

  void SetUp() override {
    ORUN_SKIP_GSTREAMER_UNDER_TSAN();
    setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
    gst_init(nullptr, nullptr);
    m_ready = true;
  }
  void TearDown() override {
    if (!m_ready) return;
    m_media.Run([this] {
      for (GSource* source : {m_checkSource, m_stallSource, m_serverSource}) {
        if (source == nullptr) continue;
        g_source_destroy(source);
        g_source_unref(source);
      }
      for (int index = 0; index < CRtspStreamPairs::kPairs; ++index) {
        if (m_pairs.Pair(index)->client != nullptr) m_pairs.Pair(index)->client->ShutdownStream();
      }
      if (m_server == nullptr) return;
      CloseRelayViewers(m_server);
      g_object_unref(m_server);
    });
    // A viewer's end (its media's readers of the pairs' queues, its count in
    // the sessions) runs on the server's threads: they are all done before
    // the pairs and the sessions go.
    gst_rtsp_thread_pool_cleanup();
  }
  // The RTSP server on a free port; 0 when it cannot listen.
  std::uint16_t Serve() {
    std::uint16_t port = 0;
    m_media.Run([&] {
      m_server = NewRelayRtspServer();
      gst_rtsp_server_set_address(m_server, "127.0.0.1");
      gst_rtsp_server_set_service(m_server, "0");
      GstRTSPMediaFactory* factory = NewRelayMediaFactory(m_pairs, m_media.Context(), m_sessions);
      GstRTSPMountPoints* mounts = NewRelayMountPoints(factory);
      g_object_unref(factory);
      gst_rtsp_server_set_mount_points(m_server, mounts);
      g_object_unref(mounts);
      m_serverSource = gst_rtsp_server_create_source(m_server, nullptr, nullptr);
      if (m_serverSource == nullptr) return;
      g_source_attach(m_serverSource, m_media.Context());
      m_stallSource = NewStalledViewerWatch(m_server);
      g_source_attach(m_stallSource, m_media.Context());
      port = static_cast<std::uint16_t>(gst_rtsp_server_get_bound_port(m_server));
    });
    return port;
  }
  void Pull(int index, const std::string& url) {
    tagRtspStreamPair* pair = m_pairs.Pair(index);
    pair->name = "Source " + std::to_string(index);
    m_media.Run([&] { LiveMediaRtspClient::Create(m_media.Context(), *pair, url, 0); });
  }
  // The source check of the pair at index, pulling uri ("127.0.0.1:port/path")
  // as the server's periodic check does.
  void CheckSource(int index, const std::string& uri) {
    m_checked = index;
    m_checkSetting.name = "Source " + std::to_string(index);
    m_checkSetting.uri = uri;
    m_media.Run([&] {
      m_checkSource = g_timeout_source_new(kCheckMs);
      g_source_set_callback(
          m_checkSource,
          [](gpointer self) -> gboolean {
            auto* fixture = static_cast<RtspRelayFixture*>(self);
            RtspSourceActions actions;
            GMainContext* context = fixture->m_media.Context();
            actions.pull = [context](tagRtspStreamPair& pair, const std::string& url, std::uint16_t tunnelPort) {
              LiveMediaRtspClient::Create(context, pair, url, tunnelPort);
            };
            actions.setOnline = [](bool) {};
            actions.endSilent = [](tagRtspStreamPair& pair, std::uint64_t silentMs) {
              if (pair.client != nullptr) pair.client->EndSilent(silentMs);
            };
            CheckRtspSource(*fixture->m_pairs.Pair(fixture->m_checked), fixture->m_checkSetting, true, actions,
                            MonotonicMs());
            return G_SOURCE_CONTINUE;
          },
          this, nullptr);
      g_source_attach(m_checkSource, m_media.Context());
    });
  }

  bool m_ready = false;
  CTempFolder m_folder;
  CRtspStreamPairs m_pairs;
  CRelaySessions m_sessions;
  CMediaThread m_media;
  GstRTSPServer* m_server = nullptr;
  GSource* m_serverSource = nullptr;
  GSource* m_stallSource = nullptr;
  GSource* m_checkSource = nullptr;
  int m_checked = -1;
  RtspSourceSetting m_checkSetting;
};

}  // namespace orun::test
