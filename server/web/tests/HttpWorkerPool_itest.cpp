// Which workers serve the HTTP server's connections: requests one after
// another, each once the last is done, keep to one thread (each thread that
// serves makes its stack and allocator arena resident), while a burst is
// served at once and jobs beyond the workers wait their turn.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/web/CGuardedHttpServer.h"
#include "server/web/CHttpWorkerPool.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// Counts arrivals and holds each until `count` have arrived (bounded).
class CArrivals {
 public:
  explicit CArrivals(int count) : m_count(count) {}
  bool ArriveAndWait() {
    std::unique_lock lock(m_mutex);
    if (++m_arrived >= m_count) m_all.notify_all();
    return m_all.wait_for(lock, std::chrono::seconds(20), [this] { return m_arrived >= m_count; });
  }

 private:
  const int m_count;
  std::mutex m_mutex;
  std::condition_variable m_all;
  int m_arrived = 0;
};

class HttpWorkers : public ::testing::Test {
 protected:
  static constexpr int kBurst = 12;

  HttpWorkers() {
    server.Get("/thread", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::to_string(syscall(SYS_gettid)), "text/plain");
    });
    server.Get("/together", [this](const httplib::Request&, httplib::Response& response) {
      response.status = arrivals.ArriveAndWait() ? 200 : 504;
    });
    // The server's own pool, kept in view.
    server.new_task_queue = [this, make = server.new_task_queue] {
      httplib::TaskQueue* made = make();
      pool = dynamic_cast<CHttpWorkerPool*>(made);
      return made;
    };
    port = server.bind_to_any_port("127.0.0.1");
    server.PrepareRequestHandling();
    serving = std::thread([this] { server.listen_after_bind(); });
    EXPECT_TRUE(test::WaitFor([this] { return server.is_running() && pool != nullptr; }));
  }
  ~HttpWorkers() override {
    server.stop();
    serving.join();
  }

  CArrivals arrivals{kBurst};
  std::atomic<CHttpWorkerPool*> pool{nullptr};
  CGuardedHttpServer server{HttpConnectionLimits{}, nullptr};
  int port = 0;
  std::thread serving;
};

TEST_F(HttpWorkers, OneConnectionAfterAnotherIsServedByTheSameThread) {
  ASSERT_GT(port, 0);
  ASSERT_NE(pool.load(), nullptr);
  CHttpWorkerPool& workers = *pool.load();
  const std::size_t all = workers.Workers();
  ASSERT_TRUE(test::WaitFor([&] { return workers.IdleWorkers() == all; }));
  std::set<std::string> threads;
  for (int i = 0; i < 20; ++i) {
    {
      httplib::Client client("127.0.0.1", port);  // a new connection for each request
      const auto answer = client.Get("/thread");
      ASSERT_TRUE(answer) << "request " << i;
      ASSERT_EQ(answer->status, 200);
      threads.insert(answer->body);
    }
    // Once the connection is closed and its worker idle again, that worker takes the next.
    ASSERT_TRUE(test::WaitFor([&] { return workers.IdleWorkers() == all; }));
  }
  EXPECT_EQ(threads.size(), 1u);
}

TEST_F(HttpWorkers, ABurstOfConnectionsIsServedAtOnce) {
  ASSERT_GT(port, 0);
  std::atomic<int> together{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kBurst; ++i)
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      const auto answer = client.Get("/together");
      if (answer && answer->status == 200) ++together;
    });
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(together.load(), kBurst);
}

TEST(HttpWorkerPool, JobsBeyondTheWorkersWaitAndAllRunBeforeShutdownReturns) {
  std::atomic<int> done{0};
  CArrivals pair(2);
  {
    CHttpWorkerPool pool(2);
    // The first two hold both workers until both run; the rest queue behind them.
    for (int i = 0; i < 2; ++i) pool.enqueue([&] { done += pair.ArriveAndWait() ? 1 : 0; });
    for (int i = 0; i < 6; ++i) pool.enqueue([&] { ++done; });
    pool.shutdown();
    EXPECT_EQ(done.load(), 8);
  }
  EXPECT_EQ(done.load(), 8);
}

}  // namespace
}  // namespace orun
