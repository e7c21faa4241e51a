#pragma once
// A private JACK server for one test: `jackd -d dummy` under a name of its
// own, with two physical capture and two playback ports (the dummy's capture
// ports are silent). JACK_DEFAULT_SERVER names it while the fixture lives.
//
// JACK admits only a few servers per user on a host at once, and tests of
// several builds may run side by side: a daemon first takes one of a few
// host-wide slots (a lock file each, released when its process ends, however
// it ends), waiting for one to free rather than failing to start. The server
// is named after its slot: JACK keeps the entry of a server that was killed
// until a server of the same name starts, so names of their own would fill
// its table with the dead and no server would start on the host any more.
// The system tests take the same slots (tests/system/common.sh).
//
// The constructor and Restart throw (the test fails) when it does not start.
#include <cstdint>
#include <string>

#include "tests/support/DaemonProcess.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

class CJackDaemon {
 public:
  explicit CJackDaemon(std::uint32_t rateHz = 48000, std::uint32_t periodFrames = 256);
  ~CJackDaemon();
  CJackDaemon(const CJackDaemon&) = delete;
  CJackDaemon& operator=(const CJackDaemon&) = delete;

  const std::string& Name() const { return m_name; }
  void Stop() { m_daemon.Stop(); }
  // Starts the server again under the same name (after Stop or while running).
  void Restart();

 private:
  void Start();

  int m_slotFile = -1;  // the locked slot file, held while the daemon lives
  CTempFolder m_folder;
  CDaemonProcess m_daemon;
  std::string m_name;
  std::uint32_t m_rateHz;
  std::uint32_t m_periodFrames;
};

}  // namespace orun::test
