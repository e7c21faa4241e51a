#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <thread>
#include <memory>
#include <random>

#include "platform/Clock.h"
#include "platform/Ipv4Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CGeoMappingThread.h"
#include "server/links/tests/GeoServicePeer.h"
#include "tests/support/FreePort.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr std::uint8_t kPanelType = 10;
constexpr std::uint8_t kSipType = 100;

// A geo-mapping link on its own store and position table, pointed at a
// service on 127.0.0.1.
class GeoLink {
 public:
  GeoLink(std::uint16_t port, const std::string& mission = {}) : m_config(std::string()), m_thread(m_positions) {
    m_config.System().SetGeoMappingServerAddress(Ipv4FromText("127.0.0.1"), port);
    m_config.System().SetGeoMappingMissionName(mission);
    m_thread.Configure(&m_config);
  }
  // A test may already have called Stop(), so the thread has to accept a second call.
  ~GeoLink() { m_thread.Stop(); }
  void Stop() { m_thread.Stop(); }

  // A failed ASSERT leaves only this helper; the test itself runs on into its next check.
  void Start() { ASSERT_TRUE(m_thread.Start()); }
  bool WaitConnected() {
    return test::WaitFor([&] { return m_positions.GetLinkState() == CGeoMappingPositions::kConnected; });
  }
  void AddClient(int client, std::uint8_t type, const std::string& login, const std::string& password = "pw") {
    const std::int16_t id = m_config.AllocateLabel(kSystemLocal, 0, kKindClient, client);
    // The type is set by label id, while the options and credentials below go by client number.
    m_config.SetClientType(id, type);
    m_config.InitClientOptions(client);
    CCredentialsEditor credentials(m_config);
    credentials.SetClientLoginName(client, login);
    credentials.SetClientLoginPassword(client, password);
  }
  CConfigurationData& Config() { return m_config; }
  CGeoMappingPositions& Positions() { return m_positions; }

 private:
  CConfigurationData m_config;
  CGeoMappingPositions m_positions;
  // Declared last, so it is built after the store and the position table and destroyed before
  // them.
  CGeoMappingThread m_thread;
};

// Converts to host byte order for the position table, whereas the constructor gives the store the
// value of Ipv4FromText unchanged.
std::uint32_t Address(const char* text) { return ntohl(Ipv4FromText(text)); }

TEST(CGeoMappingThread, WithoutAMissionNamesCarryNoPrefixAndEachClientIsLocatedOnce) {
  test::CGeoServicePeer service;
  GeoLink link(service.Port());
  link.AddClient(3, kSipType, "Op 1");
  // The empty login name makes the link call this client "_client.7_".
  link.AddClient(7, kSipType, "");
  link.Config().ClientOptions().SetGeoMappingLatitude(7, 48.25);
  link.Config().ClientOptions().SetGeoMappingLongitude(7, 11.5);
  link.Start();
  EXPECT_EQ(service.Next(), "GET /geomapping/AddMission?name=Default\r\n");
  ASSERT_TRUE(link.WaitConnected());
  // The indexes just below and just past the table. A command caused by them would arrive before
  // the first expected line and fail the test.
  for (const int outside : {-1, CGeoMappingPositions::kClients}) {  // nothing, and nothing sent
    link.Positions().SetClientPresent(outside, Address("10.0.1.9"));
    link.Positions().SetClientPosition(1.0, 1.0, outside, 0, 0, 0);
    link.Positions().SetClientAbsent(outside);
  }
  link.Positions().SetClientPresent(3, Address("10.0.1.3"));
  link.Positions().SetClientPresent(7, Address("10.0.1.7"));
  // Each client takes three commands in a fixed order: create the device, add it to the mission,
  // locate it. Client 3 has no configured position and is located by its IP address, client 7 by
  // its coordinates. The space in "Op 1" is sent as %20.
  const std::vector<std::string> expected = {
      "GET /geomapping/AddDevice?name=Op%201&description=\r\n",
      "GET /geomapping/AddMissionDevice?missionName=Default&deviceName=Op%201\r\n",
      "GET /geomapping/AddLocation?deviceName=Op%201&ipAddress=10.0.1.3\r\n",
      "GET /geomapping/AddDevice?name=_client.7_&description=\r\n",
      "GET /geomapping/AddMissionDevice?missionName=Default&deviceName=_client.7_\r\n",
      "GET /geomapping/AddLocation?deviceName=_client.7_&latitude=48.250000&longitude=11.500000&altitude=0&heading=0"
      "&speed=0\r\n",
  };
  for (const std::string& line : expected) EXPECT_EQ(service.Next(), line);
  // A report equal to the stored position, or of 0/0, sends nothing; a new one does.
  link.Positions().SetClientPosition(48.25, 11.5, 7, 5, 5, 5);
  link.Positions().SetClientPosition(0.0, 0.0, 7, 5, 5, 5);
  link.Positions().SetClientPosition(48.5, 11.5, 7, -3, 270, 12);
  // Only a changed latitude or longitude counts as new: the earlier report with altitude, heading
  // and speed 5 at the stored position caused no command.
  EXPECT_EQ(service.Next(),
            "GET /geomapping/AddLocation?deviceName=_client.7_&latitude=48.500000&longitude=11.500000&altitude=-3"
            "&heading=270&speed=12\r\n");
  // A position configured while on line moves the client there.
  {
    const CConfigurationEditLock lock(link.Config());
    link.Config().ClientOptions().SetGeoMappingLatitude(3, 51.0);
    link.Config().ClientOptions().SetGeoMappingLongitude(3, 7.0);
    // Marked under the same edit lock as the values, so the change is announced together with both
    // new coordinates.
    link.Config().MarkClientChange(ClientFlag::Options, ChangeItem::ClientOptions, 3);
  }
  EXPECT_EQ(service.Next(),
            "GET /geomapping/AddLocation?deviceName=Op%201&latitude=51.000000&longitude=7.000000&altitude=0"
            "&heading=0&speed=0\r\n");
}

TEST(CGeoMappingThread, AMissionPrefixesNamesAndAPanelWithTheButtonGetsAUserFirst) {
  // With all traces on, the password checks at the end cover everything the link can trace.
  test::CAllTracesOn allTraces;
  test::CTraceCapture traces;
  test::CGeoServicePeer service;
  GeoLink link(service.Port(), "Alpha");
  link.AddClient(0, kPanelType, "Off");
  // Client 0 is disabled for geo-mapping, so reporting it present and giving it a position must
  // send nothing, not even a device.
  link.Config().SetGeoMappingDisable(0, true);
  // The password contains & and =, which would start a new query field if sent as they are. They
  // must go out as %26 and %3D, leaving admin=0 as the only such field.
  link.AddClient(1, kPanelType, "Op1", "x&admin=1");
  link.Config().ClientOptions().SetButtonEnable(1, kGeoMappingButton, true);
  link.Start();
  EXPECT_EQ(service.Next(), "GET /geomapping/AddMission?name=Alpha\r\n");
  ASSERT_TRUE(link.WaitConnected());
  link.Positions().SetClientPresent(0, Address("10.0.0.9"));
  link.Positions().SetClientPosition(1.0, 2.0, 0, 0, 0, 0);
  link.Positions().SetClientPresent(1, Address("10.0.0.1"));
  // Whatever the service answers, and however, the link goes on.
  std::mt19937 random(20261216);
  std::string junk(3000, '\0');
  for (char& c : junk) c = static_cast<char>(random());
  // The argument is the service's reply to that command: first random bytes, then an empty reply,
  // then a single byte. The next command must follow in each case.
  EXPECT_EQ(service.Next(junk),
            "GET /geomapping/AddUser?username=Alpha_Op1&password=x%26admin%3D1&fullName=&admin=0\r\n");
  EXPECT_EQ(service.Next(""), "GET /geomapping/AddMissionUser?missionName=Alpha&username=Alpha_Op1\r\n");
  EXPECT_EQ(service.Next(junk.substr(0, 1)), "GET /geomapping/AddDevice?name=Alpha_Op1&description=\r\n");
  EXPECT_EQ(service.Next(), "GET /geomapping/AddMissionDevice?missionName=Alpha&deviceName=Alpha_Op1\r\n");
  EXPECT_EQ(service.Next(), "GET /geomapping/AddLocation?deviceName=Alpha_Op1&ipAddress=10.0.0.1\r\n");
  // German number format writes a decimal comma, but the coordinates must keep the point. If the
  // locale is not installed, setlocale returns null and the check runs with the current one.
  const char* comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
  link.Positions().SetClientPosition(51.5, -0.12, 1, 30, 90, 4);
  EXPECT_EQ(service.Next(),
            "GET /geomapping/AddLocation?deviceName=Alpha_Op1&latitude=51.500000&longitude=-0.120000&altitude=30"
            "&heading=90&speed=4\r\n");
  // Back to "C", the locale a program starts in, so that later tests are not affected.
  if (comma != nullptr) std::setlocale(LC_NUMERIC, "C");
  link.Positions().SetClientAbsent(1);
  // A client that leaves has its device disabled; it is not removed from the mission.
  EXPECT_EQ(service.Next(), "GET /geomapping/EditDevice?name=Alpha_Op1&enabled=false\r\n");
  // The password is looked for in its encoded form, as it stands in the command; only the masked
  // form may appear, and once.
  EXPECT_EQ(traces.Count("x%26admin"), 0) << traces.All();
  EXPECT_EQ(traces.Count("password=***&"), 1) << traces.All();
  EXPECT_EQ(traces.Count("Alpha_Off"), 0) << traces.All();
}

TEST(CGeoMappingThread, WithoutTheServiceTheFailureIsLoggedOnceASecond) {
  test::CTraceCapture traces;
  const std::uint16_t port = test::FreeTcpPort();
  GeoLink link(port);
  const std::uint64_t start = MonotonicMs();
  link.Start();
  const std::string line =
      "Failed to establish connection with GeoMapping server ... IP Address 127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(test::WaitFor([&] { return traces.Count(line) >= 3; })) << traces.All();
  const std::uint64_t elapsed = MonotonicMs() - start;
  // Three log lines have two pauses between them, hence two passes, less 50 ms for timer
  // tolerance.
  EXPECT_GE(elapsed, 2 * CGeoMappingThread::kPassMs - 50);
  EXPECT_EQ(link.Positions().GetLinkState(), CGeoMappingPositions::kConnecting);
}

TEST(CGeoMappingThread, ACommandTheServiceMissedIsSentWhenItIsBack) {
  auto service = std::make_unique<test::CGeoServicePeer>();
  // Kept because the second service must listen on the same port: the link is configured only
  // once.
  const std::uint16_t port = service->Port();
  GeoLink link(port);
  link.AddClient(1, kSipType, "A");
  link.AddClient(2, kSipType, "B");
  link.Start();
  EXPECT_EQ(service->Next(), "GET /geomapping/AddMission?name=Default\r\n");
  ASSERT_TRUE(link.WaitConnected());
  link.Positions().SetClientPresent(1, Address("10.0.0.1"));
  link.Positions().SetClientPresent(2, Address("10.0.0.2"));
  // The service goes away mid-walk, before A's next command.
  EXPECT_EQ(service->LastBeforeGoing(), "GET /geomapping/AddDevice?name=A&description=\r\n");
  service.reset();
  // Waits until the link has noticed the loss; only then does the new service open.
  ASSERT_TRUE(test::WaitFor([&] { return link.Positions().GetLinkState() == CGeoMappingPositions::kConnecting; }));
  service = std::make_unique<test::CGeoServicePeer>(port);
  ASSERT_EQ(service->Port(), port);
  // After reconnecting, the mission is announced again and client A starts over from AddDevice,
  // although the first service had already received that command. B, not yet begun, follows in its
  // turn.
  const std::vector<std::string> expected = {
      "GET /geomapping/AddMission?name=Default\r\n",
      "GET /geomapping/AddDevice?name=A&description=\r\n",
      "GET /geomapping/AddMissionDevice?missionName=Default&deviceName=A\r\n",
      "GET /geomapping/AddLocation?deviceName=A&ipAddress=10.0.0.1\r\n",
      "GET /geomapping/AddDevice?name=B&description=\r\n",
      "GET /geomapping/AddMissionDevice?missionName=Default&deviceName=B\r\n",
      "GET /geomapping/AddLocation?deviceName=B&ipAddress=10.0.0.2\r\n",
  };
  for (const std::string& line : expected) EXPECT_EQ(service->Next(), line);
}

// A service that answers every connection with bytes that never end.
class CStreamingService {
 public:
  CStreamingService() : m_listen(test::ListenOnLoopback(0, m_port)), m_thread([this] { Serve(); }) {}
  ~CStreamingService() {
    // The flag must be set before the join, or Serve() would not end; the listening socket is
    // closed only afterwards because Serve() still polls it.
    m_stop = true;
    m_thread.join();
    close(m_listen);
  }
  std::uint16_t Port() const { return m_port; }
  std::uint64_t BytesSent() const { return m_sent.load(); }

 private:
  void Serve() {
    const std::string chunk(4096, 'x');
    while (!m_stop.load()) {
      pollfd entry{m_listen, POLLIN, 0};
      // The 50 ms limit brings the loop back to the stop flag even when nobody connects.
      if (poll(&entry, 1, 50) != 1) continue;
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const timeval slice{0, 50000};  // a blocked send gives the stop flag a look
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
      while (!m_stop.load()) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error; otherwise SIGPIPE would
        // end the test process.
        const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n > 0) m_sent += static_cast<std::uint64_t>(n);
        // EAGAIN here means only that the send timed out with full buffers, so the stream goes on.
        // Any other error ends this connection and returns to accepting the next.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;  // the link closed it
      }
      close(fd);
    }
  }

  // Declared before m_listen: its initializer must run first, or the 0 would overwrite the port
  // that ListenOnLoopback stores here.
  std::uint16_t m_port = 0;
  const int m_listen;
  std::atomic<bool> m_stop{false};
  std::atomic<std::uint64_t> m_sent{0};
  std::thread m_thread;  // after the state it uses
};

TEST(CGeoMappingThread, AStopEndsTheLinkWithinItsBoundWhileTheServiceKeepsSending) {
  CStreamingService service;
  ASSERT_NE(service.Port(), 0);
  GeoLink link(service.Port());
  link.Start();
  // The link is reading the endless reply to its first command.
  ASSERT_TRUE(test::WaitFor([&] { return service.BytesSent() > 1024 * 1024; }));
  const auto begin = std::chrono::steady_clock::now();
  // Called directly so that its own duration is measured; the destructor's call comes after the
  // check.
  link.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
}

TEST(CGeoMappingThread, AReplyThatNeverEndsIsCutAndTheLinkGoesOn) {
  CStreamingService service;
  GeoLink link(service.Port());
  // The service sends nothing but x bytes, so reaching the connected state shows that the link
  // needs neither an end nor a meaningful text in the reply.
  link.Start();
  // The mission's reply is cut at its bound; the link is on line after it.
  EXPECT_TRUE(test::WaitFor([&] { return link.Positions().GetLinkState() == CGeoMappingPositions::kConnected; },
                            CGeoMappingThread::kSocketWaitMs + 3000));
}

}  // namespace
}  // namespace orun
