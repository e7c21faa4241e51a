#pragma once
// The login part of a panel's server connection handler: the login steps of
// CServerConnectionLoginCore with the panel's request (its client type, a
// domain login's enciphered password) and the reader of every message the
// server sends during the session into the client tables, the session or
// the profile.
//
// Threads: as CServerConnectionLoginCore. SetSession is called before the
// link starts.
#include <cstdint>
#include <string>

#include "client/CServerConnectionLoginCore.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

class CClientConfigurationData;
class CProfileSettings;
class ILoginSession;

class CServerConnectionLoginSubHandler : public CServerConnectionLoginCore {
 public:
  static constexpr std::size_t kPartyLineBufferBytes = 10000;
  // Client type of a desktop panel.
  static constexpr std::uint8_t kDesktopClientType = 10;

  // tables and profile outlive the handler; clientType is kDesktopClientType
  // or a panel model code; dataFolder receives user-interface files.
  CServerConnectionLoginSubHandler(CClientConfigurationData& tables, CProfileSettings& profile,
                                   std::uint8_t clientType, std::string dataFolder);

  void SetSession(ILoginSession* session);

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;

  // Dispatch targets, one per message of the catalogue (DispatchMessage).
  template <MessageId kId>
  void On(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);

  // The client type the request carries for a server of this packed version.
  static std::uint8_t ClientTypeForServer(std::uint8_t clientType, std::uint32_t serverPackedVersion);

 protected:
  bool BuildRequest(LoginRequestPayload& request) override;
  const char* RejectionText(std::uint8_t reason) const override;

 private:
  void Notify(int id, std::int32_t value);
  void NotifyAfterLogin(int id, std::int32_t value);

  CProfileSettings& m_profile;
  const std::uint8_t m_clientType;
  const std::string m_dataFolder;
  ILoginSession* m_session = nullptr;
};

}  // namespace orun
