#pragma once
// A device session for tests: the session core on Portlink's real link (the
// device login part in the clients' server connection handler, announcing
// Portlink), recording what the login part hands the device and what it
// posts. Its settings are the profile key of the registry roots the test
// chose.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/CSessionCore.h"
#include "client/ISessionNotifications.h"
#include "portlink/DeviceLinkParts.h"
#include "tests/support/WaitFor.h"

namespace orun::test {

class CTestDevice final : private DeviceLinkParts,
                          public CSessionCore,
                          public IDeviceSession,
                          public ISessionNotifications {
 public:
  CTestDevice(CClientConfigurationData& tables, int device)
      : DeviceLinkParts(tables, device, {"portlink"}), CSessionCore(DeviceLinkParts::link, DeviceLinkParts::profile) {
    SetSessionNumber(static_cast<std::uint32_t>(device));
    SetNotificationSink(this);
  }
  // The link ends first: its thread writes into the members below.
  ~CTestDevice() override { DeviceLinkParts::link.Disconnect(); }

  // Logs in as the device's program would, from the caller's thread; reports
  // are enabled as soon as the login succeeds. The final progress.
  LoginProgress LogIn(const std::string& name, const std::string& password) {
    LoginProgress progress = Login(name, password);
    WaitFor([&] {
      progress = ContinueLogin();
      return progress == LoginProgress::LoggedIn || progress == LoginProgress::Failed;
    });
    if (progress == LoginProgress::LoggedIn) EnableStatisticsReports();
    return progress;
  }
  CPortlinkLoginSubHandler& Handler() { return DeviceLinkParts::link.Handler(); }

  CAudioGraph* AudioGraph() override { return nullptr; }
  void GetAudioCounters(StatusReportPayload&) override {}

  bool IsTelephone() const override { return telephone; }
  void SetRowRefresh() override { Locked([&] { ++rowRefreshes; }); }
  void OnCallNotificationOn(int label) override { Locked([&] { calls.emplace_back(true, label); }); }
  void OnCallNotificationOff(int label) override { Locked([&] { calls.emplace_back(false, label); }); }
  void HangUp() override { Locked([&] { ++hangUps; }); }
  void Dial(const std::string& digits) override { Locked([&] { dialled.push_back(digits); }); }
  void PostCommand(int id, std::int32_t value) override { Locked([&] { posted.emplace_back(id, value); }); }
  void SetStatusResponse(std::uint32_t received, std::uint32_t lost) override {
    CSessionCore::SetStatusResponse(received, lost);
    Locked([&] { ++statusResponses; });
  }

  template <class F>
  auto Read(F f) {
    std::lock_guard lock(m_mutex);
    return f();
  }

  bool telephone = false;  // set before the link starts
  // Guarded by m_mutex.
  int rowRefreshes = 0;
  int hangUps = 0;
  int statusResponses = 0;
  std::vector<std::pair<bool, int>> calls;
  std::vector<std::string> dialled;
  std::vector<std::pair<int, std::int32_t>> posted;

 protected:
  bool StartLink(const std::string& name, const std::string& password) override {
    return DeviceLinkParts::link.Start(name, password, *this);
  }

 private:
  template <class F>
  void Locked(F f) {
    std::lock_guard lock(m_mutex);
    f();
  }
  std::mutex m_mutex;
};

}  // namespace orun::test
