#pragma once
// The test station's whole handler: the clients' update part and the
// panels' login part (CStationLogin). A cancel can be set to arrive right
// after a given number of blocks, on the connection thread itself, so a test
// cancels at a known point however fast the download runs.
//
// Threads: as CServerConnectionHandler; CancelAfterBlocks from any thread
// before the download starts.
#include <atomic>
#include <cstdint>

#include "client/CServerConnectionHandler.h"
#include "common/net/MessageCatalogue.h"
#include "tools/station/CStationLogin.h"

namespace orun {

class CStationHandler final : public CServerConnectionHandler<CStationLogin> {
 public:
  using CServerConnectionHandler::CServerConnectionHandler;

  // 0: never.
  void CancelAfterBlocks(std::uint32_t blocks) { m_cancelAfter.store(blocks, std::memory_order_release); }

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override {
    CServerConnectionHandler::OnMessage(id, parameter, payload, length);
    const std::uint32_t after = m_cancelAfter.load(std::memory_order_acquire);
    if (id == Id(MessageId::APPLICATION_COMPONENT_DATA_RESPONSE) && after != 0 && GetBlocksReceived() >= after) {
      m_cancelAfter.store(0, std::memory_order_release);
      CancelDownload();
    }
  }

 private:
  std::atomic<std::uint32_t> m_cancelAfter{0};
};

}  // namespace orun
