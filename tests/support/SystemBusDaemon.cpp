/*
 * Starts a private dbus-daemon and makes it the system bus for this process through the
 * environment. The configuration is written first, then the daemon is started and awaited, and the
 * address is published last, once the socket accepts connections.
 */
#include "tests/support/SystemBusDaemon.h"

#include <cstdlib>
#include <fstream>

namespace orun::test {

CSystemBusDaemon::CSystemBusDaemon() {
  const std::string socketPath = m_folder / "system_bus_socket";
  const std::string config = m_folder / "bus.conf";
  {
    // The inner block closes the stream, and so flushes the configuration to disk, before the
    // daemon is started to read it.
    std::ofstream file(config);
    file << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>system</type>\n"
            "  <listen>unix:path="
         << socketPath
         << "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow user=\"*\"/>\n"
            "    <allow own=\"*\"/>\n"
            "    <allow send_destination=\"*\"/>\n"
            "    <allow receive_sender=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n";
  }
  // With --nofork the started process is the daemon itself, so stopping it ends the bus.
  m_daemon.Start({"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--nosyslog"}, {},
                 m_folder / "daemon.log");
  WaitForDaemon(m_daemon, "dbus-daemon", 20000, &UnixSocketAccepts, &socketPath);
  m_address = "unix:path=" + socketPath;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
}

CSystemBusDaemon::~CSystemBusDaemon() {
  m_daemon.Stop();
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace orun::test
