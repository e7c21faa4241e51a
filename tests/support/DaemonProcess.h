#pragma once
// A daemon started by a test fixture: spawned with extra environment, its
// output kept in a log file, stopped with SIGTERM (then SIGKILL) when the
// fixture ends.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace orun::test {

class CDaemonProcess {
 public:
  CDaemonProcess() = default;
  ~CDaemonProcess() { Stop(); }
  CDaemonProcess(const CDaemonProcess&) = delete;
  CDaemonProcess& operator=(const CDaemonProcess&) = delete;

  // Throws std::runtime_error when the program cannot be spawned.
  void Start(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& environment,
             const std::string& logPath);
  // True while the process runs (reaps it when it ended).
  bool IsAlive();
  void Stop();
  // Sends signal (SIGSTOP freezes it, as a host that hangs; SIGCONT thaws it).
  void Signal(int signal);
  // The end of the log, for failure messages.
  std::string LogTail() const;

 private:
  pid_t m_pid = -1;
  std::string m_logPath;
};

// Waits, in short steps up to timeoutMs, until ready() holds; throws
// std::runtime_error naming what when it never does or the daemon died.
void WaitForDaemon(CDaemonProcess& daemon, const char* what, int timeoutMs, bool (*ready)(const void*), const void* context);

// A ready test for WaitForDaemon: a Unix stream socket at the path (a
// const std::string*) accepts a connection.
bool UnixSocketAccepts(const void* path);

}  // namespace orun::test
