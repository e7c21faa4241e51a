/*
 * Reads a TCP socket's send counters over a local connection: first with a small send that drains,
 * then with a flood the peer never reads.
 */
#include "platform/SocketSendProgress.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "tests/support/RawTcpPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

TEST(SocketSendProgress, CountsWhatThePeerAcknowledgedAndWhatWaitsForAPeerThatDoesNotRead) {
  test::CRawTcpPeer listener;
  const std::uint16_t port = listener.Listen();
  ASSERT_NE(port, 0);
  test::CRawTcpPeer sender;
  ASSERT_TRUE(sender.Connect(port, 4096));
  ASSERT_TRUE(listener.AcceptOne(2000));
  const int fd = listener.Descriptor();
  SocketSendProgress progress;
  ASSERT_TRUE(ReadSocketSendProgress(fd, progress));
  EXPECT_EQ(progress.bytesWaiting, 0u);
  const std::vector<std::uint8_t> bytes(1000, 7);
  ASSERT_TRUE(listener.Send(bytes));
  // Acknowledgements arrive some time after the send returns, so the counters are polled.
  EXPECT_TRUE(test::WaitFor([&] {
    return ReadSocketSendProgress(fd, progress) && progress.bytesWaiting == 0 && progress.bytesAcknowledged >= 1000;
  }));
  // The peer reads nothing: its window fills and bytes wait, unacknowledged.
  const std::vector<std::uint8_t> flood(1 << 16, 1);
  // At most 200 * 65536 = 13107200 bytes are offered. MSG_DONTWAIT makes a full send buffer end
  // the loop instead of blocking the test, and MSG_NOSIGNAL turns a broken connection into an
  // error rather than SIGPIPE.
  for (int i = 0; i < 200; ++i) {
    if (send(fd, flood.data(), flood.size(), MSG_DONTWAIT | MSG_NOSIGNAL) <= 0) break;
  }
  usleep(100000);  // what the peer's window still took is acknowledged
  ASSERT_TRUE(ReadSocketSendProgress(fd, progress));
  EXPECT_GT(progress.bytesWaiting, 0u);
  SocketSendProgress later;
  usleep(200000);
  ASSERT_TRUE(ReadSocketSendProgress(fd, later));
  // With the window full, the count must stand still over the 200 ms between the two readings.
  EXPECT_EQ(later.bytesAcknowledged, progress.bytesAcknowledged);
  EXPECT_FALSE(ReadSocketSendProgress(STDIN_FILENO, later)) << "no TCP socket";
}

}  // namespace
}  // namespace orun
