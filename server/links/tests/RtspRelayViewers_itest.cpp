// Viewers of the relay as a raw RTSP reader sees them on the wire: the
// camera's H.264 relayed with a marked last packet per access unit, in
// packetization mode 1 and at even steps, its AAC described as the camera
// gives it; a viewer that stops reading ended while a reading one goes on;
// a TEARDOWN racing a camera restart answered and a new viewer served;
// every session read beside the camera adds little delay, a viewer plays
// at the URL it asked for, and names are mounted once and only while held.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/links/CStreamQueue.h"
#include "server/links/tests/RtspCameraRelayFixture.h"
#include "tests/support/RawRtspViewer.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Transport = test::CRawRtspViewer::Transport;

using RtspRelayViewers = test::RtspCameraRelayFixture;

TEST_F(RtspRelayViewers, H264IsMarkedPerAccessUnitInModeOneAtEvenStepsAndAacAsTheCameraGivesIt) {
  const std::string url = ServeCamera({"--bars", "--aac"});
  test::CRawRtspViewer camera;
  ASSERT_TRUE(camera.Connect(m_camera.rtspPort));
  const test::RtspAnswer cameraDescription = camera.Request("DESCRIBE", m_cameraUrl, "Accept: application/sdp\r\n");
  ASSERT_EQ(cameraDescription.status, 200) << cameraDescription.text;
  const std::string cameraAac = Attribute(cameraDescription.body, "a=fmtp:97 ");
  ASSERT_NE(cameraAac.find("config="), std::string::npos) << cameraDescription.body;

  test::CRawRtspViewer viewer;
  ASSERT_TRUE(viewer.Connect(m_relayPort));
  std::string error;
  ASSERT_TRUE(viewer.Play(url, Transport::Udp, error)) << error;
  const std::string& described = viewer.Description();
  EXPECT_NE(Attribute(described, "a=fmtp:96 ").find("packetization-mode=1"), std::string::npos) << described;
  EXPECT_NE(described.find("MPEG4-GENERIC/48000/2"), std::string::npos) << described;
  const std::string config = cameraAac.substr(cameraAac.find("config="));
  EXPECT_NE(described.find(config.substr(0, config.find(';'))), std::string::npos) << config << "\n" << described;

  // Two seconds of the relayed video: 25 frames a second.
  std::vector<test::RtpPacket> packets = viewer.ReadRtp(2500);
  ASSERT_GE(packets.size(), 40u);
  std::vector<std::vector<const test::RtpPacket*>> frames;
  for (const test::RtpPacket& packet : packets) {
    if (frames.empty() || frames.back().front()->timestamp != packet.timestamp) frames.emplace_back();
    frames.back().push_back(&packet);
  }
  ASSERT_GE(frames.size(), 40u);
  int marked = 0;
  // The first and last frames may be cut by the reading's ends.
  for (std::size_t f = 1; f + 1 < frames.size(); ++f) {
    for (std::size_t p = 0; p < frames[f].size(); ++p) {
      EXPECT_EQ(frames[f][p]->marker, p + 1 == frames[f].size()) << "frame " << f << " packet " << p;
    }
    marked += frames[f].back()->marker ? 1 : 0;
    EXPECT_EQ(frames[f][0]->timestamp - frames[f - 1][0]->timestamp, 3600u) << "frame " << f;
  }
  EXPECT_EQ(marked, static_cast<int>(frames.size()) - 2);
}

TEST_F(RtspRelayViewers, AViewerThatStopsReadingIsEndedOnceWhileAReadingOneGoesOn) {
  const std::string url = ServeCamera({"--bars"});
  test::CTraceCapture trace;
  test::CRawRtspViewer stalled;
  test::CRawRtspViewer reading;
  std::string error;
  ASSERT_TRUE(stalled.Connect(m_relayPort, 4096));
  ASSERT_TRUE(stalled.Play(url, Transport::Interleaved, error)) << error;
  ASSERT_TRUE(reading.Connect(m_relayPort));
  ASSERT_TRUE(reading.Play(url, Transport::Interleaved, error)) << error;
  CStreamQueue& queue = *m_pairs.Pair(3)->videoQueue;
  EXPECT_EQ(queue.ReaderCount(), 2);
  // The stalled viewer's window fills at once; its connection goes some
  // seconds later, and only its own.
  std::size_t read = 0;
  ASSERT_TRUE(test::WaitFor([&] {
    read += reading.ReadRtp(50).size();
    return trace.Count("read nothing for") == 1;
  })) << trace.All();
  EXPECT_TRUE(stalled.Connection().WaitClosed(5000));
  EXPECT_TRUE(test::WaitFor([&] { return queue.ReaderCount() == 1; })) << "the stalled viewer's media went";
  const std::size_t before = read;
  read += reading.ReadRtp(1000).size();
  EXPECT_GT(read, before + 10) << "the reading viewer goes on";
  EXPECT_EQ(trace.Count("read nothing for"), 1) << trace.All();
  EXPECT_EQ(reading.Teardown().status, 200);
}

TEST_F(RtspRelayViewers, ATeardownRacingACameraRestartIsAnsweredAndANewViewerIsServed) {
  const std::string url = ServeCamera({});
  test::CRawRtspViewer first;
  std::string error;
  ASSERT_TRUE(first.Connect(m_relayPort));
  ASSERT_TRUE(first.Play(url, Transport::Udp, error)) << error;
  ASSERT_FALSE(first.ReadRtp(2000, 5).empty());

  // The camera restarts on this thread (a child dies with the thread that
  // started it) while the viewer's TEARDOWN goes.
  auto teardown = std::async(std::launch::async, [&] { return first.Teardown(); });
  m_camera.Restart();
  const test::RtspAnswer answer = teardown.get();
  EXPECT_EQ(answer.status, 200) << answer.text;

  // A new viewer while the pull comes back (the lost camera noticed after
  // 5 s without packets, then pulled again): its DESCRIBE waits for the
  // first frame, but no other connection waits with it.
  const auto restartedAt = std::chrono::steady_clock::now();
  auto second = std::async(std::launch::async, [&] {
    test::CRawRtspViewer viewer;
    std::string failed;
    if (!viewer.Connect(m_relayPort) || !viewer.Play(url, Transport::Udp, failed, 15000)) return "no play: " + failed;
    return viewer.ReadRtp(5000, 5).size() == 5 ? std::string() : std::string("no RTP");
  });
  test::CRawRtspViewer other;
  ASSERT_TRUE(other.Connect(m_relayPort));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(other.Request("OPTIONS", url, "", 2000).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
  EXPECT_EQ(second.get(), "") << m_camera.Output();
  std::printf("a new viewer was served %lld ms after the camera restarted\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - restartedAt).count()));
}

TEST_F(RtspRelayViewers, ACameraThatHangsEndsItsPullAndViewersAreServedOnceItIsBack) {
  const std::string url = ServeCamera({});
  test::CTraceCapture trace;
  test::CRawRtspViewer first;
  std::string error;
  ASSERT_TRUE(first.Connect(m_relayPort));
  ASSERT_TRUE(first.Play(url, Transport::Udp, error)) << error;
  ASSERT_FALSE(first.ReadRtp(2000, 5).empty());
  // The camera hangs (its connections stay open, it sends nothing): the
  // pull over UDP hears nothing of it but the silence.
  m_camera.process.Signal(SIGSTOP);
  EXPECT_EQ(first.Teardown().status, 200);
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("RTSP Video Source lost") == 1; }, 10000)) << trace.All();
  m_camera.process.Signal(SIGCONT);
  test::CRawRtspViewer second;
  ASSERT_TRUE(second.Connect(m_relayPort));
  ASSERT_TRUE(second.Play(url, Transport::Udp, error, 15000)) << error << trace.All();
  EXPECT_EQ(second.ReadRtp(5000, 5).size(), 5u);
}

// The relay's own delay per packet: its arrival from the relay less its
// arrival from the camera, for payloads seen once from each (the bars'
// noise differs from frame to frame); the session's median, none when no
// packet matched. Both arrivals are stamped by the readers' threads, so a
// median of a few hundredths of a millisecond below zero is a relay whose
// delay is within their stamping's noise.
std::optional<double> MedianDelayMs(const std::vector<test::RtpPacket>& camera, const std::vector<test::RtpPacket>& relay) {
  std::map<std::vector<std::uint8_t>, std::pair<int, std::chrono::steady_clock::time_point>> seen;
  for (const test::RtpPacket& packet : camera) {
    auto& entry = seen[packet.payload];
    ++entry.first;
    entry.second = packet.arrival;
  }
  std::map<std::vector<std::uint8_t>, int> relayed;
  for (const test::RtpPacket& packet : relay) ++relayed[packet.payload];
  std::vector<double> delays;
  for (const test::RtpPacket& packet : relay) {
    const auto at = seen.find(packet.payload);
    if (at == seen.end() || at->second.first != 1 || relayed[packet.payload] != 1) continue;
    delays.push_back(std::chrono::duration<double, std::milli>(packet.arrival - at->second.second).count());
  }
  if (delays.empty()) return std::nullopt;
  std::nth_element(delays.begin(), delays.begin() + static_cast<std::ptrdiff_t>(delays.size() / 2), delays.end());
  return delays[delays.size() / 2];
}

TEST_F(RtspRelayViewers, EverySessionReadBesideTheCameraAddsLittleDelay) {
  // A steady hold of 148-290 ms in some sessions was what this catches;
  // the relay adds a few ms, the bound leaves room for a loaded machine.
  constexpr double kBoundMs = 60;
  constexpr int kSessions = 4;
  constexpr int kSessionMs = 1500;
  const std::string url = ServeCamera({"--bars", "--shared"});
  // The camera read over UDP for the whole test, on a thread of its own.
  test::CRawRtspViewer camera;
  ASSERT_TRUE(camera.Connect(m_camera.rtspPort));
  std::string error;
  ASSERT_TRUE(camera.Play(m_cameraUrl, Transport::Udp, error)) << error;
  std::atomic<bool> sessionsDone{false};
  auto cameraPackets = std::async(std::launch::async, [&] {
    std::vector<test::RtpPacket> packets;
    while (!sessionsDone.load()) {
      for (test::RtpPacket& packet : camera.ReadRtp(100)) packets.push_back(std::move(packet));
    }
    return packets;
  });
  std::vector<std::vector<test::RtpPacket>> sessions;
  for (int session = 0; session < kSessions; ++session) {
    tagRtspStreamPair* pair = m_pairs.Pair(3);
    if (session % 2 == 1) {
      // The pull has stopped: this viewer's DESCRIBE starts it again, and
      // the pull's first frames come late, after its jitter buffer's wait.
      m_media.Run([&] {
        if (pair->client != nullptr) pair->client->ShutdownStream();
      });
    } else {
      // A viewer of the running pull, at another moment of its pictures.
      std::this_thread::sleep_for(std::chrono::milliseconds(130 * session + 50));
    }
    test::CRawRtspViewer viewer;
    ASSERT_TRUE(viewer.Connect(m_relayPort));
    ASSERT_TRUE(viewer.Play(url, Transport::Udp, error, 15000)) << "session " << session << ": " << error;
    sessions.push_back(viewer.ReadRtp(kSessionMs));
    EXPECT_EQ(viewer.Teardown().status, 200);
  }
  sessionsDone = true;
  const std::vector<test::RtpPacket> fromCamera = cameraPackets.get();
  for (int session = 0; session < kSessions; ++session) {
    const std::optional<double> delayMs = MedianDelayMs(fromCamera, sessions[session]);
    ASSERT_TRUE(delayMs.has_value()) << "session " << session + 1 << ": no packet matched the camera's";
    std::printf("session %d: the relay's delay %.1f ms (median of %zu packets)\n", session + 1, *delayMs,
                sessions[session].size());
    EXPECT_LT(*delayMs, kBoundMs) << "session " << session + 1;
  }
}

// However the viewer pads the numbers, it plays at the URL it asked for;
// the Content-Base spells them plainly.
TEST_F(RtspRelayViewers, AViewerPlaysAtTheUrlItAskedFor) {
  const std::string url = ServeCamera({});
  const std::string server = url.substr(0, url.find('_'));
  for (const std::string& asked : {url, server + "_client.0012_?_client.003_"}) {
    SCOPED_TRACE(asked);
    test::CRawRtspViewer viewer;
    ASSERT_TRUE(viewer.Connect(m_relayPort));
    const test::RtspAnswer described = viewer.Request("DESCRIBE", asked, "Accept: application/sdp\r\n");
    ASSERT_EQ(described.status, 200) << described.text;
    EXPECT_EQ(described.headers.count("content-base") != 0 ? described.headers.at("content-base") : "", url + "/");
    // A player that does not follow the Content-Base: the control after the
    // URL it asked for, then PLAY and TEARDOWN to that URL.
    const std::string control =
        Attribute(described.body.substr(described.body.find("m=video")), "a=control:").substr(10);
    const test::RtspAnswer set =
        viewer.Request("SETUP", asked + "/" + control, "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(set.status, 200) << set.text;
    const std::string session =
        "Session: " + set.headers.at("session").substr(0, set.headers.at("session").find(';')) + "\r\n";
    const test::RtspAnswer played = viewer.Request("PLAY", asked, session + "Range: npt=0.000-\r\n");
    EXPECT_EQ(played.status, 200) << played.text;
    EXPECT_EQ(viewer.ReadRtp(3000, 5).size(), 5u);
    EXPECT_EQ(viewer.Request("TEARDOWN", asked, session).status, 200);
  }
}

// A name is mounted once however it is spelt, and only while a connection
// that described it or a media made at it lasts: requesters and spellings
// from outside leave the mount points as they found them.
TEST_F(RtspRelayViewers, NamesAreMountedOnceInTheirPlainSpellingAndOnlyWhileHeld) {
  const std::string url = ServeCamera({});
  const std::string server = url.substr(0, url.find('_'));
  GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
  const auto mounted = [&] { return RelayMountCount(mounts); };
  std::string error;
  {
    // Viewers of one name, each spelling it its own way.
    std::vector<std::unique_ptr<test::CRawRtspViewer>> viewers;
    for (const char* name : {"_client.12_?_client.3_", "_client.012_?_client.3_", "_client.12_?_client.0003_"}) {
      viewers.push_back(std::make_unique<test::CRawRtspViewer>());
      ASSERT_TRUE(viewers.back()->Connect(m_relayPort));
      ASSERT_TRUE(viewers.back()->Play(server + name, Transport::Interleaved, error)) << name << ": " << error;
    }
    EXPECT_EQ(mounted(), 1u);
    // Requesters that describe and go, one connection each.
    for (int requester = 100; requester < 130; ++requester) {
      test::CRawRtspViewer passing;
      ASSERT_TRUE(passing.Connect(m_relayPort));
      const std::string name = "_client.00" + std::to_string(requester) + "_?_client.03_";
      EXPECT_EQ(passing.Request("DESCRIBE", server + name, "Accept: application/sdp\r\n").status, 200) << name;
    }
    EXPECT_TRUE(test::WaitFor([&] { return mounted() == 1; })) << mounted();
    EXPECT_EQ(viewers.front()->ReadRtp(3000, 5).size(), 5u);
  }
  EXPECT_TRUE(test::WaitFor([&] { return mounted() == 0; })) << mounted();
  g_object_unref(mounts);
}

}  // namespace
}  // namespace orun
