#pragma once
// The relay's mounts of its one media factory: a source's name (in its plain
// spelling) is mounted while something holds it, and unmounted at the last
// hold's end, so names asked for from outside do not pile up in the mount
// points (whose every match sorts and walks them under one lock).
//
// Threads: any (the RTSP server's connections and media); one mutex, held
// while the mount points are changed (their own lock is taken inside it).
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

typedef struct _GstRTSPMountPoints GstRTSPMountPoints;
typedef struct _GstRTSPMediaFactory GstRTSPMediaFactory;

namespace orun {

class CRelayMounts : public std::enable_shared_from_this<CRelayMounts> {
 public:
  // Neither is referenced: the mount points own this, and Detach before they go.
  CRelayMounts(GstRTSPMountPoints* mounts, GstRTSPMediaFactory* factory) : m_mounts(mounts), m_factory(factory) {}

  // path mounted until the token goes (it keeps the table).
  std::shared_ptr<void> Hold(const std::string& path);
  // The names mounted now.
  std::size_t Count() const;
  // The mount points are going: tokens still held change nothing from here on.
  void Detach();

 private:
  void Release(const std::string& path);

  mutable std::mutex m_mutex;
  GstRTSPMountPoints* m_mounts;
  GstRTSPMediaFactory* m_factory;
  std::unordered_map<std::string, int> m_holds;
};

}  // namespace orun
