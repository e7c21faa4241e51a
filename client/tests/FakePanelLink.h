#pragma once
// A panel link without a server: the test says which connects are refused,
// how the handshake and the login end, and reads what the session asked.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/IPanelLink.h"
#include "client/tests/FakeUpdateDownload.h"
#include "common/base/CSoftwareVersion.h"

namespace orun::test {

class CFakePanelLink final : public IPanelLink {
 public:
  struct Attempt {
    std::uint32_t local;
    std::uint32_t server;
    std::uint16_t port;
    int timeoutMs;
  };

  // Connects to these ports are refused (all of them when refuseAll).
  std::vector<std::uint16_t> refusedPorts;
  bool refuseAll = false;
  bool startFails = false;
  // What a started link does: the handshake's answer and the login's end.
  bool checkDone = true;
  bool compatible = true;
  bool updateAvailable = false;
  bool loginFinished = true;
  bool loginSucceeded = true;
  bool connected = false;
  std::uint32_t serverVersion = CSoftwareVersion(true).GetPacked();
  CFakeDownload download;

  std::vector<Attempt> attempts;
  int starts = 0;
  int disconnects = 0;
  std::string name;
  bool statisticsEnabled = false;

  int Connect(std::uint32_t local, std::uint32_t server, std::uint16_t port, int timeoutMs) override {
    attempts.push_back({local, server, port, timeoutMs});
    if (refuseAll) return 1;
    for (std::uint16_t refused : refusedPorts)
      if (refused == port) return 1;
    return 0;
  }
  bool Start(const std::string& loginName, const std::string&, ILoginSession&) override {
    ++starts;
    name = loginName;
    connected = !startFails;
    return !startFails;
  }
  bool IsConnected() const override { return connected; }
  void Disconnect() override {
    ++disconnects;
    connected = false;
  }
  bool IsCheckDone() const override { return checkDone; }
  bool IsCompatible() const override { return compatible; }
  bool IsUpdateAvailable() const override { return updateAvailable; }
  IUpdateDownload& UpdateDownload() override { return download; }
  bool WaitForLoginResult(bool& succeeded) const override {
    succeeded = loginFinished && loginSucceeded;
    return loginFinished || !connected;
  }
  void EnableStatisticsReports() override { statisticsEnabled = true; }
  std::uint32_t GetServerVersion() const override { return serverVersion; }
};

}  // namespace orun::test
