// The station's UDP audio against a stand-in for Crossbar's audio port on
// loopback: the path test and its retries, paced datagrams that end with an
// audio stop, the keep-alive of an idle second, and what it records.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/net/AudioDatagram.h"
#include "common/net/CIpSocket.h"
#include "common/net/ControlFrame.h"
#include "tools/station/CStationAudio.h"

namespace orun {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint16_t kClient = 3;

// Crossbar's side: one UDP socket, datagrams read with a bounded wait.
class CServerSide {
 public:
  // Port 0 lets the system choose a free port, which Port() then reports.
  CServerSide() { EXPECT_EQ(m_socket.OpenUdp(kLoopback, 0, 0, 0), 0); }
  std::uint16_t Port() const { return m_socket.GetLocalPort(); }
  // The next datagram within ms; empty when none came.
  std::vector<std::uint8_t> Next(int ms) {
    std::vector<std::uint8_t> bytes(kMaxAudioDatagramBytes);
    if (WaitForSocket(m_socket.GetHandle(), SocketInterest::Input, nullptr, nullptr, ms) != SocketWait::SocketReady)
      return {};
    const int n = m_socket.ReceiveFrom(bytes.data(), static_cast<int>(bytes.size()), 0, &m_from);
    // A failed receive gives an empty vector, just as a time-out does.
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  }
  // Answers the sender of the last datagram read, so Next must have received one before this is
  // called.
  void Reply(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(m_socket.SendTo(bytes.data(), static_cast<int>(bytes.size()), m_from), static_cast<int>(bytes.size()));
  }
  std::uint16_t SenderPort() const { return m_from.PortHost(); }

 private:
  CIpSocket m_socket;
  IpAddressRecord m_from;
};

// At 8000 Hz a 5 ms frame is 40 samples, or 80 bytes.
StationStream Pcm5Ms() {
  StationStream stream;
  stream.codec = 9;  // PCM @ 5 ms
  stream.rateHz = 8000;
  stream.framesPerPacket = 1;
  return stream;
}

class StationAudioTest : public ::testing::Test {
 protected:
  StationAudioTest() : m_output(stdout, stderr), m_audio(m_output, m_socket) {}
  // Brings the audio to the started state the speaking and recording tests need: open, path
  // proven, stream running.
  void Prove() {
    ASSERT_TRUE(m_audio.Open(kLoopback, kLoopback, m_server.Port(), kClient));
    // ProvePath blocks until an answer comes, so the server side has to reply from another thread.
    std::thread answer([&] {
      const std::vector<std::uint8_t> test = m_server.Next(20000);
      ASSERT_EQ(test.size(), 2u);
      EXPECT_EQ(GetLe16(test.data()), kClient);
      const std::uint16_t port = m_server.SenderPort();
      // The answer is the port the server saw the test come from, low byte first: 40000 (0x9C40)
      // goes out as 0x40, 0x9C.
      m_server.Reply({static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8)});
    });
    // The result is the number of the try that was answered. The long wait keeps a slow machine
    // from needing a second one.
    EXPECT_EQ(m_audio.ProvePath(3, 20000), 1);
    answer.join();
    const char* error = "";
    ASSERT_TRUE(m_audio.Start(Pcm5Ms(), error)) << error;
  }

  // Members are built in this order and destroyed in reverse. m_audio is constructed from m_output
  // and m_socket, so it has to stay after them.
  CServerSide m_server;
  CStationOutput m_output;
  CIpSocket m_socket;
  CStationAudio m_audio;
};

TEST_F(StationAudioTest, RetriesThePathTestAndGivesUpWithoutAnAnswer) {
  ASSERT_TRUE(m_audio.Open(kLoopback, kLoopback, m_server.Port(), kClient));
  EXPECT_EQ(m_audio.ProvePath(3, 50), 0);
  // Nobody read during the tries, so their datagrams are still queued on the server socket; the
  // count ends when 100 ms pass without another.
  int tests = 0;
  while (m_server.Next(100).size() == 2) ++tests;
  EXPECT_EQ(tests, 3);

  // A wrong port in the answer is no answer; the right one on a later try is.
  std::thread answer([&] {
    (void)m_server.Next(20000);
    // Port 1 in the same byte order, which is not the port the station sends from.
    m_server.Reply({1, 0});
    (void)m_server.Next(20000);
    const std::uint16_t port = m_server.SenderPort();
    m_server.Reply({static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8)});
  });
  // Try 1 gets only the wrong port, so the matching answer to the second datagram makes the result
  // 2.
  EXPECT_EQ(m_audio.ProvePath(5, 300), 2);
  answer.join();
}

TEST_F(StationAudioTest, SpeaksPacedFramesThenAStopAndKeepsTheLineAlive) {
  Prove();
  std::vector<std::int16_t> samples(8000 / 10);  // 100 ms: twenty 5 ms frames
  // The ramp runs from 1 to 800 with no value twice, so a lost, repeated or swapped frame shows in
  // the final comparison.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i + 1);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(m_audio.Speak(samples), 20);
  // Twenty frames have nineteen 5 ms gaps between them, 95 ms in all, so the bound sits just below
  // that.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(90)) << "paced in real time";
  std::vector<std::int16_t> heard;
  // Ids start at 1 and run on across datagrams, so this counter lives outside the loop.
  std::uint16_t expectedId = 1;
  for (;;) {
    const std::vector<std::uint8_t> d = m_server.Next(5000);
    ASSERT_FALSE(d.empty());
    ASSERT_EQ(AudioClientIndexOf(d.data()), kClient);
    // A datagram with nothing but the client index is the audio stop, and it ends the loop.
    if (d.size() == 2) break;
    // The check works on a copy, so the walker below reads the bytes as they arrived.
    std::vector<std::uint8_t> copy = d;
    ASSERT_TRUE(CheckAudioDatagramCrc(copy.data(), static_cast<std::uint32_t>(copy.size())).ok);
    CAudioSubPacketWalker walker(d.data(), static_cast<std::uint32_t>(d.size()));
    AudioSubPacket packet{};
    while (walker.Next(packet)) {
      EXPECT_EQ(packet.packetId, expectedId++);
      const auto* s = reinterpret_cast<const std::int16_t*>(packet.frame);
      heard.insert(heard.end(), s, s + packet.frameBytes / 2);
    }
  }
  EXPECT_EQ(heard, samples) << "PCM goes out unchanged";
  EXPECT_EQ(m_server.Next(3000), std::vector<std::uint8_t>{0}) << "a keep-alive after an idle second";
}

TEST_F(StationAudioTest, RecordsWhatItHearsAndCountsTheStops) {
  Prove();
  CAudioDatagramWriter writer(0);
  std::vector<std::int16_t> frame(40);  // 5 ms at 8 kHz
  for (std::uint16_t id = 1; id <= 3; ++id) {
    // Each frame is filled with its own level, 100, 200 or 300, so the recording shows which frame
    // landed where.
    std::fill(frame.begin(), frame.end(), static_cast<std::int16_t>(id * 100));
    writer.Begin(0);
    ASSERT_TRUE(writer.AddFrame(id, reinterpret_cast<const std::uint8_t*>(frame.data()), 80));
    const std::uint32_t n = writer.Finish();
    m_server.Reply(std::vector<std::uint8_t>(writer.Data(), writer.Data() + n));
  }
  m_server.Reply({1, 2, 3});     // invalid length
  // The stop goes last, so once it is counted the other totals are ready to compare.
  m_server.Reply({0, 0});        // the stop
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reception goes on while this thread sleeps; the deadline turns a lost stop into a failed check
  // instead of a hang.
  while (m_audio.StopsHeard() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(m_audio.StopsHeard(), 1u);
  EXPECT_EQ(m_audio.FramesHeard(), 3u);
  EXPECT_EQ(m_audio.DatagramsDropped(), 1u);
  const WavSound recording = m_audio.Recording();
  EXPECT_EQ(recording.sampleRateHz, 8000u);
  // Three frames of 40 samples: index 0 lies in the first frame and 119 is the end of the third.
  ASSERT_EQ(recording.samples.size(), 120u);
  EXPECT_EQ(recording.samples[0], 100);
  EXPECT_EQ(recording.samples[119], 300);
  m_audio.Stop();
}

}  // namespace
}  // namespace orun
