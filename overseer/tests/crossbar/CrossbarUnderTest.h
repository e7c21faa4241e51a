#pragma once
// One Crossbar for the console's tests against a real server: its own
// folders, its configuration file (the master administrator "admin" with
// "masterpw", then the given sections) and free ports; stopped with the
// test. Restart starts it again on the same folders and ports. Further
// files of its data folder (an update table and its package) are written
// before it starts.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/File.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

struct CCrossbar {
  using Files = std::vector<std::pair<std::string, std::string>>;  // path in the data folder, contents

  CCrossbar(const CTempFolder& folder, const std::string& name, const std::string& labels, const Files& files = {})
      : port(FreeTcpPort()), audioPort(FreeUdpPort()), m_data(folder / name) {
    const std::string config = "[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n"
                               "IP_PORT_FOR_PRIMARY_SERVER_DATA = " + std::to_string(port) + "\n"
                               "IP_PORT_FOR_PRIMARY_SERVER_AUDIO = " + std::to_string(audioPort) + "\n"
                               "SYSTEM_ADMINISTRATOR_LOGIN_NAME = \"admin\"\n"
                               "SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = \"masterpw\"\n" + QuietCrossbarPortLines() + labels +
                               "[EOF]\n";
    if (!CreateFolders(m_data) || !WriteFileAtomic(m_data + "/SystemConfiguration.txt", config))
      throw std::runtime_error("cannot write " + m_data);
    for (const auto& [path, contents] : files) {
      const std::string full = m_data + "/" + path;
      if (!CreateFolders(full.substr(0, full.rfind('/'))) || !WriteFileAtomic(full, contents))
        throw std::runtime_error("cannot write " + full);
    }
    Restart();
  }
  void Restart() {
    const char* program = std::getenv("ORUN_CROSSBAR");
    if (program == nullptr) throw std::runtime_error("ORUN_CROSSBAR names no crossbar program");
    process.Start({program},
                  {{"ORUN_HEADLESS", "1"}, {"ORUN_DATA_DIR", m_data}, {"ORUN_SYSTEM_DIR", m_data + "-system"},
                   {"ORUN_USER_DIR", m_data + "-user"}},
                  m_data + ".log");
  }

  const std::string& DataFolder() const { return m_data; }

  const std::uint16_t port;
  const std::uint16_t audioPort;
  CDaemonProcess process;

 private:
  const std::string m_data;
};

}  // namespace orun::test
