#pragma once
// The RTSP server's objects on gst-rtsp-server: a server whose connections
// describe every media as this system's ("s=Session streamed by \"Orun
// Lumicast\"", "i=Pelliton" and the same texts as the QuickTime name and
// information attributes), and mount points that mount the one relay
// factory at each name that reads as a source, query and all, in its plain
// spelling (numbers without leading zeros), while the connection that last
// described it or a media made at it holds it: refused names are never
// mounted, and a name no one holds is unmounted. Every request's path keeps
// its query and spells its source's name plainly, so the Content-Base does,
// and requests to the URL the viewer used, however padded, find its media.
#include <cstddef>

typedef struct _GstRTSPServer GstRTSPServer;
typedef struct _GstRTSPMountPoints GstRTSPMountPoints;
typedef struct _GstRTSPMediaFactory GstRTSPMediaFactory;

namespace orun {

inline constexpr char kRelaySessionName[] = "Session streamed by \"Orun Lumicast\"";
inline constexpr char kRelaySessionInformation[] = "Pelliton";

// A new server (one reference, for the caller), each connection served on
// a thread of its own.
GstRTSPServer* NewRelayRtspServer();
// New mount points (one reference) serving factory (a reference is kept).
GstRTSPMountPoints* NewRelayMountPoints(GstRTSPMediaFactory* factory);
// The names mounts has mounted now (0 for other mount points).
std::size_t RelayMountCount(GstRTSPMountPoints* mounts);

// Every connection of server closed and every session of its pool removed,
// so that each of its connection and media threads ends. On the media thread.
void CloseRelayViewers(GstRTSPServer* server);
// After the close of every server of mounts, on the media thread while it
// still runs: every viewer's media fails (a DESCRIBE waiting for a first
// frame is answered), then a wait of at most boundMs until no connection or
// media of the relay is left to read the pairs and sessions. False when
// some are left.
bool AwaitRelayViewersEnd(GstRTSPMountPoints* mounts, unsigned boundMs);

}  // namespace orun
