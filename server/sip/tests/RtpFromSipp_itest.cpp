// A real RTP sender: SIPp answers a call whose offer names our session's
// port and streams A-law audio to it. The session latches to SIPp's
// media port and hands out every packet whole and in order.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/net/CRtpSession.h"
#include "server/sip/tests/SipScenarios.h"
#include "server/sip/tests/SippPeer.h"
#include "tests/support/FreePort.h"
#include "tests/support/Loopback.h"
#include "tests/support/RtpTestPeer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr int kSippFrameBytes = 160;  // 20 ms of A-law at 8 kHz
// 25 frames of 20 ms are 4000 bytes, half a second of audio.
constexpr int kSippFrames = 25;

// SIPp streams a file's bytes as they are, 160 to a packet.
void WriteRaw(const std::string& path, const std::vector<std::uint8_t>& audio) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before SIPp is started to read it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // ASSERT_NE would not compile in a function that returns a value, so a missing text is recorded
  // as a failure and the scenario goes on unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(CRtpSession, TakesAStreamFromSippWholeAndInOrder) {
  test::CTempFolder folder;
  std::vector<std::uint8_t> audio(kSippFrames * kSippFrameBytes);
  // 251 is prime and does not divide into the frame size, so no two frames are alike: frame 0
  // starts with 0, frame 1 with 160, frame 2 with 69. A lost, doubled or swapped packet therefore
  // shows in the byte comparison.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i % 251);
  WriteRaw(folder / "stream.alaw", audio);

  CRtpSession rtp;
  std::uint16_t port = 0;
  // Each try overwrites port, so after success it holds the number that the offer below must name.
  ASSERT_TRUE(test::OpenOnFreePortPair([&](std::uint16_t p) {
    port = p;
    return rtp.Open(test::kLoopbackHost, p, 8000);
  }));

  const std::uint16_t calleePort = test::FreeUdpPort();
  test::CSippPeer callee(folder.Path(), "source");
  // The callee starts first so that it can be listening when the INVITE comes. It plays the file
  // once as payload type 8, and only after the ACK.
  callee.Start("<recv request=\"INVITE\"/>\n" + test::Response("200 OK", "", true) +
                   "<recv request=\"ACK\"/>\n"
                   "<nop><action><exec rtp_stream=\"stream.alaw,1,8\"/></action></nop>\n"
                   "<recv request=\"BYE\"/>\n" +
                   test::Response("200 OK", "", false),
               test::FreeUdpPort(), calleePort, test::SippMediaPort());
  // The caller's offer names our session's port, so the stream comes to it.
  test::CSippPeer caller(folder.Path(), "caller");
  // The callee sends no 100, hence the optional receive. The pause of 2500 ms outlasts the 500 ms
  // of audio, so the BYE does not cut the stream short.
  caller.Start(Replaced(test::Invite("source", calleePort, "carol@example.invalid", 1, false),
                        "m=audio [media_port]", "m=audio " + std::to_string(port)) +
                   "<recv response=\"100\" optional=\"true\"/>\n"
                   "<recv response=\"200\" rrs=\"true\"/>\n" +
                   test::InDialogRequest("ACK", 1) + "<pause milliseconds=\"2500\"/>\n" +
                   test::InDialogRequest("BYE", 2) + "<recv response=\"200\"/>\n",
               calleePort, test::FreeUdpPort(), test::SippMediaPort());

  std::vector<std::uint8_t> received;
  std::vector<ReceivedRtpPacket> packets;
  // Each poll drains all that has arrived and adds it to the outer vectors. The wait ends at 4000
  // bytes or more; surplus bytes then fail the comparison below.
  ASSERT_TRUE(test::WaitFor([&] {
    ReceivedRtpPacket got;
    while (rtp.ReceiveNext(&got)) {
      packets.push_back(got);
      received.insert(received.end(), got.packet.payload, got.packet.payload + got.packet.payloadBytes);
    }
    return received.size() >= audio.size();
  }, 10000)) << received.size() << " bytes\n" << callee.Log() << caller.Log();

  EXPECT_EQ(received, audio) << "every frame, whole and in order";
  ASSERT_FALSE(packets.empty());
  EXPECT_TRUE(packets[0].firstPacket);
  EXPECT_EQ(rtp.Destination(), packets[0].from) << "latched to SIPp's media port";
  for (std::size_t i = 1; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].packet.payloadType, 8);
    // The sum is an int, so the cast is needed for the wrap from 65535 to 0; a stream may start at
    // any sequence number.
    EXPECT_EQ(packets[i].packet.sequence, static_cast<std::uint16_t>(packets[i - 1].packet.sequence + 1));
    // A-law has one byte per sample, so the timestamp advances by the frame's byte count.
    EXPECT_EQ(packets[i].packet.timestamp, packets[i - 1].packet.timestamp + kSippFrameBytes);
    EXPECT_EQ(packets[i].packet.ssrc, packets[0].packet.ssrc);
  }
  EXPECT_FALSE(rtp.TakeInvalidPacketSeen());
  // SIPp exits with 0 only when its call ran through the whole scenario, here up to the answered
  // BYE.
  EXPECT_EQ(caller.Wait(), 0) << caller.Log();
  EXPECT_EQ(callee.Wait(), 0) << callee.Log();
}

}  // namespace
}  // namespace orun
