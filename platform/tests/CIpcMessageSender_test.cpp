/*
 * Checks the sender of 8-byte messages over a Unix datagram socket, with the test playing the
 * receiver. The receiver has to bind the path before a message can arrive. Sending never waits:
 * without a receiver, or with a full queue, it returns false and the message is gone.
 */
#include "platform/CIpcMessageSender.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/File.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// The starting program's side: a bound datagram socket.
int BindReceiver(const std::string& path) {
  // Non-blocking, so a message that never came makes recv fail at once instead of hanging the
  // test.
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and at most one byte less than the field is copied, so the path
  // stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  return fd;
}

TEST(CIpcMessageSender, SendsTwoLittleEndianWordsPerDatagram) {
  test::CTempFolder temp;
  setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
  const std::string path = IpcMessageSocketPath();
  EXPECT_EQ(path, temp.Path() + "/orun/ORUN_Deskset_IPC_Message");
  ASSERT_TRUE(CreateFolders(temp.Path() + "/orun"));
  const int receiver = BindReceiver(path);
  CIpcMessageSender sender(path);
  ASSERT_TRUE(sender.Send(3, 0));
  ASSERT_TRUE(sender.Send(1, 0x01020304));
  // Twice the message size, so a datagram that is too long shows in the returned length instead of
  // being cut to 8.
  std::uint8_t bytes[16];
  ASSERT_EQ(recv(receiver, bytes, sizeof bytes, 0), 8);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8), (std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(recv(receiver, bytes, sizeof bytes, 0), 8);
  // The lowest byte goes first: 0x01020304 arrives as 4, 3, 2, 1.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8), (std::vector<std::uint8_t>{1, 0, 0, 0, 4, 3, 2, 1}));
  close(receiver);
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(CIpcMessageSender, WithoutAReceiverOrWithAFullQueueTheMessageIsDroppedAtOnce) {
  test::CTempFolder temp;
  CIpcMessageSender missing(temp.Path() + "/nobody");
  EXPECT_FALSE(missing.Send(1, 1));
  // 200 characters do not fit into a Unix socket address.
  CIpcMessageSender tooLong(temp.Path() + "/" + std::string(200, 'x'));
  EXPECT_FALSE(tooLong.Send(1, 1));

  const std::string path = temp.Path() + "/slow";
  const int receiver = BindReceiver(path);  // never reads
  CIpcMessageSender sender(path);
  // Counts sends up to the first refusal; the bound of 100000 ends the loop should the queue never
  // fill.
  int sent = 0;
  while (sent < 100000 && sender.Send(2, static_cast<std::uint32_t>(sent))) ++sent;
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 100000) << "a full queue refuses without blocking";
  close(receiver);
}

}  // namespace
}  // namespace orun
