#pragma once
// SIPp as the tests' SIP peer: a scenario written to a file, run against
// 127.0.0.1:port from a fixed local port, its screen kept in a log file.
// Start returns at once; Wait gives SIPp's exit status (0: the scenario
// passed) within a bound, killing it when it overruns.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FreePort.h"

namespace orun::test {

// SIPp's options for a media port of its own: it binds the port for audio
// and the port two above for video, and ends at once when either is taken.
inline std::vector<std::string> SippMediaPort() { return {"-mp", std::to_string(FreeUdpPortAnd(2))}; }

class CSippPeer {
 public:
  CSippPeer(std::string folder, std::string name) : m_folder(std::move(folder)), m_name(std::move(name)) {}
  ~CSippPeer() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  CSippPeer(const CSippPeer&) = delete;
  CSippPeer& operator=(const CSippPeer&) = delete;

  // scenario: the XML's <scenario> body. extra: more SIPp options.
  void Start(const std::string& scenario, std::uint16_t serverPort, std::uint16_t localPort,
             const std::vector<std::string>& extra) {
    const std::string file = m_folder + m_name + ".xml";
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"" << m_name << "\">\n"
                        << scenario << "\n</scenario>\n";
    std::vector<std::string> arguments = {"sipp",
                                          "127.0.0.1:" + std::to_string(serverPort),
                                          "-sf", file,
                                          "-i", "127.0.0.1",
                                          "-p", std::to_string(localPort),
                                          "-m", "1",
                                          "-nostdin",
                                          "-timeout", "15s",
                                          "-timeout_error"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Without one given, its default media port is shared by every SIPp
    // that parallel tests start.
    if (std::find(extra.begin(), extra.end(), "-mp") == extra.end()) {
      const std::vector<std::string> media = SippMediaPort();
      arguments.insert(arguments.end(), media.begin(), media.end());
    }
    const std::string log = m_folder + m_name + ".log";
    m_localPort = localPort;
    m_pid = fork();
    if (m_pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      chdir(m_folder.c_str());
      std::vector<char*> argv;
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("sipp", argv.data());
      _exit(127);
    }
  }

  // Until SIPp has bound its local port, for a scenario that waits for the
  // first message: one sent before then is lost (false past timeoutMs, or
  // when SIPp ended).
  bool AwaitListening(int timeoutMs = 10000) const {
    if (m_pid <= 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!UdpPortBound(m_localPort)) {
      // An ended SIPp is left unreaped (WNOWAIT), for Wait to give its status.
      siginfo_t ended{};
      if (waitid(P_PID, static_cast<id_t>(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) return false;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // SIPp's exit status, or -1 when it did not end within timeoutMs.
  int Wait(int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The log's start (SIPp's errors, such as a port it could not bind, come
  // first) and its end (the last screens).
  std::string Log() const {
    std::ifstream in(m_folder + m_name + ".log");
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    if (all.size() <= 4500) return all;
    return all.substr(0, 1500) + "\n...\n" + all.substr(all.size() - 3000);
  }

 private:
  std::string m_folder;
  std::string m_name;
  pid_t m_pid = -1;
  std::uint16_t m_localPort = 0;
};

}  // namespace orun::test
