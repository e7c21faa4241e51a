/*
 * Serves generated media over RTSP, with an optional second server for HTTP tunnelling that shares
 * the first one's mount points. Start builds the mounts and attaches the servers to GLib's default
 * main context; nothing is served until Run turns that context's loop. Each new client gets
 * handlers that print its SETUP and TEARDOWN requests.
 */
#include "tools/rtspsource/CRtspSourceServer.h"

#include <glib-unix.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/rtspsource/SourceMediaFactory.h"

namespace orun {
namespace {

// The tunnel is checked first, since a tunnelled client can also ask for interleaved TCP in its
// Transport header.
const char* TransportName(GstRTSPClient* client, const char* header) {
  if (gst_rtsp_connection_is_tunneled(gst_rtsp_client_get_connection(client))) return "HTTP tunnel";
  return header != nullptr && std::strstr(header, "RTP/AVP/TCP") != nullptr ? "TCP interleaved" : "UDP";
}

void OnSetup(GstRTSPClient* client, GstRTSPContext* context, gpointer) {
  // Points into the request and is not freed here, unlike the URL below.
  gchar* header = nullptr;
  if (context->request != nullptr) {
    gst_rtsp_message_get_header(context->request, GST_RTSP_HDR_TRANSPORT, &header, 0);
  }
  gchar* url = context->uri != nullptr ? gst_rtsp_url_get_request_uri(context->uri) : g_strdup("?");
  std::printf("SETUP %s %s: %s\n", url, TransportName(client, header), header != nullptr ? header : "");
  std::fflush(stdout);
  g_free(url);
}

// A puller's end as the camera sees it.
void OnTeardown(GstRTSPClient*, GstRTSPContext* context, gpointer) {
  gchar* url = context->uri != nullptr ? gst_rtsp_url_get_request_uri(context->uri) : g_strdup("?");
  std::printf("TEARDOWN %s\n", url);
  std::fflush(stdout);
  g_free(url);
}

void OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer) {
  g_signal_connect(client, "setup-request", G_CALLBACK(OnSetup), nullptr);
  g_signal_connect(client, "teardown-request", G_CALLBACK(OnTeardown), nullptr);
}

// Keeps the signal source installed, so that Run can still remove it by its id after the loop
// ends.
gboolean QuitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

}  // namespace

CRtspSourceServer::~CRtspSourceServer() {
  if (m_http != nullptr) g_object_unref(m_http);
  if (m_rtsp != nullptr) g_object_unref(m_rtsp);
}

bool CRtspSourceServer::Attach(GstRTSPServer* server, std::uint16_t port, std::string& error) {
  const std::string service = std::to_string(port);
  gst_rtsp_server_set_service(server, service.c_str());
  g_signal_connect(server, "client-connected", G_CALLBACK(OnClientConnected), nullptr);
  // An id of 0 means that the port could not be bound.
  if (gst_rtsp_server_attach(server, nullptr) != 0) return true;
  error = "cannot listen on port " + service;
  return false;
}

bool CRtspSourceServer::Start(std::string& error) {
  gst_init(nullptr, nullptr);
  m_rtsp = gst_rtsp_server_new();
  GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_rtsp);
  for (const int requester : m_options.requesters) {
    const std::string path = "/_client." + std::to_string(requester) + "_";
    // The mount points take ownership of the factory. Requester 7 is served at "/_client.7_".
    gst_rtsp_mount_points_add_factory(mounts, path.c_str(), NewSourceMediaFactory(m_options));
  }
  const bool rtspUp = Attach(m_rtsp, m_options.rtspPort, error);
  if (rtspUp && m_options.httpPort != 0) {
    m_http = gst_rtsp_server_new();
    gst_rtsp_server_set_mount_points(m_http, mounts);
  }
  // Drops only the reference obtained above, before either return; the servers hold their own.
  g_object_unref(mounts);
  // With an HTTP port of 0 there is no second server, and the line below reports the RTSP port for
  // tunnels too.
  if (!rtspUp || (m_http != nullptr && !Attach(m_http, m_options.httpPort, error))) return false;
  std::printf("orun-rtsp-source: RTSP on port %u, HTTP tunnel on port %u\n", m_options.rtspPort,
              m_options.httpPort != 0 ? m_options.httpPort : m_options.rtspPort);
  std::fflush(stdout);
  return true;
}

void CRtspSourceServer::Run() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const guint interrupt = g_unix_signal_add(SIGINT, QuitLoop, loop);
  const guint terminate = g_unix_signal_add(SIGTERM, QuitLoop, loop);
  g_main_loop_run(loop);
  g_source_remove(interrupt);
  g_source_remove(terminate);
  g_main_loop_unref(loop);
}

}  // namespace orun
