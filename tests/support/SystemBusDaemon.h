#pragma once
// A private dbus-daemon standing in for the system bus: a configuration of
// its own (anyone may own any name and call anything), a socket in a
// temporary folder, and DBUS_SYSTEM_BUS_ADDRESS pointing at it while the
// fixture lives. The constructor throws (the test fails) when the daemon
// does not start.
#include <string>

#include "tests/support/DaemonProcess.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

class CSystemBusDaemon {
 public:
  CSystemBusDaemon();
  ~CSystemBusDaemon();
  CSystemBusDaemon(const CSystemBusDaemon&) = delete;
  CSystemBusDaemon& operator=(const CSystemBusDaemon&) = delete;

  const std::string& Address() const { return m_address; }

 private:
  CTempFolder m_folder;
  CDaemonProcess m_daemon;
  std::string m_address;
};

}  // namespace orun::test
