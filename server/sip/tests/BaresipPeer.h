#pragma once
// baresip as a real SIP device in tests: one account, a 440 Hz tone as its
// microphone, commands run at its start (-e), its SIP trace and output in a
// log file. It listens on a port of its own choosing, so no free port is raced for.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DaemonProcess.h"

namespace orun::test {

struct BaresipSettings {
  std::string account;                // the accounts line, e.g. "<sip:alice@127.0.0.1>;auth_pass=..."
  std::vector<std::string> commands;  // run at its start, e.g. "/dial sip:bob@127.0.0.1"
  std::string moreConfig;             // further config lines, each ending in "\n"
};

class CBaresipPeer {
 public:
  // folder: the test's folder (ends in '/'); baresip's home is folder + "baresip/".
  void Start(const std::string& folder, const BaresipSettings& settings) {
    m_home = folder + "baresip/";
    mkdir(m_home.c_str(), 0700);
    std::ofstream(m_home + "config") << "poll_method epoll\n"
                                        "sip_listen 127.0.0.1:0\n"
                                        "audio_source ausine,440\n"
                                        "ausrc_srate 48000\n"
                                        "ausrc_channels 2\n"
                                        "auplay_srate 48000\n"
                                        "audio_player aubridge,nowhere\n"
                                        "audio_alert aubridge,nowhere\n"
                                        "module_path /usr/lib/baresip/modules\n"
                                        "module g711.so\n"
                                        "module ausine.so\n"
                                        "module aubridge.so\n"
                                        "module_app account.so\n"
                                        "module_app menu.so\n"
                                     << settings.moreConfig;
    std::ofstream(m_home + "accounts") << settings.account << "\n";
    std::vector<std::string> argv = {"baresip", "-4", "-s", "-f", m_home};
    for (const std::string& command : settings.commands) {
      argv.push_back("-e");
      argv.push_back(command);
    }
    m_process.Start(argv, {}, m_home + "log.txt");
  }
  const std::string& Home() const { return m_home; }
  bool IsAlive() { return m_process.IsAlive(); }
  void Stop() { m_process.Stop(); }
  std::string LogTail() const { return m_process.LogTail(); }

 private:
  std::string m_home;
  CDaemonProcess m_process;
};

}  // namespace orun::test
