/*
 * Keeps waiting answers in an unsorted list and lets one thread sleep until the earliest is due.
 * The thread sends with the mutex released, so a slow peer does not block workers calling Hand.
 */
#include "server/web/CHeldAnswers.h"

#include <algorithm>

#include "server/web/CDeadlineStream.h"

namespace orun {
namespace {

constexpr std::chrono::milliseconds kWriteTimeout{100};

}  // namespace

CHeldAnswers::CHeldAnswers() : m_thread([this] { Run(); }) {}

CHeldAnswers::~CHeldAnswers() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

void CHeldAnswers::Hand(int socket, SSL* ssl, std::string answer, Clock::time_point due, Finish finish) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_held.push_back({socket, ssl, std::move(answer), due, std::move(finish)});
  }
  m_wake.notify_one();
}

void CHeldAnswers::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_held.empty()) {
      if (m_stopping) return;
      // The flag is changed under the same mutex, so a stop cannot slip in between the test above
      // and this wait.
      m_wake.wait(lock);
      continue;
    }
    const auto first = std::min_element(m_held.begin(), m_held.end(),
                                        [](const Held& a, const Held& b) { return a.due < b.due; });
    if (!m_stopping && Clock::now() < first->due) {
      // Hand also ends this wait: if the thread sleeps for an answer due in 3 s and one due in 1 s
      // arrives, the next round picks the nearer one.
      m_wake.wait_until(lock, first->due);
      continue;
    }
    // Taken out before unlocking, because a Hand during the send may reallocate the list and
    // invalidate the iterator.
    Held due = std::move(*first);
    m_held.erase(first);
    lock.unlock();
    Send(due);
    lock.lock();
  }
}

void CHeldAnswers::Send(Held& held) {
  CDeadlineStream stream(held.socket, held.ssl, kWriteTimeout);
  std::string_view left = held.answer;
  while (!left.empty()) {
    const ssize_t sent = stream.write(left.data(), left.size());
    if (sent <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(sent));
  }
  // Runs after a failed or timed-out write too; otherwise the connection would stay open and keep
  // its place.
  held.finish();
}

}  // namespace orun
