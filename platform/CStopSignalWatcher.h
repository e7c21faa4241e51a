#pragma once
// Hands SIGINT and SIGTERM to a program whose main thread runs a toolkit's
// event loop: a thread of its own sleeps on a signalfd and calls back once
// per signal, so nothing looks for signals on a timer.
//
// The signals must be blocked in every thread first (BlockStopSignals at
// the start of main). Threads: onSignal runs on the watcher's thread (post
// from it to the event loop); the constructor and destructor run on one
// thread, the destructor stops and joins the watcher.
#include <functional>
#include <thread>

#include "platform/CWakeFd.h"

namespace orun {

class CStopSignalWatcher {
 public:
  explicit CStopSignalWatcher(std::function<void()> onSignal);
  ~CStopSignalWatcher();
  CStopSignalWatcher(const CStopSignalWatcher&) = delete;
  CStopSignalWatcher& operator=(const CStopSignalWatcher&) = delete;

  // False when the signal descriptor could not be made (reported through PlatformLog).
  bool IsWatching() const { return m_signalFd >= 0; }

 private:
  void Run();

  std::function<void()> m_onSignal;
  CWakeFd m_stop;
  int m_signalFd = -1;
  std::thread m_thread;
};

}  // namespace orun
