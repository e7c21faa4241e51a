#pragma once
// Ends the connections of RTSP viewers that stopped reading. RTP over the
// RTSP connection (interleaved, or the HTTP tunnel) waits in the server for
// a viewer that does not read, growing by the stream's rate; a connection
// whose socket has bytes waiting and has had none of them acknowledged for
// kStallMs is closed (its sessions and their media go with it), with one
// trace line. A viewer over UDP never waits on its connection.
//
// Threads: the timer and EndStalledViewers run on the media thread; the
// server's own lock is held while its connections are looked at.
#include <cstdint>

typedef struct _GSource GSource;
typedef struct _GstRTSPServer GstRTSPServer;

namespace orun {

inline constexpr std::uint64_t kViewerStallMs = 5000;
inline constexpr unsigned kViewerStallCheckMs = 1000;

// A timer (not attached; one reference, for the caller) that checks the
// server's connections every kViewerStallCheckMs. The server is referenced.
GSource* NewStalledViewerWatch(GstRTSPServer* server);
// One check at nowMs (monotonic); returns the number of connections closed.
int EndStalledViewers(GstRTSPServer* server, std::uint64_t nowMs);

}  // namespace orun
