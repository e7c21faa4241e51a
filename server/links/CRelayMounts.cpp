/*
 * Counts the holds of each path and touches the mount points only at the first hold and the last
 * release, under the mutex so that both stay in step.
 */
#include "server/links/CRelayMounts.h"

#include <gst/rtsp-server/rtsp-server.h>

namespace orun {

std::shared_ptr<void> CRelayMounts::Hold(const std::string& path) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Two holds count 1 and 2, and only the first mounts; add_factory takes over a reference,
    // hence the g_object_ref.
    if (m_holds[path]++ == 0 && m_mounts != nullptr) {
      gst_rtsp_mount_points_add_factory(m_mounts, path.c_str(), GST_RTSP_MEDIA_FACTORY(g_object_ref(m_factory)));
    }
  }
  return std::shared_ptr<void>(this, [self = shared_from_this(), path](void*) { self->Release(path); });
}

void CRelayMounts::Release(const std::string& path) {
  std::lock_guard<std::mutex> hold(m_mutex);
  const auto held = m_holds.find(path);
  if (held == m_holds.end() || --held->second > 0) return;
  m_holds.erase(held);
  if (m_mounts != nullptr) gst_rtsp_mount_points_remove_factory(m_mounts, path.c_str());
}

std::size_t CRelayMounts::Count() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_holds.size();
}

void CRelayMounts::Detach() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_mounts = nullptr;
}

}  // namespace orun
