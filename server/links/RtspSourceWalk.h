#pragma once
// The periodic check of the RTSP video sources (every 2 s on the media
// thread): each local client label 0-199 of type 150 that is not disabled
// takes its pair's step (CheckRtspSource) with its name, URI, method and
// tunnel port, read under the store's shared lock; a pull it starts runs on
// context. Sources of client index 200 or more have no pair.
typedef struct _GMainContext GMainContext;

namespace orun {

class CConfigurationData;
class CRtspStreamPairs;
class CSessionTables;

void CheckRtspSources(CRtspStreamPairs& pairs, const CConfigurationData& configuration, CSessionTables& tables,
                      GMainContext* context);

}  // namespace orun
