#pragma once
// The "Live Media" thread: one GLib context and loop for the RTSP server on
// its port (8554 when 0) and, sharing its mount points and sessions, a
// second server on the RTSP-over-HTTP port (8080 when 0; tunnelling is
// served on every port, the second gives it a port of its own). Every pull
// and served media of the stream pairs runs on this context.
//
// With a store and session tables given, it checks the RTSP video sources
// at its start and every 2 s (CheckRtspSources), and ends every pull when
// it stops. On both ports, viewers that stopped reading are ended
// (NewStalledViewerWatch).
//
// Threads: its own; the owner sets the ports and sources before Start and
// stops it with CThread::Stop, which quits the loop, closes every viewer
// (a DESCRIBE waiting for a first frame fails) and waits, within a bound,
// for their connections and media to end on the server's threads.
#include <cstdint>
#include <string>

#include "common/base/CThread.h"
#include "server/links/CRelaySessions.h"

typedef struct _GMainContext GMainContext;

namespace orun {

class CConfigurationData;
class CRtspStreamPairs;
class CSessionTables;

// What the media thread serves and checks; ports 0 take the defaults, a null
// store or table means no source check.
struct LiveMediaSettings {
  std::uint16_t rtspPort = 0;
  std::uint16_t httpPort = 0;
  std::string address;  // this server's IPv4 text, for the log lines
  const CConfigurationData* configuration = nullptr;
  CSessionTables* tables = nullptr;
};

class CLiveMediaThread : public CThread {
 public:
  static constexpr std::uint16_t kDefaultRtspPort = 8554;
  static constexpr std::uint16_t kDefaultHttpPort = 8080;
  static constexpr unsigned kCheckIntervalMs = 2000;
  // The stop's wait for the viewers' connections and media to end.
  static constexpr unsigned kViewersEndMs = 5000;

  explicit CLiveMediaThread(CRtspStreamPairs& pairs);
  ~CLiveMediaThread() override;

  void Configure(LiveMediaSettings settings);
  GMainContext* Context() const { return m_context; }
  const CRelaySessions& Sessions() const { return m_sessions; }

 protected:
  void Thread() override;
  void OnStopRequested() override;

 private:
  CRtspStreamPairs& m_pairs;
  GMainContext* m_context;
  LiveMediaSettings m_settings;
  // Kept with the object: a viewer's media may go after the loop has ended.
  CRelaySessions m_sessions;
};

}  // namespace orun
