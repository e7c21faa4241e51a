#pragma once
// orun-rtsp-source's command line:
//   --port N        the RTSP port (required, 1..65535)
//   --http-port N   the port of RTSP tunnelled over HTTP (1..65535; default: none)
//   --requester N   the requesting client's index: the stream is served at
//                   "/_client.<N>_" (0..999; repeatable; required)
//   --audio         a PCMU audio stream beside the video
//   --aac           the audio stream as AAC at 48 kHz, stereo (implies --audio)
//   --late MEDIA    "audio" or "video": that stream (with --audio) reaches
//                   the viewer a second after the other one
//   --bars          colour bars at 640x480, 25 frames/s, instead of the
//                   source's solid colour at 320x240, 15 frames/s
//   --moving        a ball of the source's colour moving over black, so
//                   that successive frames differ (not with --bars)
//   --mjpeg         the video as Motion JPEG instead of H.264
//   --second-video  a second video stream after the others: H.264 at
//                   160x120, 10 frames/s, in the source's colour
//   --shared        one stream for every viewer of a URL (a camera's), not
//                   one each
//   --seconds N     the streams end after N seconds (RTCP BYE; 1..86400; default: never)
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

struct RtspSourceOptions {
  std::uint16_t rtspPort = 0;
  std::uint16_t httpPort = 0;  // 0: no tunnel port of its own
  std::vector<int> requesters;
  bool audio = false;
  bool aac = false;
  bool bars = false;
  bool moving = false;
  bool shared = false;
  bool mjpeg = false;
  bool secondVideo = false;
  std::string late;  // "", "audio" or "video"
  int seconds = 0;  // 0: endless
};

// False with a message in error for anything malformed or missing.
bool ParseRtspSourceOptions(const std::vector<std::string>& arguments, RtspSourceOptions& options, std::string& error);

}  // namespace orun
