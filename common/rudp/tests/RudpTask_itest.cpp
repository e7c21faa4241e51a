// The task thread with its real socket on loopback: two links of this
// process talk to each other through it, with and without the socket
// layer's loss, delay and duplication.
#include "common/rudp/RudpTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "common/rudp/RudpLink.h"
#include "common/rudp/RudpSocket.h"
#include "common/rudp/tests/RudpPair.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

class CCountingLink : public RUDP<3> {
 public:
  std::atomic<int> ups{0}, downs{0};
  void Link_Up_Event() override { ++ups; }
  void Link_Down_Event() override { ++downs; }
};

// Sends count numbered messages on from and checks that to receives each
// exactly once and in order; both directions at once.
void Exchange(CCountingLink& x, CCountingLink& y, int count) {
  auto pump = [count](CCountingLink& from, CCountingLink& to, std::string& failure) {
    int sent = 0, received = 0;
    while (received < count && failure.empty()) {
      bool idle = true;
      if (sent < count) {
        if (RUDP_Buffer* b = from.Get_Transmit_Buffer()) {
          const std::uint32_t at = b->Append_Payload(sizeof sent);
          Put_Payload(b->m_message, b->m_length, at, &sent, sizeof sent);
          from.Transmit(b);
          ++sent;
          idle = false;
        }
      }
      if (RUDP_Buffer* b = to.Receive()) {
        int value = -1;
        Get_Payload(b->m_message, b->m_length, 0, &value, sizeof value);
        to.Free_Receive_Buffer(b);
        if (value != received) failure = "expected " + std::to_string(received) + ", got " + std::to_string(value);
        ++received;
        idle = false;
      }
      if (!from.Is_Link_Up() || !to.Is_Link_Up()) failure = "link went down";
      if (idle) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  std::string forward_failure, backward_failure;
  std::thread backward([&] { pump(y, x, backward_failure); });
  pump(x, y, forward_failure);
  backward.join();
  EXPECT_EQ(forward_failure, "");
  EXPECT_EQ(backward_failure, "");
}

class RudpLoopback : public ::testing::Test {
 protected:
  CCountingLink a, b;
  std::uint16_t port = 0;

  void StartAndConnect() {
    ASSERT_TRUE(Start_Task(0));
    ASSERT_TRUE(test::WaitFor([&] { return Task_Port() != 0; }));
    port = Task_Port();
    // Both links on the one socket: A active, B accepting any port.
    ASSERT_TRUE(a.Create_Link(test::Address("127.0.0.1", port), 1, 2));
    ASSERT_TRUE(b.Create_Link(test::Address("127.0.0.1", 0), 2, 1));
    ASSERT_TRUE(test::WaitFor([&] { return a.Is_Link_Up() && b.Is_Link_Up(); }));
  }
  void TearDown() override {
    a.Destroy_Link();
    b.Destroy_Link();
    Stop_Task();
  }
};

TEST_F(RudpLoopback, MessagesFlowBothWaysInOrder) {
  StartAndConnect();
  Exchange(a, b, 200);
  EXPECT_EQ(a.ups, 1);
  EXPECT_EQ(b.downs, 0);
  EXPECT_TRUE(a.Validate(0));
  EXPECT_TRUE(b.Validate(0));
}

TEST_F(RudpLoopback, LossDelayAndDuplicatesStillDeliverExactlyOnceInOrder) {
  const char* env = std::getenv("ORUN_RUDP_LOSS_MESSAGES");  // 10000 by hand
  const int count = env ? std::atoi(env) : 100;
  const char* seed_env = std::getenv("ORUN_RUDP_SEED");  // replays a printed run
  const std::uint32_t seed = seed_env ? static_cast<std::uint32_t>(std::strtoul(seed_env, nullptr, 10))
                                      : std::random_device{}();
  std::printf("seed %u (ORUN_RUDP_SEED replays it), %d messages each way\n", seed, count);
  std::fflush(stdout);
  RecordProperty("seed", std::to_string(seed));
  Set_Rudp_Simulation(20, 0, 10, 10, seed);
  StartAndConnect();
  Exchange(a, b, count);
  EXPECT_GT(a.Statistics_Copy().retransmitted.total + b.Statistics_Copy().retransmitted.total, 0u);
}

TEST_F(RudpLoopback, SecondOwnerSharesTheTaskAndKeepsTheFirstOwnersLinks) {
  StartAndConnect();
  ASSERT_TRUE(Start_Task(12345));  // a second owner: counted, no reset
  EXPECT_EQ(Task_Port(), port);
  CCountingLink c, d;
  ASSERT_TRUE(c.Create_Link(test::Address("127.0.0.1", port), 3, 4));
  ASSERT_TRUE(d.Create_Link(test::Address("127.0.0.1", 0), 4, 3));
  ASSERT_TRUE(test::WaitFor([&] { return c.Is_Link_Up() && d.Is_Link_Up(); }));
  Exchange(a, b, 50);
  Exchange(c, d, 50);
  c.Destroy_Link();
  d.Destroy_Link();
  Stop_Task();  // the second owner's stop leaves the task running
  EXPECT_EQ(Task_Port(), port);
  Exchange(a, b, 50);
}

TEST(RudpTaskStart, UnboundPortIsReportedAndTheTaskStaysIdle) {
  // Another socket holds the port: the task runs without one, paced by the
  // link timers, and stops at once.
  const int holder = Net_Register();
  ASSERT_TRUE(Net_Open(holder, 0));
  const std::uint16_t taken = Net_Port(holder);
  ASSERT_TRUE(Start_Task(taken));
  CCountingLink link;
  ASSERT_TRUE(link.Create_Link(test::Address("127.0.0.1", taken), 1, 2));
  // The timers still run: the link tries its START (which cannot go out).
  ASSERT_TRUE(test::WaitFor([&] {
    CTaskLock lock;
    return link.m_link_state == LINK_STARTED;
  }));
  EXPECT_FALSE(link.Is_Link_Up());
  EXPECT_EQ(Task_Port(), 0);
  link.Destroy_Link();
  Stop_Task();
  Net_Unregister(holder);
}

}  // namespace
}  // namespace orun
