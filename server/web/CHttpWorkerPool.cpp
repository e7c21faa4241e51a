/*
 * Hands each job to a worker by one of two ways, both under the pool's mutex. enqueue fills the
 * slot of the worker on top of the idle stack and wakes it, or queues the job when the stack is
 * empty; Run empties that queue before its worker goes back on the stack. Since enqueue takes the
 * worker off the stack itself, no second job can overwrite a filled slot.
 */
#include "server/web/CHttpWorkerPool.h"

#include <utility>

namespace orun {

CHttpWorkerPool::CHttpWorkerPool(std::size_t workers) {
  m_workers.reserve(workers);
  m_idle.reserve(workers);
  m_threads.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) m_workers.push_back(std::make_unique<Worker>());
  for (const auto& worker : m_workers) m_threads.emplace_back([this, &worker = *worker] { Run(worker); });
}

CHttpWorkerPool::~CHttpWorkerPool() { shutdown(); }

void CHttpWorkerPool::enqueue(std::function<void()> job) {
  std::unique_lock lock(m_mutex);
  if (m_idle.empty()) {
    m_waiting.push_back(std::move(job));
    return;
  }
  Worker& worker = *m_idle.back();
  m_idle.pop_back();
  worker.job = std::move(job);
  lock.unlock();
  worker.wake.notify_one();
}

void CHttpWorkerPool::shutdown() {
  {
    std::lock_guard lock(m_mutex);
    // An explicit shutdown is followed by the destructor's own call; returning here keeps the
    // threads from being joined twice.
    if (m_stopping) return;
    m_stopping = true;
  }
  for (const auto& worker : m_workers) worker->wake.notify_one();
  for (std::thread& thread : m_threads) thread.join();
}

std::size_t CHttpWorkerPool::IdleWorkers() {
  std::lock_guard lock(m_mutex);
  return m_idle.size();
}

void CHttpWorkerPool::Run(Worker& worker) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (!worker.job && !m_waiting.empty()) {
      worker.job = std::move(m_waiting.front());
      m_waiting.pop_front();
    }
    if (worker.job) {
      std::function<void()> job = std::move(worker.job);
      worker.job = nullptr;
      lock.unlock();
      job();
      job = nullptr;  // what it holds is released before the worker is offered again
      lock.lock();
      continue;
    }
    if (m_stopping) return;
    m_idle.push_back(&worker);
    worker.wake.wait(lock, [&] { return worker.job || m_stopping; });
    // Woken to stop while still offered: no job can reach it any more.
    if (!worker.job) std::erase(m_idle, &worker);
  }
}

}  // namespace orun
