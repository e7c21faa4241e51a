/*
 * Copies the audio filters' figures into a status report or the statistics dialog's record. Both
 * functions ask the graph for the receive and the transmit filter separately, and a null filter
 * skips just its own fields, so a graph with one direction still gives that direction's figures.
 * The report goes through local variables because it keeps only some of the counters and narrows
 * others.
 */
#include "client/StatusReportCounters.h"

#include <algorithm>

#include "audio/CAudioGraph.h"
#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"

namespace orun {

void FillStatusReportCounters(CAudioGraph& graph, StatusReportPayload& report) {
  if (CAudioRxFilter* rx = graph.RxFilter()) {
    std::uint32_t received = 0;
    std::uint32_t decoded = 0;
    std::uint32_t written = 0;
    std::uint32_t packets = 0;
    std::uint32_t lost = 0;
    rx->GetByteCounters(received, decoded, written);
    rx->GetPacketCounters(packets, lost);
    report.bytesReceived = received;
    report.packetsReceived = packets;
    report.packetsLost = lost;
    int peakMs = 0;
    int jitterMs = 0;
    rx->GetJitterBufferStatistics(peakMs, jitterMs);
    // Clamping comes before the cast: 70000 ms is reported as 65535 rather than 4464, and a
    // negative value as 0.
    report.peakArrivalDeviationMs = static_cast<std::uint16_t>(std::clamp(peakMs, 0, 0xFFFF));
    report.jitterBufferMs = static_cast<std::uint16_t>(std::clamp(jitterMs, 0, 0xFFFF));
  }
  if (CAudioTxFilter* tx = graph.TxFilter()) {
    std::uint32_t taken = 0;
    std::uint32_t converted = 0;
    std::uint32_t encoded = 0;
    tx->GetByteCounters(taken, converted, encoded);
    // Of the three stages only the encoded bytes count as sent.
    report.bytesSent = encoded;
  }
}

void ReadStatisticsCounters(CAudioGraph& graph, PanelStatistics& figures) {
  if (CAudioRxFilter* rx = graph.RxFilter()) {
    rx->GetByteCounters(figures.receiveBytesBeforeDecoding, figures.receiveBytesAfterDecoding,
                        figures.receiveBytesAfterResampling);
    rx->GetPacketCounters(figures.packetsReceived, figures.packetsLost);
  }
  if (CAudioTxFilter* tx = graph.TxFilter())
    tx->GetByteCounters(figures.sendBytesBeforeResampling, figures.sendBytesAfterResampling,
                        figures.sendBytesAfterEncoding);
}

}  // namespace orun
