#pragma once
// The HTTP server's workers: a fixed set of threads, each connection handed
// to the worker that became idle last. A steady trickle of requests is then
// served by the same one or two threads, and the others stay asleep: every
// thread that serves a request makes its stack and its allocator arena
// resident (a few hundred kB after a large status answer), and handing
// connections round all the workers would make the process grow by that
// much per worker over minutes of light load. A burst still finds every
// worker; a connection that finds none waits in order for the first free one.
//
// Threads: enqueue and shutdown on the server's threads (the listener's
// loop, its owner); jobs run on the workers. Everything below m_mutex is
// guarded by it. shutdown runs the jobs already queued, then joins the
// workers; the destructor does it when nobody did.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orun {

class CHttpWorkerPool final : public httplib::TaskQueue {
 public:
  explicit CHttpWorkerPool(std::size_t workers);
  ~CHttpWorkerPool() override;
  CHttpWorkerPool(const CHttpWorkerPool&) = delete;
  CHttpWorkerPool& operator=(const CHttpWorkerPool&) = delete;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;
  std::size_t Workers() const { return m_workers.size(); }
  // Workers waiting for a job, from any thread.
  std::size_t IdleWorkers();

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> job;  // set by enqueue for this worker alone
  };

  void Run(Worker& worker);

  std::mutex m_mutex;
  std::vector<std::unique_ptr<Worker>> m_workers;
  std::vector<Worker*> m_idle;  // the last one became idle last
  std::deque<std::function<void()>> m_waiting;  // jobs that found no idle worker
  bool m_stopping = false;
  std::vector<std::thread> m_threads;  // after the state they use
};

}  // namespace orun
