#pragma once
// The audio engine's figures a status report and the statistics dialog
// show. A status report carries: bytes and packets the
// receive filter took and lost, bytes the transmit filter sent, and the
// receive filter's jitter-buffer size and peak arrival deviation (taking the
// peak clears it, so only the status report reads it).
#include "client/IPanelDialogs.h"
#include "common/net/ClientServerMessages.h"

namespace orun {

class CAudioGraph;

// Leaves report untouched for a filter the graph lacks.
void FillStatusReportCounters(CAudioGraph& graph, StatusReportPayload& report);
// The filters' cumulative counters for the statistics dialog; the server's
// figures are left as they are.
void ReadStatisticsCounters(CAudioGraph& graph, PanelStatistics& figures);

}  // namespace orun
