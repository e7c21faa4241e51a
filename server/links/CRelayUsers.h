#pragma once
// What of the relay's server may still read the stream pairs and the
// sessions: its connections and its viewers' media. Each counts from its
// making to its end, on whatever thread that is; a media waiting for its
// first frame can be made to fail, so a stop need not wait for it.
//
// Threads: any; one mutex. The stop's wait is woken by the last end.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace orun {

class CRelayUsers : public std::enable_shared_from_this<CRelayUsers> {
 public:
  // One more user until the token goes (it keeps the registry).
  std::shared_ptr<void> Enter();
  // fail ends key's media when the relay stops, until Forget(key); false
  // once the relay stops (no media is made then).
  bool Remember(const void* key, std::function<void()> fail);
  void Forget(const void* key);
  // Every remembered media fails, and none is made from here on.
  void FailAll();
  // True when every user has ended within boundMs.
  bool WaitNone(unsigned boundMs);

 private:
  std::mutex m_mutex;
  std::condition_variable m_none;
  int m_count = 0;
  bool m_stopping = false;
  std::map<const void*, std::function<void()>> m_fails;
};

}  // namespace orun
