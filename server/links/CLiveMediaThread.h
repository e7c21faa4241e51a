#pragma once
// The "Live Media" thread: one GLib context and loop for the RTSP server on
// its port (8554 when 0) and, sharing its mount points and sessions, a
// second server on the RTSP-over-HTTP port (8080 when 0; tunnelling is
// served on every port, the second gives it a port of its own). Every pull
// and served media of the stream pairs runs on this context.
//
// Threads: its own; the owner sets the ports before Start and stops it with
// CThread::Stop, which quits the loop.
#include <cstdint>
#include <string>

#include "common/base/CThread.h"

typedef struct _GMainContext GMainContext;

namespace orun {

class CRtspStreamPairs;

class CLiveMediaThread : public CThread {
 public:
  static constexpr std::uint16_t kDefaultRtspPort = 8554;
  static constexpr std::uint16_t kDefaultHttpPort = 8080;

  explicit CLiveMediaThread(CRtspStreamPairs& pairs);
  ~CLiveMediaThread() override;

  // address: this server's IPv4 text, for the log lines; ports 0 take the defaults.
  void SetPorts(std::uint16_t rtspPort, std::uint16_t httpPort, std::string address);
  GMainContext* Context() const { return m_context; }

 protected:
  void Thread() override;
  void OnStopRequested() override;

 private:
  CRtspStreamPairs& m_pairs;
  GMainContext* m_context;
  std::uint16_t m_rtspPort = 0;
  std::uint16_t m_httpPort = 0;
  std::string m_address;
};

}  // namespace orun
