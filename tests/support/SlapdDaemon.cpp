/*
 * Runs a slapd process on a Unix socket inside the given folder and points LDAP clients at it. The
 * constructor writes the server's configuration, starts the process and waits for the socket to
 * accept; WriteClientConfiguration is a separate step that the destructor's unsetenv undoes.
 */
#include "tests/support/SlapdDaemon.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace orun::test {
namespace {

constexpr const char* kSlapd = "/usr/sbin/slapd";

// In an ldapi URL the socket path stands where a host name would, so a bare slash would end it:
// /tmp/a becomes %2Ftmp%2Fa.
std::string PercentEncodeSlashes(const std::string& path) {
  std::string encoded;
  for (const char c : path) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  return encoded;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

CSlapdDaemon::CSlapdDaemon(const std::string& folder) : m_folder(folder), m_socketPath(folder + "/ldapi") {
  const std::string config = m_folder + "/slapd.conf";
  WriteText(config, "pidfile " + m_folder + "/slapd.pid\nargsfile " + m_folder + "/slapd.args\n");
  // -d 0 keeps slapd in the foreground, so the fixture owns the process.
  m_daemon.Start({kSlapd, "-f", config, "-h", Uri(), "-d", "0"}, {}, m_folder + "/slapd.log");
  WaitForDaemon(m_daemon, "slapd", 20000, UnixSocketAccepts, &m_socketPath);
}

CSlapdDaemon::~CSlapdDaemon() {
  m_daemon.Stop();
  unsetenv("LDAPCONF");
}

std::string CSlapdDaemon::Uri() const { return "ldapi://" + PercentEncodeSlashes(m_socketPath); }

void CSlapdDaemon::WriteClientConfiguration(const std::string& extraLines) {
  const std::string path = m_folder + "/ldap.conf";
  WriteText(path, "URI " + Uri() + "\n" + extraLines + "\n");
  setenv("LDAPCONF", path.c_str(), 1);
}

}  // namespace orun::test
