#pragma once
// The login part of a panel's server connection handler (states 9 and up,
// messages from 10 on): it logs in, proves the UDP audio path, reports the
// client's statistics every second and reads every message the server sends
// during the session into the client tables, the session or the profile.
//
//   9  send the login request                     -> 10
//   10 wait for the answer: 1002 -> 11; 1007 -> close with the reason's text
//   11 prove the audio path: a 2-byte test, up to 3 tries of 2,000 ms; the
//      answer is looked for on every pass of the link (at most 10 ms apart),
//      so keep-alives go on meanwhile. Success -> 12 and the session's queue
//      becomes the link's; failure -> "Unable to establish return audio
//      path!", client index -1, close
//   12 logged in, until EnableStatisticsReports -> 13
//   13 a status report every 1,000 ms
//
// Threads: the connection thread calls the handler operations and owns every
// member that is not atomic. SetCredentials and SetSession are called before
// the link starts; the user-interface thread reads IsLoginFinished /
// IsLoginSucceeded (WaitForLoginResult) and calls EnableStatisticsReports.
#include <atomic>
#include <cstdint>
#include <string>

#include "common/base/CCpuUsage.h"
#include "common/base/CTimeout.h"
#include "common/link/CConnectionHandler.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

class CClientConfigurationData;
class CProfileSettings;
class ILoginSession;

class CServerConnectionLoginSubHandler : public virtual CConnectionHandler {
 public:
  static constexpr int kSendLoginState = 9;
  static constexpr int kWaitForAnswerState = 10;
  static constexpr int kPathTestState = 11;
  static constexpr int kLoggedInState = 12;
  static constexpr int kReportingState = 13;
  static constexpr int kPathTestTries = 3;
  static constexpr std::uint32_t kPathTestTryMs = 2000;
  static constexpr std::uint32_t kStatusReportMs = 1000;
  static constexpr std::size_t kPartyLineBufferBytes = 10000;
  // Client type of a desktop panel.
  static constexpr std::uint8_t kDesktopClientType = 10;

  // tables and profile outlive the handler; clientType is kDesktopClientType
  // or a panel model code; dataFolder receives user-interface files.
  CServerConnectionLoginSubHandler(CClientConfigurationData& tables, CProfileSettings& profile,
                                   std::uint8_t clientType, std::string dataFolder);

  void SetCredentials(const std::string& name, const std::string& password);
  void SetSession(ILoginSession* session) { m_session = session; }

  // The combining handler calls these (it calls CConnectionHandler's own).
  void OnConnected() override {}
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;
  int TimedWorkDueWithinMs() const override;
  void OnDisconnected() override;

  // User-interface thread: the login's outcome is known once finished; a
  // link that ends first leaves it unsucceeded. Never blocks.
  bool IsLoginFinished() const { return m_loginFinished.load(std::memory_order_acquire); }
  bool IsLoginSucceeded() const { return m_loginSucceeded.load(std::memory_order_acquire); }
  // Ended (finished or link gone) and whether it succeeded; the caller asks again later while false.
  bool WaitForLoginResult(bool& succeeded) const;
  void EnableStatisticsReports() { m_statusReports.store(true, std::memory_order_release); }
  // The path test's try that was answered (1..3); read once IsLoginSucceeded.
  int GetPathTestTry() const { return m_pathTry; }

  // Dispatch targets, one per message of the catalogue (DispatchMessage).
  template <MessageId kId>
  void On(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);

  // The client type the request carries for a server of this packed version.
  static std::uint8_t ClientTypeForServer(std::uint8_t clientType, std::uint32_t serverPackedVersion);

 private:
  void SendLoginRequest();
  void StartPathTest();
  void SendPathTest();
  void ContinuePathTest();
  void FinishPathTest(bool success);
  void SendStatusReport();
  void StoreSystemOptions(const std::uint8_t* payload, std::size_t bytes);
  void Reject(std::uint8_t reason);
  void Notify(int id, std::int32_t value);
  void NotifyAfterLogin(int id, std::int32_t value);
  const char* Name() const { return GetPeerText().c_str(); }

  CClientConfigurationData& m_tables;
  CProfileSettings& m_profile;
  const std::uint8_t m_clientType;
  const std::string m_dataFolder;
  ILoginSession* m_session = nullptr;
  std::string m_name;
  std::string m_password;
  int m_clientIndex = -1;  // connection thread
  std::atomic<bool> m_loginFinished{false};
  std::atomic<bool> m_loginSucceeded{false};
  std::atomic<bool> m_statusReports{false};
  CTimeout m_statusReport;
  int m_pathTry = 0;
  CTimeout m_pathTryTimeout;
  bool m_pathTryFailed = false;  // the try's socket reported an error: nothing more to read
  CCpuUsage m_cpu;
};

}  // namespace orun
