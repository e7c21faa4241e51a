// A datagram read late is dated when it arrived, not when it was read.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "tools/load/StampedReceive.h"

namespace orun {
namespace {

TEST(StampedReceive, DatesADatagramReadLateByItsArrival) {
  const int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  ASSERT_TRUE(EnableReceiveStamps(receiver));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length), 0);

  // The kernel turns arrival stamps on a moment after the first socket asks
  // for them (until then it stamps at the read), so a few tries are allowed.
  std::uint64_t readNs = 0;
  std::uint64_t arrivedNs = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::uint64_t sentNs = MonotonicNs();
    ASSERT_EQ(sendto(sender, "m", 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 1);
    SleepMs(50);
    char byte = 0;
    readNs = MonotonicNs();
    ASSERT_EQ(ReceiveStamped(receiver, &byte, 1, WallClockLeadNs(), readNs, arrivedNs), 1);
    EXPECT_GE(arrivedNs + 1000000, sentNs) << "a millisecond for the clocks' comparison";
    if (arrivedNs < readNs - 40000000) break;
  }
  EXPECT_LT(arrivedNs, readNs - 40000000) << "dated when read, not when it arrived";

  char byte = 0;
  EXPECT_LT(ReceiveStamped(receiver, &byte, 1, WallClockLeadNs(), readNs, arrivedNs), 0) << "nothing left";
  EXPECT_EQ(arrivedNs, readNs);
  close(sender);
  close(receiver);
}

}  // namespace
}  // namespace orun
