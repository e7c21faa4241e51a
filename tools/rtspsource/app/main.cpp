// orun-rtsp-source: a test RTSP video source. Serves "/_client.<requester>_"
// on an RTSP port and an HTTP-tunnel port; the query "_client.<n>_" picks a
// solid colour per source (a moving ball of it, or colour bars); one line
// per SETUP names its transport.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/rtspsource/CRtspSourceServer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orun::RtspSourceOptions options;
  std::string error;
  if (!orun::ParseRtspSourceOptions(arguments, options, error)) {
    std::fprintf(stderr, "error: %s\nusage: orun-rtsp-source --port N [--http-port N] [--audio | --aac] [--late audio|video] [--bars | --moving] [--shared] [--seconds N] --requester N...\n",
                 error.c_str());
    return 2;
  }
  orun::CRtspSourceServer server(options);
  if (!server.Start(error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }
  server.Run();
  return 0;
}
