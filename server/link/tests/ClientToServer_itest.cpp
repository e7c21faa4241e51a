// A client built from client/ against Crossbar's listener over loopback: it
// completes the handshake and the link then lives on keep-alives alone.
#include <gtest/gtest.h>

#include <atomic>

#include "client/CConnectionThread.h"
#include "common/net/ApplicationIds.h"
#include "common/net/CIpSocket.h"
#include "common/base/CSoftwareVersion.h"
#include "common/net/MessageParsers.h"
#include "common/net/MessageSend.h"
#include "platform/Clock.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/CListeningThread.h"
#include "server/link/CServerLink.h"
#include "tests/support/Loopback.h"

namespace orun {
namespace {

// Waits end as soon as what they wait for happens; the bound only has to
// survive a loaded machine running sanitizer builds.
constexpr int kWaitMs = 20000;

// The smallest client: asks for compatibility on connect and keeps the answer.
class CHandshakeClient final : public CConnectionHandler {
 public:
  void OnConnected() override {
    CConnectionHandler::OnConnected();
    ApplicationIdentityPayload identity{};
    identity.applicationId = kApplicationIdDeskset;
    identity.packedVersion = CSoftwareVersion(4, 3, 0, 1, SoftwarePlatform::WindowsX86).GetPacked();
    EXPECT_TRUE(QueueMessage<MessageId::APPLICATION_COMPATIBILITY_REQUEST>(*GetOutgoingQueue(), 0, identity));
  }
  void OnMessage(std::uint16_t id, std::uint16_t, const std::uint8_t* payload, int length) override {
    if (id != Id(MessageId::APPLICATION_COMPATIBILITY_RESPONSE)) {
      m_unexpected.fetch_add(1);
      return;
    }
    CompatibilityAnswer answer;
    if (ParseCompatibilityResponse(payload, static_cast<std::size_t>(length), answer) == PayloadCheck::Ok &&
        answer.hasIdentity && answer.applicationId == kApplicationIdCrossbar &&
        answer.packedVersion == CServerLink::OwnPackedVersion() && answer.compatible)
      m_compatible.store(true);
  }
  bool IsCompatible() const { return m_compatible.load(); }
  int Unexpected() const { return m_unexpected.load(); }

 private:
  std::atomic<bool> m_compatible{false};
  std::atomic<int> m_unexpected{0};
};

TEST(ClientToServer, CompletesTheHandshakeAndStaysConnectedOnKeepAlives) {
  ClientHandlerFamily().Admit();
  CListeningThread listener(test::kLoopbackHost, 0, CHandlerFactory::ForDataPort(MakeClientHandler));
  ASSERT_TRUE(listener.Start());
  ASSERT_TRUE(listener.WaitUntilListening(kWaitMs));

  CManualClock clock;
  SetProcessClock(&clock);
  CIpSocket socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", 0, "127.0.0.1", listener.GetListeningPort()), 0);
  CHandshakeClient client;
  CConnectionThread thread(socket, client);
  ASSERT_TRUE(thread.Start());
  for (int i = 0; i < kWaitMs && !client.IsCompatible(); ++i) SleepMs(1);
  EXPECT_TRUE(client.IsCompatible());

  // Twelve seconds of silence but for keep-alives, in steps shorter than a keep-alive interval.
  for (int step = 0; step < 48; ++step) {
    clock.AdvanceMs(250);
    SleepMs(25);
    ASSERT_TRUE(client.IsConnected()) << "at " << (step + 1) * 250 << " ms";
  }
  EXPECT_EQ(ClientHandlerFamily().LiveCount(), 1);
  EXPECT_EQ(client.Unexpected(), 0);

  client.Disconnect();
  thread.Stop();
  for (int i = 0; i < kWaitMs && ClientHandlerFamily().LiveCount() != 0; ++i) SleepMs(1);
  EXPECT_EQ(ClientHandlerFamily().LiveCount(), 0);
  SetProcessClock(nullptr);
  listener.Stop();
}

}  // namespace
}  // namespace orun
