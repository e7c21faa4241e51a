#include "tests/support/JackDaemon.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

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

// Below the servers JACK admits per user, leaving room for one started by hand.
constexpr int kSlots = 6;

int OpenSlot(int slot) {
  const std::string path = "/tmp/orun-test-jackd-slot-" + std::to_string(slot);
  return open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
}

// A free slot at once if there is one, else this process's own slot once
// its holder ends (ctest's time-out bounds the wait). Gives the locked file.
int TakeSlot(int& slot) {
  for (slot = 0; slot < kSlots; ++slot) {
    const int fd = OpenSlot(slot);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (fd >= 0) close(fd);
  }
  slot = getpid() % kSlots;
  const int fd = OpenSlot(slot);
  if (fd < 0 || flock(fd, LOCK_EX) != 0) throw std::runtime_error("no slot for jackd");
  return fd;
}

}  // namespace

CJackDaemon::CJackDaemon(std::uint32_t rateHz, std::uint32_t periodFrames) : m_rateHz(rateHz), m_periodFrames(periodFrames) {
  int slot = 0;
  m_slotFile = TakeSlot(slot);
  m_name = "orun-test-jackd-" + std::to_string(slot);
  try {
    Start();
  } catch (...) {
    close(m_slotFile);
    throw;
  }
  setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
}

CJackDaemon::~CJackDaemon() {
  m_daemon.Stop();
  close(m_slotFile);  // releases the lock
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
