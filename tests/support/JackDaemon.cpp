#include "tests/support/JackDaemon.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/audio/CJackClient.h"

namespace orun::test {
namespace {

class CIgnoreEvents final : public IJackEvents {
 public:
  void OnProcess(std::uint32_t) override {}
  void OnShutdown() override {}
  void OnBufferSize(std::uint32_t) override {}
  void OnSampleRate(std::uint32_t) override {}
};

bool ServerAnswers(const void* context) {
  CIgnoreEvents events;
  CJackClient client;
  const bool answered = client.Open(*static_cast<const std::string*>(context), "orun_probe", events);
  client.Close();
  return answered;
}

}  // namespace

CJackDaemon::CJackDaemon(std::uint32_t rateHz, std::uint32_t periodFrames) : m_rateHz(rateHz), m_periodFrames(periodFrames) {
  static std::atomic<int> counter{0};
  m_name = "orun_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  Start();
  setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
}

CJackDaemon::~CJackDaemon() {
  m_daemon.Stop();
  unsetenv("JACK_DEFAULT_SERVER");
}

void CJackDaemon::Start() {
  // No real-time scheduling: test machines rarely grant it, and the dummy
  // driver keeps time by itself. A client late by less than 10 s (a loaded
  // machine, a sanitizer) is waited for rather than thrown out.
  m_daemon.Start({"jackd", "--no-realtime", "-t", "10000", "-n", m_name, "-d", "dummy", "-r", std::to_string(m_rateHz), "-p",
                  std::to_string(m_periodFrames), "-C", "2", "-P", "2"},
                 {{"JACK_NO_AUDIO_RESERVATION", "1"}}, m_folder / "jackd.log");
  WaitForDaemon(m_daemon, "jackd", 20000, &ServerAnswers, &m_name);
}

void CJackDaemon::Restart() {
  m_daemon.Stop();
  Start();
}

}  // namespace orun::test
