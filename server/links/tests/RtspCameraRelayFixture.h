#pragma once
// A camera (orun-rtsp-source, requester 3) pulled into pair 3 by the
// periodic check, and the relay serving it.
#include <string>
#include <vector>

#include "server/links/tests/RtspRelayFixture.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/WaitFor.h"

namespace orun::test {

class RtspCameraRelayFixture : public RtspRelayFixture {
 protected:
  // The relay's URL of source 3, once the pull plays.
  std::string ServeCamera(const std::vector<std::string>& cameraOptions) {
    m_camera.Start(3, m_folder.Path() + "camera.log", cameraOptions);
    m_cameraUrl = "rtsp://127.0.0.1:" + std::to_string(m_camera.rtspPort) + "/_client.3_";
    CheckSource(3, "127.0.0.1:" + std::to_string(m_camera.rtspPort) + "/_client.3_");
    EXPECT_TRUE(WaitFor([&] { return m_pairs.Pair(3)->state.load() == kRtspPairPlaying; }))
        << m_camera.process.LogTail();
    const std::uint16_t port = Serve();
    EXPECT_NE(port, 0);
    m_relayPort = port;
    return "rtsp://127.0.0.1:" + std::to_string(port) + "/_client.12_?_client.3_";
  }
  static std::string Attribute(const std::string& description, const std::string& start) {
    const std::size_t at = description.find(start);
    return at == std::string::npos ? "" : description.substr(at, description.find("\r\n", at) - at);
  }

  CTestRtspSource m_camera;
  std::string m_cameraUrl;
  std::uint16_t m_relayPort = 0;
};

}  // namespace orun::test
