#pragma once
// A device's audio path as its session starts and stops it: the graph, and
// for a telephone device the line it opened.
//
// Threads: the user-interface thread; Line() is also read by the connection
// thread while the audio runs (the session publishes it).
#include <cstdint>
#include <string>

namespace orun {

class CAudioGraph;
class CSessionCore;
class ITelephoneLine;

class IDeviceAudioPath {
 public:
  virtual ~IDeviceAudioPath() = default;
  // For the logged-in session (its index, socket, server version, name): 0,
  // or the failing step's negative code; a failed start leaves nothing running.
  virtual int Start(CSessionCore& session) = 0;
  virtual void Stop() = 0;
  virtual bool IsStarted() const = 0;
  virtual CAudioGraph* Graph() = 0;
  // The telephone line the path opened, or null.
  virtual ITelephoneLine* Line() = 0;
  // Why the host the device's audio runs on (the sound server, the JACK
  // server, the voice board, and a sound card's stored microphone and
  // speaker) cannot serve it now, in words for the device's row; empty when
  // it can. While started: the host (or the microphone) was lost.
  virtual std::string AudioHostProblem() { return {}; }
  // While started and its host lost: true when the path runs again by
  // itself once the host is back; false when the session must stop it, and
  // start anew once the host answers.
  virtual bool ResumesWithHost() const { return true; }
  // Why the last Start failed, in words for the row; empty when unknown.
  virtual std::string StartFailure() const { return {}; }
};

}  // namespace orun
