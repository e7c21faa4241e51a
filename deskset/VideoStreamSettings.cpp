/*
 * Collects what a video start needs and formats the stream's address from it.
 */
#include "deskset/VideoStreamSettings.h"

#include <cstdio>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"

namespace orun {
namespace {

constexpr std::size_t kMaxServerAddressChars = 50;

}  // namespace

std::string VideoStreamUrl(const VideoStreamSettings& settings, int sourceClient) {
  // Large enough for the longest result: 7 + 50 + 1 + 5 + 9 + 11 + 10 + 11 + 1 = 105 characters,
  // with 50 for the server and 11 for each client number. A longer server limit must be checked
  // against this size.
  char url[128];
  std::snprintf(url, sizeof url, "rtsp://%s:%d/_client.%d_?_client.%d_",
                settings.serverAddress.substr(0, kMaxServerAddressChars).c_str(), settings.rtspPort,
                settings.ownClient, sourceClient);
  return url;
}

VideoStreamSettings ReadVideoStreamSettings(CProfileSettings& profile, const CClientConfigurationData& tables,
                                            int ownClient) {
  VideoStreamSettings settings;
  settings.serverAddress = profile.GetServerIPAddress().substr(0, kMaxServerAddressChars);
  settings.rtspPort = tables.GetLumicastRtspPort();
  settings.httpPort = tables.GetLumicastHttpPort();
  // A failed read ends as method 0, whatever the call left in the field.
  if (!tables.GetRtspStreamingMethod(ownClient, settings.streamingMethod)) settings.streamingMethod = 0;
  settings.ownClient = ownClient;
  return settings;
}

}  // namespace orun
