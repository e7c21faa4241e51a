#pragma once
// A test client's whole handler without the update part: it sends the
// identity a test chose (any application id and version) as soon as it is
// connected and keeps every message from the first on, so orun-admin can
// drive the handshake and login itself.
//
// Threads: as CStationClient.
#include <cstdint>

#include "tools/station/CStationClient.h"

namespace orun {

class CStationRawHandler final : public CStationClient {
 public:
  CStationRawHandler(std::uint32_t applicationId, std::uint32_t packedVersion)
      : m_applicationId(applicationId), m_packedVersion(packedVersion) {}

  void OnConnected() override;
  void OnDisconnected() override;

 private:
  const std::uint32_t m_applicationId;
  const std::uint32_t m_packedVersion;
};

}  // namespace orun
