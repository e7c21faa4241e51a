/*
 * Carries log lines from the threads that write them to the window that shows them. Append stamps
 * and queues a line under the mutex; TakePending empties the queue into m_lines and tells the
 * window what to add and drop.
 */
#include "crossbar/CLogPane.h"

#include <atomic>

#include "common/log/ActivityLog.h"

namespace orun {
namespace {
std::atomic<CLogPane*> g_pane{nullptr};
}  // namespace

// At least 1, because Append would otherwise call pop_front on an empty queue.
CLogPane::CLogPane(std::size_t maxLines) : m_maxLines(maxLines == 0 ? 1 : maxLines) {}

void CLogPane::Append(const char* text) { Append(text, LocalTimeNow()); }

void CLogPane::Append(const char* text, const LocalTime& when) {
  std::string line = FormatLogLineStamp(when);
  line += text ? text : "";
  std::function<void()> notify;
  {
    std::lock_guard lock(m_mutex);
    if (m_closing) return;
    // The queue is bounded too: a window thread that is not draining must not
    // let it grow; lines beyond the pane's size would be dropped anyway.
    if (m_pending.size() >= m_maxLines) m_pending.pop_front();
    m_pending.push_back(std::move(line));
    // Only the line that makes the queue's size 1 notifies; later ones are fetched by the same
    // TakePending. The call comes after unlocking, so the callback may use the pane.
    if (m_pending.size() == 1) notify = m_notify;
  }
  if (notify) notify();
}

void CLogPane::SetNotify(std::function<void()> notify) {
  std::lock_guard lock(m_mutex);
  m_notify = std::move(notify);
}

void CLogPane::SetClosing() {
  std::lock_guard lock(m_mutex);
  m_closing = true;
}

bool CLogPane::IsClosing() const {
  std::lock_guard lock(m_mutex);
  return m_closing;
}

CLogPane::Update CLogPane::TakePending() {
  std::deque<std::string> pending;
  {
    std::lock_guard lock(m_mutex);
    pending.swap(m_pending);
  }
  Update update;
  for (std::string& line : pending) {
    m_lines.push_back(line);
    update.added.push_back(std::move(line));
  }
  // With a limit of 3, three old lines and two new ones give dropped = 2.
  while (m_lines.size() > m_maxLines) {
    m_lines.pop_front();
    ++update.dropped;
  }
  return update;
}

void AppendToLogPane(const char* text) {
  if (CLogPane* pane = g_pane.load(std::memory_order_acquire)) pane->Append(text);
}

void InstallLogPane(CLogPane* pane) {
  g_pane.store(pane, std::memory_order_release);
  SetLogPaneAppender(pane ? &AppendToLogPane : nullptr);
}

}  // namespace orun
