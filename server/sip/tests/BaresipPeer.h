#pragma once
// baresip as a real SIP device in tests: one account registering with digest
// through 127.0.0.1:serverPort (its outbound proxy), a 440 Hz tone as its
// microphone, commands run at its start (-e), its output in a log file.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DaemonProcess.h"

namespace orun::test {

class CBaresipPeer {
 public:
  // account: "<sip:alice@127.0.0.1>;auth_pass=..." without the outbound proxy.
  void Start(const std::string& folder, std::uint16_t serverPort, const std::string& account,
             const std::vector<std::string>& commands = {}) {
    m_folder = folder + "baresip/";
    mkdir(m_folder.c_str(), 0700);
    std::ofstream(m_folder + "config") << "poll_method epoll\n"
                                          "sip_listen 127.0.0.1:0\n"  // a port of its own: none to race for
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
                                          "module_app menu.so\n";
    std::ofstream(m_folder + "accounts") << account << ";outbound=\"sip:127.0.0.1:" << serverPort
                                         << "\";regint=600;audio_codecs=PCMU\n";
    std::vector<std::string> argv = {"baresip", "-4", "-s", "-f", m_folder};
    for (const std::string& command : commands) {
      argv.push_back("-e");
      argv.push_back(command);
    }
    m_process.Start(argv, {}, m_folder + "log.txt");
  }
  bool IsAlive() { return m_process.IsAlive(); }
  void Stop() { m_process.Stop(); }
  std::string Log() const { return m_process.LogTail(); }

 private:
  std::string m_folder;
  CDaemonProcess m_process;
};

}  // namespace orun::test
