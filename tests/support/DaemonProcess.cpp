#include "tests/support/DaemonProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace orun::test {

void CDaemonProcess::Start(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& logPath) {
  Stop();
  m_logPath = logPath;
  std::vector<std::string> envText;
  for (char** entry = environ; *entry; ++entry) {
    bool replaced = false;
    for (const auto& [name, value] : environment) replaced |= std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) == 0;
    if (!replaced) envText.emplace_back(*entry);
  }
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || null < 0) throw std::runtime_error("cannot open " + logPath);
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    // A test that crashes must not leave its daemon behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  close(log);
  close(null);
  if (m_pid < 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(errno));
}

bool CDaemonProcess::IsAlive() {
  if (m_pid <= 0) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = -1;
  return m_pid > 0;
}

void CDaemonProcess::Signal(int signal) {
  if (m_pid > 0) kill(m_pid, signal);
}

void CDaemonProcess::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  // A clean stop removes the daemon's shared files; give it 5 s.
  for (int i = 0; i < 500 && IsAlive(); ++i) {
    const timespec step{0, 10'000'000};
    nanosleep(&step, nullptr);
  }
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
}

std::string CDaemonProcess::LogTail() const {
  std::ifstream file(m_logPath);
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

void WaitForDaemon(CDaemonProcess& daemon, const char* what, int timeoutMs, bool (*ready)(const void*), const void* context) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (ready(context)) return;
    if (!daemon.IsAlive()) break;
    const timespec step{0, 20'000'000};
    nanosleep(&step, nullptr);
  }
  if (ready(context)) return;
  throw std::runtime_error(std::string(what) + " did not start; its log:\n" + daemon.LogTail());
}

bool UnixSocketAccepts(const void* context) {
  const std::string& path = *static_cast<const std::string*>(context);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

}  // namespace orun::test

// Test programs that talk to a sound server or a bus daemon link this file.
// The PulseAudio client library hands data between its threads through
// lock-free queues that ThreadSanitizer cannot see; GLib's D-Bus worker
// thread and slice allocator synchronise with futexes of their own, which it
// cannot see either. The races it would report there are theirs, not ours
// (our calls into libpulse hold the main loop's lock; GLib's objects are
// used by one thread of ours each).
extern "C" const char* __tsan_default_suppressions() {
  return "race:libpulsecommon\n"
         "race:libpulse.so\n"
         "race:libglib-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libgobject-2.0.so\n";
}
