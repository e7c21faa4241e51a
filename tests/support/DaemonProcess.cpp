#include "tests/support/DaemonProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int error = posix_spawnp(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    m_pid = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
}

bool CDaemonProcess::IsAlive() {
  if (m_pid <= 0) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = -1;
  return m_pid > 0;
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

}  // namespace orun::test
