/*
 * Finds viewers that stopped reading by comparing two looks at the same connection. A timer source
 * runs EndStalledViewers, which passes the server's clients through CheckClient, and the clock
 * reading and the count of closed connections travel in a Check. What a client had acknowledged
 * earlier is stored as data on the client object itself, so the record is deleted with the client
 * and no separate table has to follow connections coming and going.
 */
#include "server/links/RelayStalledViewers.h"

#include <gst/rtsp-server/rtsp-server.h>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/SocketSendProgress.h"

namespace orun {
namespace {

constexpr char kProgressKey[] = "orun-send-progress";

// What a connection had sent at its last progress.
struct SendProgress {
  std::uint64_t acknowledged = 0;
  std::uint64_t sinceMs = 0;
};

struct Check {
  std::uint64_t nowMs = 0;
  int closed = 0;
};

GstRTSPFilterResult CheckClient(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
  auto* check = static_cast<Check*>(data);
  GstRTSPConnection* connection = gst_rtsp_client_get_connection(client);
  GSocket* socket = connection != nullptr ? gst_rtsp_connection_get_write_socket(connection) : nullptr;
  SocketSendProgress now;
  // A client without a write socket, or whose counters cannot be read, is kept and its record is
  // left as it was.
  if (socket == nullptr || !ReadSocketSendProgress(g_socket_get_fd(socket), now)) return GST_RTSP_FILTER_KEEP;
  auto* last = static_cast<SendProgress*>(g_object_get_data(G_OBJECT(client), kProgressKey));
  // The first look just stores a baseline, so a connection is never closed by the check that first
  // sees it.
  if (last == nullptr) {
    last = new SendProgress;
    g_object_set_data_full(G_OBJECT(client), kProgressKey, last, [](gpointer p) { delete static_cast<SendProgress*>(p); });
    last->acknowledged = now.bytesAcknowledged;
    last->sinceMs = check->nowMs;
    return GST_RTSP_FILTER_KEEP;
  }
  // An empty send queue counts as progress, so an idle viewer's clock restarts here. With the last
  // progress at 10000, a check at 14999 keeps the client and one at 15000 removes it.
  if (now.bytesWaiting == 0 || now.bytesAcknowledged != last->acknowledged) {
    last->acknowledged = now.bytesAcknowledged;
    last->sinceMs = check->nowMs;
    return GST_RTSP_FILTER_KEEP;
  }
  if (check->nowMs - last->sinceMs < kViewerStallMs) return GST_RTSP_FILTER_KEEP;
  const gchar* ip = gst_rtsp_connection_get_ip(connection);
  TracePrint("RTSP viewer %s read nothing for %llu ms (%u bytes waiting): its connection is closed",
             ip != nullptr ? ip : "?", static_cast<unsigned long long>(check->nowMs - last->sinceMs),
             now.bytesWaiting);
  ++check->closed;
  return GST_RTSP_FILTER_REMOVE;
}

}  // namespace

int EndStalledViewers(GstRTSPServer* server, std::uint64_t nowMs) {
  Check check{nowMs, 0};
  // The filter returns the clients answered with GST_RTSP_FILTER_REF. CheckClient answers KEEP or
  // REMOVE, so the list is empty and freeing it does nothing.
  GList* kept = gst_rtsp_server_client_filter(server, CheckClient, &check);
  g_list_free_full(kept, g_object_unref);
  return check.closed;
}

// The source owns a server reference until it is destroyed, so the server outlives the callback,
// and is not freed while the timer exists.
GSource* NewStalledViewerWatch(GstRTSPServer* server) {
  GSource* timer = g_timeout_source_new(kViewerStallCheckMs);
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        EndStalledViewers(static_cast<GstRTSPServer*>(data), MonotonicMs());
        return G_SOURCE_CONTINUE;
      },
      g_object_ref(server), g_object_unref);
  return timer;
}

}  // namespace orun
