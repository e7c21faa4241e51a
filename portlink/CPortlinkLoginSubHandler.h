#pragma once
// The login part of a Portlink device's server connection handler: the login
// steps of CServerConnectionLoginCore with the device's request (client kind
// 50 for every device, the password plain) and the reader of what Crossbar
// sends a device: its index and names, the debug filter, the send loss
// figures, its records into the tables shared by every device (at the
// device's own index), the system options' addresses, the credentials into
// the device's key, and the line's requests and call notifications into the
// device (IDeviceSession).
//
// Threads: as CServerConnectionLoginCore. SetSession is called before the
// link starts. ServerPackedVersion may be read from any thread.
#include <cstddef>
#include <cstdint>

#include "client/CServerConnectionLoginCore.h"
#include "common/net/MessageCatalogue.h"
#include "portlink/CDeviceRegistry.h"

namespace orun {

class CClientConfigurationData;
class IDeviceSession;

class CPortlinkLoginSubHandler : public CServerConnectionLoginCore {
 public:
  // The client kind every device logs in with, whatever its configured kind.
  static constexpr std::uint8_t kDeviceClientType = 50;

  // tables outlive the handler and are shared by every device; device is
  // the device's number (0-99), whose key receives the credentials.
  CPortlinkLoginSubHandler(CClientConfigurationData& tables, int device);

  void SetSession(IDeviceSession* session);

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;

  // Dispatch targets, one per message of the catalogue (DispatchMessage).
  template <MessageId kId>
  void On(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);

  // The packed version the last accepted login of any device announced.
  static std::uint32_t ServerPackedVersion();

 protected:
  bool BuildRequest(LoginRequestPayload& request) override;
  const char* RejectionText(std::uint8_t reason) const override;

 private:
  // A per-client record before the login was accepted has no place: traced.
  bool HasClientIndex(const char* record) const;
  void StoreAudioSettings(const std::uint8_t* payload, std::size_t bytes);
  const char* DeviceName() const { return LoginName().c_str(); }

  // The connection thread's own accessors: the profile key (servers) and the device's key.
  CDeviceRegistry m_profile{CDeviceRegistry::kProfileKey};
  CDeviceRegistry m_device;
  IDeviceSession* m_session = nullptr;
};

}  // namespace orun
