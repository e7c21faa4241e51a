#pragma once
// The login steps every client program's link runs after the handshake
// (states 9 and up), whatever it sends and reads: the program's login part
// derives from it and gives the request, the rejection texts and the reader.
//
//   9  send the program's login request             -> 10
//   10 wait for the answer: 1002 -> 11; 1007 -> close with the reason's text
//   11 prove the audio path: a 2-byte test, up to 3 tries of 2,000 ms; the
//      answer is looked for on every pass of the link (at most 10 ms apart),
//      so keep-alives go on meanwhile. Success -> 12 and the session's queue
//      becomes the link's; failure -> "Unable to establish return audio
//      path!", client index -1, close
//   12 logged in, until EnableStatisticsReports -> 13
//   13 a status report every 1,000 ms
//
// A link's end clears the three flags (login finished, path proven, reports
// enabled). A changed primary server in the system options after the login
// rewrites the settings and closes the link, so that the session logs in
// again at the new address.
//
// Threads: the connection thread calls the handler operations and owns every
// member that is not atomic. SetCredentials and the session are set before
// the link starts; the user-interface thread reads IsLoginFinished /
// IsLoginSucceeded (WaitForLoginResult) and calls EnableStatisticsReports.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/base/CCpuUsage.h"
#include "common/base/CTimeout.h"
#include "common/link/CConnectionHandler.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageDispatch.h"

namespace orun {

class CClientConfigurationData;
class ILinkSession;
class ILinkSettings;

class CServerConnectionLoginCore : public virtual CConnectionHandler {
 public:
  static constexpr int kSendLoginState = 9;
  static constexpr int kWaitForAnswerState = 10;
  static constexpr int kPathTestState = 11;
  static constexpr int kLoggedInState = 12;
  static constexpr int kReportingState = 13;
  static constexpr int kPathTestTries = 3;
  static constexpr std::uint32_t kPathTestTryMs = 2000;
  static constexpr std::uint32_t kStatusReportMs = 1000;

  // tables and settings outlive the handler.
  CServerConnectionLoginCore(CClientConfigurationData& tables, ILinkSettings& settings);

  void SetCredentials(const std::string& name, const std::string& password);

  // The combining handler calls these (it calls CConnectionHandler's own).
  void OnConnected() override {}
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
  bool AreStatisticsReportsEnabled() const { return m_statusReports.load(std::memory_order_acquire); }
  // The path test's try that was answered (1..3); read once IsLoginSucceeded.
  int GetPathTestTry() const { return m_pathTry; }

 protected:
  // The program's request (its client kind, the password as it sends it);
  // false when it cannot be built: the login is rejected.
  virtual bool BuildRequest(LoginRequestPayload& request) = 0;
  virtual const char* RejectionText(std::uint8_t reason) const = 0;

  // Before the link starts: the session the login writes into.
  void SetLinkSession(ILinkSession* session) { m_linkSession = session; }
  // Checks the message against the catalogue and hands it to the reader's
  // On<kId>; unknown ids and rejected payloads are traced.
  template <class TReader>
  void ReadMessage(TReader& reader, std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                   int length);
  void TraceNotRecognized(std::uint16_t id, std::size_t bytes) const;
  void TraceRejected(std::uint16_t id, int length, PayloadCheck check) const;

  // 1001: the index, the server's version and the names (index in 0-999).
  void AcceptLogin(const LoginAcceptedPayload& accepted);
  // 1002: the path test starts when the login was accepted.
  void CompleteLogin();
  // 1007 during the wait for the answer: the reason's text, traced; close.
  void Reject(std::uint8_t reason);
  // The login could not go on: the text, traced; finished unsucceeded; close.
  void FailLogin(const char* text);
  // 2005: stored, and the addresses rewritten; true when stored after the login.
  bool StoreSystemOptions(const std::uint8_t* payload, std::size_t bytes);
  // 1100 and 2006: stored at the client's index (nothing before the login was
  // accepted); after the login the session restarts its audio. True when stored.
  bool StoreAudioSettings(const std::uint8_t* payload, std::size_t bytes);

  CClientConfigurationData& Tables() { return m_tables; }
  int ClientIndex() const { return m_clientIndex; }
  const std::string& LoginName() const { return m_name; }
  const std::string& LoginPassword() const { return m_password; }
  const char* Name() const { return GetPeerText().c_str(); }

 private:
  void SendLoginRequest();
  void StartPathTest();
  void SendPathTest();
  void ContinuePathTest();
  void FinishPathTest(bool success);
  void SendStatusReport();

  CClientConfigurationData& m_tables;
  ILinkSettings& m_settings;
  ILinkSession* m_linkSession = nullptr;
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

template <class TReader>
void CServerConnectionLoginCore::ReadMessage(TReader& reader, std::uint16_t id, std::uint16_t parameter,
                                             const std::uint8_t* payload, int length) {
  if (length < 0) return;
  PayloadCheck check = PayloadCheck::Ok;
  switch (DispatchMessage(reader, id, parameter, payload, static_cast<std::size_t>(length), &check)) {
    case DispatchResult::Dispatched: break;
    case DispatchResult::UnknownId: TraceNotRecognized(id, static_cast<std::size_t>(length)); break;
    case DispatchResult::Rejected: TraceRejected(id, length, check); break;
  }
}

}  // namespace orun
