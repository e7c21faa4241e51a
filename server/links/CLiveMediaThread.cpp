/*
 * Runs two RTSP servers on one GLib context from a single thread until a stop is requested.
 * Configure settles the ports, then Thread builds the servers, attaches their listening sockets,
 * the stalled-viewer watches and the periodic source check to m_context, and iterates it. When the
 * RTSP port cannot be opened, the loop is skipped and control falls straight to the final
 * releases. The shutdown order matters: viewers are closed first, then the watches and the check
 * go, then the pulls, and last the sockets and servers.
 */
#include "server/links/CLiveMediaThread.h"

#include <gst/rtsp-server/rtsp-server.h>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/GStreamerTrace.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/RelayMediaFactory.h"
#include "server/links/RelayRtspServer.h"
#include "server/links/RelayStalledViewers.h"
#include "server/links/RtspSourceWalk.h"

namespace orun {
namespace {

// The server listening on port, its source attached to context; nullptr when it cannot bind.
GSource* Listen(GstRTSPServer* server, std::uint16_t port, GMainContext* context) {
  const std::string service = std::to_string(port);
  gst_rtsp_server_set_service(server, service.c_str());
  GError* error = nullptr;
  GSource* source = gst_rtsp_server_create_source(server, nullptr, &error);
  if (source == nullptr) {
    g_clear_error(&error);
    return nullptr;
  }
  // The context takes its own reference here, so the caller still owns the returned one and gives
  // it up through DropSource.
  g_source_attach(source, context);
  return source;
}

// Destroying detaches the source from its context, and the unref then releases the creator's
// reference; both are needed. Null is accepted because a listener may have failed and the check
// may never have been made.
void DropSource(GSource* source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
}

}  // namespace

CLiveMediaThread::CLiveMediaThread(CRtspStreamPairs& pairs)
    : CThread("Live Media"), m_pairs(pairs), m_context(g_main_context_new()) {}

CLiveMediaThread::~CLiveMediaThread() { g_main_context_unref(m_context); }

// Each zero port is replaced on its own: 0 and 9000 become 8554 and 9000.
void CLiveMediaThread::Configure(LiveMediaSettings settings) {
  m_settings = std::move(settings);
  if (m_settings.rtspPort == 0) m_settings.rtspPort = kDefaultRtspPort;
  if (m_settings.httpPort == 0) m_settings.httpPort = kDefaultHttpPort;
  m_sessions.SetConfiguration(m_settings.configuration);
}

// The stop flag is up: the loop's wait ends (a wake-up before the wait is kept).
void CLiveMediaThread::OnStopRequested() { g_main_context_wakeup(m_context); }

void CLiveMediaThread::Thread() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  TraceGStreamerWarnings();
  // Configure never leaves a zero port, so zero here means it was not called; this run fills in
  // the defaults.
  if (m_settings.rtspPort == 0) Configure(m_settings);
  g_main_context_push_thread_default(m_context);
  GstRTSPServer* rtsp = NewRelayRtspServer();
  GstRTSPMediaFactory* factory = NewRelayMediaFactory(m_pairs, m_context, m_sessions);
  GstRTSPMountPoints* mounts = NewRelayMountPoints(factory);
  g_object_unref(factory);
  gst_rtsp_server_set_mount_points(rtsp, mounts);
  GSource* rtspSource = Listen(rtsp, m_settings.rtspPort, m_context);
  GstRTSPServer* http = nullptr;
  GSource* httpSource = nullptr;
  if (rtspSource == nullptr) {
    TracePrint("Failed to create RTSP server.");
  } else {
    LogActivity("Server ready for RTSP connections ... Port: %s:%d", m_settings.address.c_str(), m_settings.rtspPort);
    http = NewRelayRtspServer();
    gst_rtsp_server_set_mount_points(http, mounts);
    // The getter returns a new reference, released below once the second server holds its own.
    GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(rtsp);
    gst_rtsp_server_set_session_pool(http, sessions);
    g_object_unref(sessions);
    httpSource = Listen(http, m_settings.httpPort, m_context);
    if (httpSource != nullptr) {
      LogActivity("Server ready for RTSP over HTTP connections ... Base URL: %s:%d", m_settings.address.c_str(), m_settings.httpPort);
    } else {
      // A failure here is not fatal: the loop still runs and serves the RTSP port alone.
      LogActivity("***ERROR*** Unable to initialize Port %d for RTSP over HTTP connections", m_settings.httpPort);
    }
    // Viewers that stopped reading are ended on either port.
    GSource* stalled[] = {NewStalledViewerWatch(rtsp), NewStalledViewerWatch(http)};
    for (GSource* watch : stalled) g_source_attach(watch, m_context);
    GSource* check = nullptr;
    if (m_settings.configuration != nullptr && m_settings.tables != nullptr) {
      // Checks once by hand, since the timer first fires only after a full interval.
      CheckRtspSources(m_pairs, *m_settings.configuration, *m_settings.tables, m_context);
      check = g_timeout_source_new(kCheckIntervalMs);
      g_source_set_callback(
          check,
          [](gpointer self) -> gboolean {
            auto* thread = static_cast<CLiveMediaThread*>(self);
            const LiveMediaSettings& settings = thread->m_settings;
            CheckRtspSources(thread->m_pairs, *settings.configuration, *settings.tables, thread->m_context);
            return G_SOURCE_CONTINUE;
          },
          this, nullptr);
      g_source_attach(check, m_context);
    }
    while (!IsStopRequested()) g_main_context_iteration(m_context, TRUE);
    // The viewers end before the pairs and the sessions they read go.
    CloseRelayViewers(rtsp);
    CloseRelayViewers(http);
    // After 5000 ms without an end, the stop is only traced and the teardown goes on.
    if (!AwaitRelayViewersEnd(mounts, kViewersEndMs)) TracePrint("***ERROR*** RTSP viewers still ending at the stop");
    DropSource(check);
    for (GSource* watch : stalled) DropSource(watch);
    // Every pull ends with the thread (TEARDOWN); the next start checks afresh.
    for (int index = 0; index < CRtspStreamPairs::kPairs; ++index) {
      tagRtspStreamPair* pair = m_pairs.Pair(index);
      if (pair->client != nullptr) pair->client->ShutdownStream();
    }
  }
  DropSource(httpSource);
  DropSource(rtspSource);
  if (http != nullptr) g_object_unref(http);
  g_object_unref(rtsp);
  g_object_unref(mounts);
  // Must pair with the push above, on the same thread.
  g_main_context_pop_thread_default(m_context);
}

}  // namespace orun
