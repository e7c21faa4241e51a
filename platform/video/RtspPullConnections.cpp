#include "platform/video/RtspPullConnections.h"

#include <gio/gio.h>
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace orun {

// One pull's sockets and the state of its end; shared with the task
// thread's mark and the watch's thread.
struct RtspPullSockets {
  std::mutex lock;
  std::condition_variable endedSignal;
  std::vector<std::unique_ptr<GWeakRef>> sockets;  // under lock
  bool ended = false;                              // under lock
  bool cut = false;                                // under lock: sockets made later are cut at once

  ~RtspPullSockets() {
    for (auto& socket : sockets) g_weak_ref_clear(socket.get());
  }
  // Under lock.
  static void Shut(GWeakRef& ref) {
    auto* socket = static_cast<GSocket*>(g_weak_ref_get(&ref));
    if (socket == nullptr) return;
    if (!g_socket_is_closed(socket)) g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    g_object_unref(socket);
  }
  void Add(GSocket* socket) {
    std::lock_guard<std::mutex> hold(lock);
    // A socket rtspsrc has freed is forgotten.
    std::erase_if(sockets, [](std::unique_ptr<GWeakRef>& ref) {
      GObject* alive = static_cast<GObject*>(g_weak_ref_get(ref.get()));
      if (alive != nullptr) g_object_unref(alive);
      if (alive == nullptr) g_weak_ref_clear(ref.get());
      return alive == nullptr;
    });
    auto ref = std::make_unique<GWeakRef>();
    g_weak_ref_init(ref.get(), socket);
    if (cut) Shut(*ref);
    sockets.push_back(std::move(ref));
  }
  // Each stop waits afresh: a pipeline may be stopped again (after an
  // error, then at its end).
  void Restart() {
    std::lock_guard<std::mutex> hold(lock);
    ended = false;
    cut = false;
  }
  void ShutAll() {
    cut = true;
    for (auto& socket : sockets) Shut(*socket);
  }
};

namespace {

// The pull whose rtspsrc task runs on this thread, as its last "connect" announcement told.
thread_local std::weak_ptr<RtspPullSockets> t_connecting;

void MarkIfConnecting(GstMessage* message, const std::weak_ptr<RtspPullSockets>& sockets) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_PROGRESS) return;
  GstProgressType type;
  gchar* code = nullptr;
  gchar* text = nullptr;
  gst_message_parse_progress(message, &type, &code, &text);
  if (code != nullptr && std::strcmp(code, "connect") == 0) t_connecting = sockets;
  g_free(code);
  g_free(text);
}

GstBusSyncReply OnSyncMessage(GstBus*, GstMessage* message, gpointer data) {
  MarkIfConnecting(message, *static_cast<std::weak_ptr<RtspPullSockets>*>(data));
  return GST_BUS_PASS;
}

// GSocketClient's "event" (client, event, connectable, connection), on the connecting thread.
gboolean OnSocketClientEvent(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 4 || g_value_get_enum(&values[1]) != G_SOCKET_CLIENT_CONNECTED) return TRUE;
  const std::shared_ptr<RtspPullSockets> sockets = t_connecting.lock();
  auto* connection = static_cast<GObject*>(g_value_get_object(&values[3]));
  if (sockets == nullptr || !G_IS_SOCKET_CONNECTION(connection)) return TRUE;
  sockets->Add(g_socket_connection_get_socket(G_SOCKET_CONNECTION(connection)));
  return TRUE;  // the hook stays
}

void HookSocketClients() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_type_class_ref(G_TYPE_SOCKET_CLIENT);  // kept: its signal is looked up and hooked for good
    g_signal_add_emission_hook(g_signal_lookup("event", G_TYPE_SOCKET_CLIENT), 0, OnSocketClientEvent, nullptr,
                               nullptr);
  });
}

}  // namespace

CRtspPullConnections::CRtspPullConnections() : m_sockets(std::make_shared<RtspPullSockets>()) { HookSocketClients(); }

CRtspPullConnections::~CRtspPullConnections() = default;

void CRtspPullConnections::Watch(GstElement* pipeline) {
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(bus, OnSyncMessage, new std::weak_ptr<RtspPullSockets>(m_sockets),
                           [](gpointer data) { delete static_cast<std::weak_ptr<RtspPullSockets>*>(data); });
  gst_object_unref(bus);
}

void CRtspPullConnections::NoteSyncMessage(GstMessage* message) { MarkIfConnecting(message, m_sockets); }

bool CRtspPullConnections::StopPipeline(GstElement* pipeline) {
  const std::shared_ptr<RtspPullSockets> sockets = m_sockets;
  sockets->Restart();
  bool cut = false;
  std::thread watch([sockets, &cut] {
    std::unique_lock<std::mutex> hold(sockets->lock);
    if (sockets->endedSignal.wait_for(hold, std::chrono::milliseconds(kCutAfterMs), [&] { return sockets->ended; })) {
      return;
    }
    cut = true;
    sockets->ShutAll();
  });
  gst_element_set_state(pipeline, GST_STATE_NULL);
  {
    std::lock_guard<std::mutex> hold(sockets->lock);
    sockets->ended = true;
  }
  sockets->endedSignal.notify_one();
  watch.join();
  return cut;
}

}  // namespace orun
