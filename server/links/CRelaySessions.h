#pragma once
// The relay's media sessions, one per stream name: a session is made when a
// name's first media is (traced, and the request logged with the requester's
// and the source's label names) and removed when its last media has gone.
// At most 1,000 live at once, so names from outside cannot grow memory
// without end.
//
// Threads: any (the RTSP server's and GStreamer's); one mutex. The store,
// when given, is read under its shared lock and never while the mutex is held.
#include <mutex>
#include <string>
#include <unordered_map>

namespace orun {

class CConfigurationData;
struct RtspStreamName;

class CRelaySessions {
 public:
  static constexpr int kMaxSessions = 1000;

  // configuration: for the label names of the request line (null: numbers).
  explicit CRelaySessions(const CConfigurationData* configuration = nullptr) : m_configuration(configuration) {}
  // Only while no media is being made (before the server runs).
  void SetConfiguration(const CConfigurationData* configuration) { m_configuration = configuration; }

  // Whether a media of this name could be made now: its session lives, or
  // there is room for one more.
  bool CanOpen(const std::string& name) const;
  // A media of the name was made; false (nothing counted) at the cap.
  bool Open(const std::string& name, const RtspStreamName& parsed);
  // One of the name's media has gone.
  void Close(const std::string& name);
  int Count() const;
  // Whether the client index is an RTSP video source's label (always, with
  // no store given).
  bool IsSourceLabel(int client) const;

 private:
  std::string LabelName(int client) const;

  const CConfigurationData* m_configuration;
  mutable std::mutex m_mutex;
  std::unordered_map<std::string, int> m_mediaByName;
};

}  // namespace orun
