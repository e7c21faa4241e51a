#pragma once
// An administration session driven directly on the test's thread: the
// handler with its login queue, logged in through its own OnMessage, and
// idle passes each followed by the connection thread's drain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/net/AdministrationMessages.h"
#include "common/net/ApplicationIds.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/RecordFields.h"
#include "server/admin/COverseerConnectionHandler.h"
#include "server/link/tests/ClientHandlerTestSupport.h"

namespace orun::test {

class CDrivenConsole {
 public:
  CDrivenConsole(CConfigurationData& config, std::uint16_t queueEntries = kAdministrationLoginQueueEntries) {
    AdministrationHandlerFamily().Admit();
    EXPECT_TRUE(AdministrationHandlerFamily().Enter());
    handler = std::make_unique<COverseerConnectionHandler>(AdministrationHandlerFamily(), config, queueEntries);
    handler->SetPeerAddress(0x0100007Fu, 40000);
    handler->SetPeerApplicationId(kApplicationIdOverseer);
    handler->SetPeerVersion(PackedVersion(4, 3, 3, 1));
    handler->OnConnected();
  }
  ~CDrivenConsole() {
    handler->OnDisconnected();
    handler.reset();
  }

  // Logs in and takes the whole initial configuration off the queue.
  std::vector<QueuedMessage> LogIn(const std::string& name, const std::string& password) {
    AdminLoginRequestPayload request{};
    SetWideField(request.loginName, name);
    SetWideField(request.password, password);
    Send(MessageId::ADMIN_LOGIN_REQUEST, 0, &request, sizeof request);
    return Run(MessageId::ADMIN_LOGIN_COMPLETE);
  }
  void Send(MessageId id, std::uint16_t parameter, const void* payload, std::size_t length) {
    Send(Id(id), parameter, payload, length);
  }
  void Send(std::uint16_t id, std::uint16_t parameter, const void* payload, std::size_t length) {
    handler->OnMessage(id, parameter, static_cast<const std::uint8_t*>(payload), static_cast<int>(length));
  }
  // Idle passes until `count` messages `until` have been sent, or until a
  // pass sends nothing more when until is 0.
  std::vector<QueuedMessage> Run(MessageId until = MessageId{}, int count = 1) {
    std::vector<QueuedMessage> sent;
    int seen = 0;
    for (int pass = 0; pass < 100000; ++pass) {
      handler->OnIdle();
      std::vector<QueuedMessage> drained = DrainQueue(*handler->GetOutgoingQueue());
      if (drained.empty() && Id(until) == 0) break;
      for (auto& message : drained) {
        if (message.id == Id(until)) ++seen;
        sent.push_back(std::move(message));
      }
      if (Id(until) != 0 && seen >= count) break;
    }
    return sent;
  }

  std::unique_ptr<COverseerConnectionHandler> handler;
};

}  // namespace orun::test
