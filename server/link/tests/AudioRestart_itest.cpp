// A change of a client's audio settings while its audio flows: the client
// handler's idle pass rebuilds the codec and restarts the audio on the path
// the client's test proved (address, port and the socket the test came
// through), so the client goes on hearing, with the new settings.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/net/AudioDatagram.h"
#include "common/net/CIpSocket.h"
#include "server/audio/CAudioMixerThread.h"
#include "server/audio/CAudioReceiveBufferingThread.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "server/link/CClientConnectionHandler.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "server/session/CClientSession.h"
#include "server/session/ControlMutexes.h"
#include "tests/support/UdpTestPeer.h"

namespace orun {
namespace {

constexpr int kRestartPanel = 3;
constexpr std::uint32_t kRateHz = 8000;
constexpr std::uint32_t kLoopback = test::kLoopbackHost;

// The panel's UDP side.
class CAudioPeer : public test::CUdpTestPeer {
 public:
  // Datagrams heard until the stream's 2-byte stop: the frames each held.
  std::vector<int> FramesPerDatagramUntilStop() {
    std::vector<int> frames;
    for (;;) {
      const std::vector<std::uint8_t> heard = Receive(5000);
      if (heard.size() <= 2) return frames;  // the stop, or silence (then the caller sees too little)
      CAudioSubPacketWalker walker(heard.data(), static_cast<std::uint32_t>(heard.size()));
      AudioSubPacket packet{};
      int n = 0;
      while (walker.Next(packet)) ++n;
      frames.push_back(n);
    }
  }
};

class AudioRestart : public ::testing::Test {
 protected:
  AudioRestart() {
    world.configuration->System().Options().audioMixSampleRateHz = kRateHz;  // before the session's rings are made
    world.AddLoginClient(kRestartPanel, test::kPanelType, "desk3", "secret");
    tagAudioSettings& audio = *world.configuration->AudioSettings().Get(kRestartPanel);
    audio.codec = 0;
    audio.encodeSampleRateHz = kRateHz;
    audio.framesPerPacket = 1;
    audio.jitterBufferSizeMs = 20;
    audio.packetResequencerDepth = 4;
    EXPECT_TRUE(world.Session(kRestartPanel).AllocateAudioBuffers());
    ClientHandlerFamily().Admit();
    EXPECT_TRUE(ClientHandlerFamily().Enter());
    handler = std::make_unique<CClientConnectionHandler>(ClientHandlerFamily(), world.environment, world.services);
    handler->SetPeerAddress(kLoopback, 40000);
    handler->SetPeerApplicationId(kApplicationIdDeskset);
    handler->SetPeerVersion(test::PackedVersion(4, 3, 3, 1));
    handler->OnConnected();
  }
  ~AudioRestart() override {
    mixer.Stop();
    server.reset();
    handler->OnDisconnected();
    handler.reset();
  }
  CClientSession& Session() { return world.Session(kRestartPanel); }
  // The panel talks ten frames and hears itself back.
  std::vector<int> TalkAndHear(CAudioPeer& peer) {
    for (std::uint16_t id = 1; id <= 10; ++id)
      peer.SendTo(server->LocalPort(), test::Datagram(kRestartPanel, {id}, kRateHz));
    return peer.FramesPerDatagramUntilStop();
  }

  test::CClientWorld world;
  std::unique_ptr<CClientConnectionHandler> handler;
  std::unique_ptr<CAudioReceiveBufferingThread> server;
  CAudioMixerThread mixer;
};

TEST_F(AudioRestart, AClientGoesOnHearingAfterItsAudioSettingsChangeMidStream) {
  test::SendLoginRequest(*handler, "desk3", "secret");
  ASSERT_EQ(handler->ClientIndex(), kRestartPanel);
  ASSERT_NE(Session().Audio().Codec(), nullptr);
  Session().Audio().SetReceiveEnabled(true);  // what data processing does while it talks
  {
    // The panel hears itself, so one client shows both directions.
    const CControlMutex::CLock lock = MixerControlMutex().AcquireControl();
    Session().MixerMixSet().SetBit(kRestartPanel);
    Session().SetMixerGain(kRestartPanel, kNoSelectorGain);
  }
  server = std::make_unique<CAudioReceiveBufferingThread>(kLoopback, 0, world.sessions, 256);
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(test::WaitFor([&] { return server->IsReady(); }));
  mixer.Configure(&world.sessions, kRateHz, nullptr);
  ASSERT_TRUE(mixer.Start());

  CAudioPeer peer;
  peer.SendTo(server->LocalPort(), {kRestartPanel, 0});  // the path test
  const std::vector<std::uint8_t> answer = peer.Receive(5000);
  ASSERT_EQ(answer.size(), 2u);
  ASSERT_EQ(answer[0] | answer[1] << 8, peer.Port());
  // Read with acquire: the path test's reading of the settings happened before, so
  // the change below does not race with it.
  ASSERT_TRUE(test::WaitFor([&] { return Session().Audio().ThreadsRunning(); }));

  const std::vector<int> before = TalkAndHear(peer);
  ASSERT_FALSE(before.empty()) << "heard nothing before the change";
  EXPECT_EQ(before.front(), 1);

  // Two frames per datagram from now on: a field that rebuilds the audio.
  world.configuration->AudioSettings().Get(kRestartPanel)->framesPerPacket = 2;
  world.configuration->ClientFlags().Set(ClientFlag::AudioRestart, kRestartPanel);
  handler->OnIdle();
  ASSERT_TRUE(Session().Audio().ThreadsRunning());
  Session().Audio().SetReceiveEnabled(true);

  const std::vector<int> after = TalkAndHear(peer);
  ASSERT_FALSE(after.empty()) << "the restarted audio sends nothing";
  for (int frames : after) EXPECT_EQ(frames, 2) << "the new frames per packet apply";
  EXPECT_EQ(Session().Audio().Port(), peer.Port()) << "the learnt path stays";
}

}  // namespace
}  // namespace orun
