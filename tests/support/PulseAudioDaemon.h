#pragma once
// A private PulseAudio daemon for one test: its own runtime folder and home,
// a null sink with a known description, a pipe source (samples written to
// MicrophoneFifo() are what it records) and a pipe sink (what it plays can
// be read from SpeakerFifo(), at the pace of the system clock like a real
// speaker), 16-bit mono at 16 kHz. The test process's
// PULSE_SERVER points at it while the fixture lives.
//
// The constructor throws (the test fails) when the daemon does not start.
#include <string>

#include "tests/support/DaemonProcess.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

class CPulseAudioDaemon {
 public:
  static constexpr const char* kNullSink = "orun_null";
  static constexpr const char* kNullSinkDescription = "Orun Null Output";
  static constexpr const char* kMicrophone = "orun_microphone";
  static constexpr const char* kMicrophoneDescription = "Orun Pipe Microphone";
  static constexpr const char* kSpeaker = "orun_speaker";
  static constexpr const char* kSpeakerDescription = "Orun Pipe Speaker";
  static constexpr unsigned kRateHz = 16000;

  CPulseAudioDaemon();
  ~CPulseAudioDaemon();
  CPulseAudioDaemon(const CPulseAudioDaemon&) = delete;
  CPulseAudioDaemon& operator=(const CPulseAudioDaemon&) = delete;

  std::string MicrophoneFifo() const { return m_folder / "microphone.fifo"; }
  std::string SpeakerFifo() const { return m_folder / "speaker.fifo"; }
  // Runs pactl against the daemon; returns its standard output, throws when it fails.
  std::string Pactl(const std::string& arguments) const;
  void Stop() { m_daemon.Stop(); }

 private:
  CTempFolder m_folder;
  CDaemonProcess m_daemon;
};

}  // namespace orun::test
