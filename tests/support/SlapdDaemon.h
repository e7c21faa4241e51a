#pragma once
// A private directory server for domain-login tests: slapd with a tiny
// configuration (no database: the root entry and binds are all a login
// needs), listening on an ldapi:// socket in a folder of the test's own,
// and an ldap.conf there that LDAPCONF points the client library at.
#include <string>

#include "tests/support/DaemonProcess.h"

namespace orun::test {

class CSlapdDaemon {
 public:
  // Starts slapd under folder (an existing, short path: the socket's name
  // must fit 107 bytes); throws std::runtime_error when it does not come up.
  explicit CSlapdDaemon(const std::string& folder);
  ~CSlapdDaemon();

  // Writes the client's ldap.conf (URI of the socket, then the extra
  // lines, such as "SASL_MECH EXTERNAL") and points LDAPCONF at it.
  void WriteClientConfiguration(const std::string& extraLines = {});
  void Stop() { m_daemon.Stop(); }
  const std::string& SocketPath() const { return m_socketPath; }
  std::string Uri() const;

 private:
  std::string m_folder;
  std::string m_socketPath;
  CDaemonProcess m_daemon;
};

}  // namespace orun::test
