/*
 * Writes a user table and a configuration into a folder, then forks a child that becomes the
 * server. The constructor returns without waiting for the port to open, so a test has to wait
 * until the server answers. File names are appended straight to folder, which therefore has to end
 * in a slash. The object owns the child process from the fork until its destructor has reaped it,
 * and the log can be read at any time between.
 */
#pragma once
// kamailio as an outside registrar on 127.0.0.1:port: digest authentication
// of the users given (auth_db over db_text files in folder, the realm the
// From's host) and the bindings in memory; every other request gets 404.
// Its output is kept in a log file; it is killed when the object goes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace orun::test {

class CKamailioRegistrar {
 public:
  // users: (name, password) in the domain 127.0.0.1.
  CKamailioRegistrar(const std::string& folder, std::uint16_t port,
                     const std::vector<std::pair<std::string, std::string>>& users)
      : m_log(folder + "kamailio.log") {
    // db_text keeps table versions in a table of its own, and auth_db checks the subscriber entry
    // when it starts.
    std::ofstream(folder + "version") << "table_name(string) table_version(int)\nsubscriber:7\n";
    std::ofstream subscriber(folder + "subscriber");
    subscriber << "id(int,auto) username(string) domain(string) password(string)\n";
    int id = 1;
    for (const auto& [name, password] : users) subscriber << id++ << ":" << name << ":127.0.0.1:" << password << "\n";
    // Flushes the rows before the fork, as the child reads this file on its own.
    subscriber.close();
    const std::string config = folder + "kamailio.cfg";
    std::ofstream(config) << "#!KAMAILIO\n"
                             "debug=2\nlog_stderror=yes\nchildren=1\nauto_aliases=no\n"
                             "listen=udp:127.0.0.1:" << port << "\n"
                             "mpath=\"/usr/lib/x86_64-linux-gnu/kamailio/modules/\"\n"
                             "loadmodule \"sl.so\"\nloadmodule \"textops.so\"\nloadmodule \"pv.so\"\nloadmodule \"db_text.so\"\nloadmodule \"usrloc.so\"\n"
                             "loadmodule \"registrar.so\"\nloadmodule \"auth.so\"\nloadmodule \"auth_db.so\"\n"
                             "modparam(\"auth_db\", \"db_url\", \"text://" << folder << "\")\n"
                             "modparam(\"auth_db\", \"calculate_ha1\", yes)\n"
                             "modparam(\"auth_db\", \"password_column\", \"password\")\n"
                             "modparam(\"auth_db\", \"load_credentials\", \"\")\n"
                             "modparam(\"usrloc\", \"db_mode\", 0)\n"
                             "modparam(\"registrar\", \"min_expires\", 1)\n"
                             "request_route {\n"
                             "  if (is_method(\"REGISTER\")) {\n"
                             "    if (!auth_check(\"$fd\", \"subscriber\", \"1\")) { auth_challenge(\"$fd\", \"0\"); exit; }\n"
                             "    if (!save(\"location\")) sl_reply_error();\n"
                             "    exit;\n"
                             "  }\n"
                             "  sl_send_reply(\"404\", \"Not Here\");\n"
                             "}\n";
    m_pid = fork();
    if (m_pid == 0) {
      // Only the first open empties the log; the second appends, so it does not truncate the file
      // again.
      std::freopen(m_log.c_str(), "w", stdout);
      std::freopen(m_log.c_str(), "a", stderr);
      // -DD keeps the main process in the foreground, so m_pid stays the process to signal and
      // wait for.
      execlp("kamailio", "kamailio", "-f", config.c_str(), "-DD", "-E", "-Y", folder.c_str(), "-P",
             (folder + "kamailio.pid").c_str(), "-m", "32", "-M", "8", static_cast<char*>(nullptr));
      // Reached only when exec fails. The child must leave here, or it would go on running the
      // test program as a second copy.
      _exit(127);
    }
  }
  ~CKamailioRegistrar() {
    // A failed fork leaves -1, which kill would take as every process it may signal. Waiting after
    // the signal reaps the child, so it is gone before the test goes on.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // A copy would signal and wait for the same process a second time.
  CKamailioRegistrar(const CKamailioRegistrar&) = delete;
  CKamailioRegistrar& operator=(const CKamailioRegistrar&) = delete;

  std::string Log() const {
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    // Keeps the last 3000 characters: a log of 5000 is returned from position 2000, a shorter one
    // whole, and one that cannot be opened as an empty string.
    return text.str().substr(text.str().size() > 3000 ? text.str().size() - 3000 : 0);
  }

 private:
  std::string m_log;
  pid_t m_pid = -1;
};

}  // namespace orun::test
