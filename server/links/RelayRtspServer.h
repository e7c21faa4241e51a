#pragma once
// The RTSP server's objects on gst-rtsp-server: a server whose connections
// describe every media as this system's ("s=Session streamed by \"Orun
// Lumicast\"", "i=Pelliton" and the same texts as the QuickTime name and
// information attributes), and mount points that mount the one relay
// factory at the first path segment of a name that reads as a source, on
// first use (refused names are never mounted: at most 1,200 mounts).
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

}  // namespace orun
