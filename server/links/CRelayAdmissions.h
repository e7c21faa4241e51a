#pragma once
// The relay's viewers of each source, counted from their admission: a
// DESCRIBE that is answered 200 takes a place, which its connection and the
// media made for it hold until both have gone (the media's readers first).
// A source has as many places as its queues have readers (50), so a viewer
// admitted always gets its readers, and viewers arriving together are
// refused 503 beyond the bound instead of failing later.
//
// Threads: any (the RTSP server's connection threads admit, the media
// thread lets go); one mutex.
#include <array>
#include <memory>
#include <mutex>

#include "server/links/CStreamQueue.h"

namespace orun {

class CRelayAdmissions : public std::enable_shared_from_this<CRelayAdmissions> {
 public:
  static constexpr int kSources = 200;  // the stream pairs' client indexes
  static constexpr int kViewersPerSource = CStreamQueue::kMaxReaders;

  // A place among source's viewers until the token goes; nullptr when all
  // are taken or source is outside 0-199.
  std::shared_ptr<void> Admit(int source);
  int Count(int source) const;

 private:
  mutable std::mutex m_mutex;
  std::array<int, kSources> m_viewers{};
};

}  // namespace orun
