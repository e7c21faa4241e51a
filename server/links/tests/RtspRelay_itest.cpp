// A source pulled into its queues and served again by the RTSP server's
// media factory: a second pull (rtspsrc, a real RTSP client) of
// "_client.12_?_client.3_" receives the source's H.264 and PCMU.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "server/config/CConfigurationData.h"
#include "server/links/CStreamQueueSource.h"
#include "server/links/tests/RtspRelayFixture.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using TakeResult = CStreamQueueSource::TakeResult;

// Adds hand-written RTSP requests to the fixture, so a test can compare the status line and SDP
// text exactly as the server sent them.
class RtspRelayTest : public test::RtspRelayFixture {
 protected:
  // One request on a raw connection and its answer (headers and body).
  static std::string Ask(std::uint16_t port, const std::string& request) {
    test::CRawTcpPeer peer;
    // A failed connection gives an empty answer, which then fails the caller's comparison of the
    // status line.
    if (!peer.Connect(port)) return "";
    peer.Send(request.data(), request.size());
    std::string answer;
    // The answer grows over several reads, and the wait ends once it is whole. On a timeout the
    // part that did arrive is returned, so that the caller's failure message shows it.
    test::WaitFor([&] {
      const auto bytes = peer.ReceiveFor(50);
      answer.append(bytes.begin(), bytes.end());
      const std::size_t end = answer.find("\r\n\r\n");
      if (end == std::string::npos) return false;
      const std::size_t lengthAt = answer.find("Content-Length: ");
      // An answer without a length in its headers has no body to wait for. A match beyond the
      // blank line lies in the body and does not count.
      if (lengthAt == std::string::npos || lengthAt > end) return true;
      // The 4 is the blank line's "\r\n\r\n" and the 16 the length of "Content-Length: "; stoul
      // stops at the line's end. With the headers ending at 100 and a length of 250, the answer is
      // whole at 354 bytes.
      return answer.size() >= end + 4 + std::stoul(answer.substr(lengthAt + 16));
    });
    return answer;
  }
};

TEST_F(RtspRelayTest, AViewerOfTheServerGetsTheSourcesFramesThroughItsQueues) {
  test::CTestRtspSource source;
  source.Start(3, m_folder.Path() + "source.log", {"--audio"});
  tagRtspStreamPair* pulled = m_pairs.Pair(3);
  // The source's queues learn their codecs from a first pull with a viewer.
  {
    // This reader is gone at the end of the block, so the later count of one reader on the
    // source's video queue can only be the served media's.
    CStreamQueueSource first(*pulled->videoQueue, "video");
    Pull(3, "rtsp://127.0.0.1:" + std::to_string(source.rtspPort) + "/_client.3_");
    ASSERT_TRUE(test::WaitFor([&] { return pulled->state.load() == kRtspPairPlaying; }));
  }
  const std::uint16_t port = Serve();
  ASSERT_NE(port, 0);
  const std::string base = "rtsp://127.0.0.1:" + std::to_string(port) + "/";
  const std::string described =
      Ask(port, "DESCRIBE " + base + "_client.12_?_client.3_ RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
  // rfind with position 0 matches only at the very start, which makes it a test of the prefix.
  EXPECT_EQ(described.rfind("RTSP/1.0 200 OK\r\n", 0), 0u) << described;
  for (const std::string line : {"s=Session streamed by \"Orun Lumicast\"\r\n", "i=Pelliton\r\n",
                                 "a=x-qt-text-nam:Session streamed by \"Orun Lumicast\"\r\n",
                                 "a=x-qt-text-inf:Pelliton\r\n", "m=video ", "m=audio ", "PCMU/8000"}) {
    EXPECT_NE(described.find(line), std::string::npos) << line << described;
  }
  // The start of the queue's own parameter sets must appear in the SDP, which ties the description
  // to the stream that was pulled.
  EXPECT_NE(described.find("sprop-parameter-sets=" + pulled->videoQueue->Sprop().substr(0, 8)), std::string::npos)
      << described;
  {
    // A name of neither form is not found; a malformed one of either form
    // is not found with the system's line.
    test::CTraceCapture refusals;
    // The numbers are just out of range or no number: a source ends at 199 and a requester at 999,
    // so 250 and 1000 are refused with a trace, as is "x".
    const struct {
      const char* name;
      bool traced;
    } refused[] = {{"foo", false}, {"a/client_3", false}, {"client_250", true}, {"_client.1000_?_client.3_", true},
                   {"client_x", true}};
    for (const auto& r : refused) {
      const std::string answer = Ask(port, "DESCRIBE " + base + r.name + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
      EXPECT_EQ(answer.rfind("RTSP/1.0 404", 0), 0u) << r.name << ": " << answer;
      EXPECT_EQ(refusals.Count("***ERROR*** Request for Media Stream from '" + std::string(r.name) + "' invalid"),
                r.traced ? 1 : 0)
          << r.name << refusals.All();
    }
  }
  // A source never received has no codec to describe yet.
  const std::string unknown = Ask(port, "DESCRIBE " + base + "client_7 RTSP/1.0\r\nCSeq: 1\r\n\r\n");
  // The name is well formed, so the answer is 503 and not the 404 of the refused names.
  EXPECT_EQ(unknown.rfind("RTSP/1.0 503", 0), 0u) << unknown;
  // Begun after the DESCRIBE requests above, so the counts of session lines below start with the
  // viewer's pull.
  test::CTraceCapture trace;
  // Pair 5 is the viewer's end and pair 3 the source's: frames go from the source to pair 3's
  // queues, through the server, and into pair 5's.
  tagRtspStreamPair* viewer = m_pairs.Pair(5);
  CStreamQueueSource video(*viewer->videoQueue, "video");
  CStreamQueueSource audio(*viewer->audioQueue, "audio");
  Pull(5, "rtsp://127.0.0.1:" + std::to_string(port) + "/_client.12_?_client.3_");
  ASSERT_TRUE(test::WaitFor([&] { return viewer->state.load() == kRtspPairPlaying; })) << trace.All();
  EXPECT_EQ(viewer->videoQueue->CodecName(), "H264");
  EXPECT_EQ(viewer->audioQueue->CodecName(), "PCMU");
  // One buffer serves both readers, as the frames are counted and their contents not compared.
  std::vector<std::uint8_t> bytes(200000);
  int frames[2] = {0, 0};
  ASSERT_TRUE(test::WaitFor([&] {
    CStreamQueueSource::Frame frame;
    CStreamQueueSource* readers[] = {&video, &audio};
    for (int i = 0; i < 2; ++i) {
      // Each poll empties both queues before it looks at the totals, which add up across polls.
      // Both minimums must be met, so video alone cannot pass for a relay that lost its audio.
      while (readers[i]->Take(bytes.data(), static_cast<std::uint32_t>(bytes.size()), frame) == TakeResult::Frame) {
        ++frames[i];
      }
    }
    return frames[0] >= 30 && frames[1] >= 20;
  })) << frames[0] << " " << frames[1];
  EXPECT_EQ(pulled->videoQueue->ReaderCount(), 1) << "the served media's own reader";
  EXPECT_EQ(trace.Count("addServerMediaSesstion ... _client.12_?_client.3_"), 1) << trace.All();
  EXPECT_EQ(m_sessions.Count(), 1);

  // The viewer leaves (TEARDOWN): its media and its readers go.
  m_media.Run([&] { viewer->client->ShutdownStream(); });
  EXPECT_TRUE(test::WaitFor([&] { return pulled->videoQueue->ReaderCount() == 0; }));
  EXPECT_TRUE(test::WaitFor([&] { return pulled->audioQueue->ReaderCount() == 0; }));
  EXPECT_TRUE(test::WaitFor([&] { return m_sessions.Count() == 0; }));
  // The session's line follows its removal on the thread that removed it.
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("removeServerMediaSesstion ... _client.12_?_client.3_") == 1; }))
      << trace.All();
}

// With a configuration set, a well-formed name is not enough: its source must also have a label of
// the RTSP video source type. A name that passes this but has no codec yet gets 503, the others
// 404.
TEST_F(RtspRelayTest, ASourceIndexWithNoRtspSourceLabelIsNotFound) {
  CConfigurationData config{std::string()};
  // Clients 0 to 12 all get a label, but only client 3 gets the source's type. Client 40 is left
  // without one for the last case.
  for (int client = 0; client <= 12; ++client) {
    const std::int16_t id = config.AllocateLabel(kSystemLocal, 0, kKindClient, client);
    if (client == 3) config.SetClientType(id, kRtspVideoSourceType);
    if (client == 12) config.SetClientType(id, 10);  // a panel
  }
  m_sessions.SetConfiguration(&config);
  const std::uint16_t port = Serve();
  ASSERT_NE(port, 0);
  const std::string base = "rtsp://127.0.0.1:" + std::to_string(port) + "/";
  const struct {
    const char* name;
    const char* status;
  } cases[] = {{"client_3", "RTSP/1.0 503"},  // a source never received
               {"client_5", "RTSP/1.0 404"},  // a label of no source
               {"_client.3_?_client.12_", "RTSP/1.0 404"},  // a panel's
               {"client_40", "RTSP/1.0 404"}};  // no label at all
  for (const auto& c : cases) {
    const std::string answer = Ask(port, "DESCRIBE " + base + c.name + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.name << ": " << answer;
  }
  // The sessions belong to the fixture and outlive this function's configuration, so the pointer
  // is taken back before the configuration goes.
  m_sessions.SetConfiguration(nullptr);
}

TEST_F(RtspRelayTest, AQueueWithItsFiftyReadersAnswersTheNextViewer503) {
  tagRtspStreamPair* pair = m_pairs.Pair(3);
  // A codec name makes the queue describable without any pull, so the 503 below comes from the
  // full queue and not from a missing codec.
  pair->videoQueue->SetCodecName("H264");
  std::vector<std::unique_ptr<CStreamQueueSource>> readers;
  for (int i = 0; i < CStreamQueue::kMaxReaders; ++i) {
    // The vector keeps the readers attached while the request is made; a reader destroyed earlier
    // would free its place.
    readers.push_back(std::make_unique<CStreamQueueSource>(*pair->videoQueue, "video"));
  }
  const std::uint16_t port = Serve();
  ASSERT_NE(port, 0);
  const std::string request = "DESCRIBE rtsp://127.0.0.1:" + std::to_string(port) + "/client_3 RTSP/1.0\r\nCSeq: 1\r\n\r\n";
  const std::string full = Ask(port, request);
  EXPECT_EQ(full.rfind("RTSP/1.0 503", 0), 0u) << full;
  // The refused request must leave no session behind.
  EXPECT_EQ(m_sessions.Count(), 0);
}

}  // namespace
}  // namespace orun
