#pragma once
// The log pane of Crossbar's main window, without the toolkit: every
// activity line, stamped "MM/DD/YY hh:mm:ss - ", kept up to a bounded number
// of lines (the oldest go first) so a server that runs for months does not
// grow without limit.
//
// Threads: Append is called by LogActivity on any thread; it only queues the
// line under m_mutex and never waits for the window's thread. The window's
// thread (or the headless loop) calls TakePending and owns m_lines. After
// SetClosing, appended lines are dropped.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/LocalTime.h"

namespace orun {

class CLogPane {
 public:
  static constexpr std::size_t kDefaultMaxLines = 10000;

  explicit CLogPane(std::size_t maxLines = kDefaultMaxLines);

  // Any thread. notify (when set) runs on the appending thread, outside the
  // lock, when the queue turns non-empty, so the window can schedule a drain.
  void Append(const char* text);
  void Append(const char* text, const LocalTime& when);
  void SetNotify(std::function<void()> notify);
  void SetClosing();
  bool IsClosing() const;

  // Window thread: moves the queued lines into the pane.
  struct Update {
    std::vector<std::string> added;  // in order, stamp included, no line break
    std::size_t dropped = 0;         // oldest lines that left the pane to make room
  };
  Update TakePending();
  const std::deque<std::string>& Lines() const { return m_lines; }
  std::size_t MaxLines() const { return m_maxLines; }

 private:
  const std::size_t m_maxLines;

  mutable std::mutex m_mutex;  // guards the three members below
  std::deque<std::string> m_pending;
  bool m_closing = false;
  std::function<void()> m_notify;

  std::deque<std::string> m_lines;  // window thread only
};

// The appender LogActivity calls: appends to the installed pane, if any.
void AppendToLogPane(const char* text);
// Installs pane (nullptr removes it) as the target of AppendToLogPane and
// registers AppendToLogPane with the activity log.
void InstallLogPane(CLogPane* pane);

}  // namespace orun
