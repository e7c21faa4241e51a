/*
 * Writes a start-up script, runs pulseaudio on it, and points PULSE_SERVER at the daemon's socket
 * once that socket accepts connections. Pactl depends on that variable, which the shell it starts
 * inherits.
 */
#include "tests/support/PulseAudioDaemon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace orun::test {

CPulseAudioDaemon::CPulseAudioDaemon() {
  const std::string script = m_folder / "daemon.pa";
  mkdir((m_folder / "runtime").c_str(), 0700);
  const std::string socketPath = m_folder / "native";
  {
    // The stream closes at the end of this block, so the whole script is on disk before the daemon
    // reads it.
    std::ofstream file(script);
    // .fail: a line that fails stops the daemon, so the fixture fails loudly.
    file << ".fail\n"
         << "load-module module-null-sink sink_name=" << kNullSink << " sink_properties='device.description=\""
         << kNullSinkDescription << "\"'\n"
         << "load-module module-pipe-source source_name=" << kMicrophone << " file=" << MicrophoneFifo()
         << " format=s16le rate=" << kRateHz << " channels=1 source_properties='device.description=\""
         << kMicrophoneDescription << "\"'\n"
         << "load-module module-pipe-sink sink_name=" << kSpeaker << " file=" << SpeakerFifo() << " format=s16le rate="
         << kRateHz << " channels=1 use_system_clock_for_timing=yes sink_properties='device.description=\""
         << kSpeakerDescription << "\"'\n"
         // Last, so an accepting socket means every module above is loaded.
         << "load-module module-native-protocol-unix socket=" << socketPath << " auth-anonymous=1\n";
  }
  // The daemon runs as root in CI; it warns and goes on.
  m_daemon.Start({"pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
                  "--use-pid-file=no"},
                 {{"XDG_RUNTIME_DIR", m_folder / "runtime"}, {"HOME", m_folder.Path()}}, m_folder / "daemon.log");
  WaitForDaemon(m_daemon, "pulseaudio", 20000, &UnixSocketAccepts, &socketPath);
  // Set only after the wait: if the wait throws, the destructor does not run, and the variable
  // would stay behind naming a dead socket.
  setenv("PULSE_SERVER", ("unix:" + socketPath).c_str(), 1);
}

CPulseAudioDaemon::~CPulseAudioDaemon() {
  m_daemon.Stop();
  unsetenv("PULSE_SERVER");
}

std::string CPulseAudioDaemon::Pactl(const std::string& arguments) const {
  // Standard error is folded into the output so that the exception below can quote pactl's own
  // message.
  const std::string command = "pactl " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run pactl");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe)) output += buffer;
  // The loop above reads to the end of the output first, so pactl is not cut off while writing; a
  // non-zero exit status then becomes the exception.
  if (pclose(pipe) != 0) throw std::runtime_error("pactl " + arguments + " failed: " + output);
  return output;
}

}  // namespace orun::test
