/*
 * Gathers what CheckRtspSource needs for each eligible client and binds its actions to the real
 * pull, session tables and pair. Settings are copied out of the configuration record for one step
 * at a time, and nothing is remembered here between walks.
 */
#include "server/links/RtspSourceWalk.h"

#include <cstring>

#include "common/records/ClientTypes.h"
#include "platform/Clock.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/RtspSourceCheck.h"
#include "server/session/CSessionTables.h"

namespace orun {

void CheckRtspSources(CRtspStreamPairs& pairs, const CConfigurationData& configuration, CSessionTables& tables,
                      GMainContext* context) {
  // Held for the whole walk, since options points into the configuration, so the actions below
  // also run under this lock.
  CConfigurationReadLock lock(configuration);
  for (int client = 0; client < CRtspStreamPairs::kPairs; ++client) {
    if (configuration.ClientTypeOf(client) != kRtspVideoSourceType) continue;
    bool disabled = false;
    if (!configuration.GetLabelDisabled(client, disabled) || disabled) continue;
    const tagClientOptions* options = configuration.ClientOptions().Get(client);
    if (options == nullptr) continue;
    const tagRtspClientOptions& rtsp = options->rtsp;
    RtspSourceSetting setting;
    setting.name = configuration.GetLabelText(client, 0, true);
    // The length is bounded by the field's size, because a URI that fills the field may have no
    // terminating zero.
    setting.uri.assign(rtsp.rtspUri, strnlen(rtsp.rtspUri, sizeof rtsp.rtspUri));
    setting.method = rtsp.streamingMethod;
    setting.httpPort = rtsp.rtspOverHttpPort;
    RtspSourceActions actions;
    actions.pull = [context](tagRtspStreamPair& pair, const std::string& url, std::uint16_t tunnelPort) {
      LiveMediaRtspClient::Create(context, pair, url, tunnelPort);
    };
    // The tables are captured by reference, which suffices because CheckRtspSource calls the
    // actions before it returns and does not store them.
    actions.setOnline = [&tables, client](bool online) { tables.SetOnline(client, online); };
    actions.endSilent = [](tagRtspStreamPair& pair, std::uint64_t silentMs) {
      // The pair may have no client at this moment, and then there is no pull to end.
      if (pair.client != nullptr) pair.client->EndSilent(silentMs);
    };
    CheckRtspSource(*pairs.Pair(client), setting, tables.IsOnline(client), actions, MonotonicMs());
  }
}

}  // namespace orun
