#pragma once
// The login part of the console's server connection handler (states 9 and
// up, messages from 10 on): it logs in as an administrator, polls the
// server's status every second once logged in, and hands every checked
// message to the user-interface thread's inbox. What must happen on the link
// itself happens here first: the acceptance (administrator index, privilege
// level, the login written to the profile), the end of the login burst (the
// session queue becomes the link's), a rejection (its text, the link
// closed), the debug filter, and a moved server (new address or ports in the
// system options after login close the link so the console logs in again).
//
//   9  send ADMIN_LOGIN_REQUEST                   -> 10
//   10 wait: 6001 accepted; 6002 -> 12; 6003 -> closed with the reason's text
//   12 logged in: 6004 every 1,000 ms
//
// Threads: the connection thread calls the handler operations and owns every
// member that is not atomic or behind m_textMutex. SetCredentials is called
// before the link starts; the user-interface thread reads the flags, the
// administrator's index and level and the error text.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/base/CTimeout.h"
#include "common/link/CConnectionHandler.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

class CConsoleInbox;
class CConsoleSettings;
class CMessageFifo;

class CConsoleLoginSubHandler : public virtual CConnectionHandler {
 public:
  static constexpr int kSendLoginState = 9;
  static constexpr int kWaitForAnswerState = 10;
  static constexpr int kLoggedInState = 12;
  static constexpr std::uint32_t kStatusPollMs = 1000;
  static constexpr std::uint16_t kMasterAdministrator = 0xFFFF;

  // All three outlive the handler; the session queue becomes the link's
  // outgoing queue at the end of the login burst.
  CConsoleLoginSubHandler(CConsoleSettings& settings, CConsoleInbox& inbox, CMessageFifo& sessionQueue);

  // Before the link starts. domain: the password field carries the
  // password enciphered for this link's local port.
  void SetCredentials(const std::string& name, const std::string& password, bool domain);

  // The combining handler calls these (it calls CConnectionHandler's own).
  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;
  int TimedWorkDueWithinMs() const override;
  void OnDisconnected() override;

  // User-interface thread.
  bool IsLoginFinished() const { return m_loginFinished.load(std::memory_order_acquire); }
  bool IsLoggedIn() const { return m_loggedIn.load(std::memory_order_acquire); }
  std::uint16_t GetAdministratorIndex() const { return m_administratorIndex.load(std::memory_order_acquire); }
  std::uint8_t GetPrivilegeLevel() const { return m_privilegeLevel.load(std::memory_order_acquire); }
  // The rejection's text; empty while none.
  std::string GetRejectionText() const;
  // Messages wait in front of the full session queue: the next pass that
  // finds the queue emptied posts a wake-up, so they follow without a poll.
  void NotifyWhenQueueDrains() { m_notifyWhenDrained.store(true, std::memory_order_release); }

  // Dispatch targets, one per message of the catalogue (DispatchMessage).
  template <MessageId kId>
  void On(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);

 private:
  struct ServerPorts {
    std::uint32_t address = 0;
    std::uint16_t dataPort = 0;
    std::uint16_t audioPort = 0;
    bool operator==(const ServerPorts&) const = default;
  };

  void SendLoginRequest();
  void PollStatus();
  void Forward(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);
  void StoreServerPorts(const std::uint8_t* payload, std::size_t bytes);
  const char* Name() const;

  CConsoleSettings& m_settings;
  CConsoleInbox& m_inbox;
  CMessageFifo& m_sessionQueue;
  std::string m_name;
  std::string m_password;
  bool m_domain = false;
  CTimeout m_statusPoll;
  ServerPorts m_serverPorts;  // from the last system options of this link
  bool m_serverPortsKnown = false;

  std::atomic<bool> m_notifyWhenDrained{false};
  std::atomic<bool> m_loginFinished{false};
  std::atomic<bool> m_loggedIn{false};
  std::atomic<std::uint16_t> m_administratorIndex{kMasterAdministrator};
  std::atomic<std::uint8_t> m_privilegeLevel{0};
  mutable std::mutex m_textMutex;
  std::string m_rejection;  // guarded by m_textMutex
};

// The 108 bytes of ADMIN_LOGIN_REQUEST: the name and the password as wide
// fields of 20 characters (bytes 4-43 and 44-83; the password enciphered
// for localPort when domain is set), the time at byte 84, all else zero.
// False when the cipher cannot run.
[[nodiscard]] bool BuildAdminLoginRequest(const std::string& name, const std::string& password, bool domain,
                                          std::uint16_t localPort, std::int64_t timeSeconds,
                                          std::uint8_t (&request)[108]);

}  // namespace orun
