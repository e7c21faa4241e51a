#pragma once
// The test RTSP source: an RTSP server on one port and, as a second server
// object sharing its mount points, one on the HTTP-tunnel port (tunnelling
// is served on every port; the second only gives it a port of its own).
// Prints one line per stream made and one per SETUP with its transport:
//   "STREAM <query> colour 0xRRGGBB"
//   "SETUP <url> UDP|TCP interleaved|HTTP tunnel: <Transport header>"
//
// Threads: one; Run() runs GLib's default main context until SIGINT or SIGTERM.
#include <string>

#include "tools/rtspsource/RtspSourceOptions.h"

typedef struct _GstRTSPServer GstRTSPServer;

namespace orun {

class CRtspSourceServer {
 public:
  explicit CRtspSourceServer(RtspSourceOptions options) : m_options(std::move(options)) {}
  ~CRtspSourceServer();
  CRtspSourceServer(const CRtspSourceServer&) = delete;
  CRtspSourceServer& operator=(const CRtspSourceServer&) = delete;

  // Listens on the ports; false with a message when one cannot be had.
  bool Start(std::string& error);
  // Serves until SIGINT or SIGTERM.
  void Run();

 private:
  bool Attach(GstRTSPServer* server, std::uint16_t port, std::string& error);

  RtspSourceOptions m_options;
  GstRTSPServer* m_rtsp = nullptr;
  GstRTSPServer* m_http = nullptr;
};

}  // namespace orun
