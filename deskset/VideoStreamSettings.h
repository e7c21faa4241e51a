#pragma once
// What a video start reads: the server address from the profile, the RTSP
// and HTTP-tunnel ports from the system options and this client's streaming
// method and own client index.
#include <cstdint>
#include <string>

namespace orun {

class CProfileSettings;
class CClientConfigurationData;

struct VideoStreamSettings {
  std::string serverAddress;  // `ServerIPAddress`, at most 50 characters
  std::uint16_t rtspPort = 8554;
  std::uint16_t httpPort = 8080;
  std::uint8_t streamingMethod = 0;  // RTSP_STREAMING_METHOD
  int ownClient = 0;
};

// "rtsp://<server>:<port>/_client.<own>_?_client.<source>_"
std::string VideoStreamUrl(const VideoStreamSettings& settings, int sourceClient);

// Reads them for a start: the profile's server address, the system
// options' ports (8554 and 8080 when unset) and the method of ownClient.
VideoStreamSettings ReadVideoStreamSettings(CProfileSettings& profile, const CClientConfigurationData& tables,
                                            int ownClient);

}  // namespace orun
