// An administration session driven directly on this thread with a small
// login queue: the initial configuration and a change of many labels are
// paced onto it, all of it arrives in order and nothing is dropped.
#include <gtest/gtest.h>

#include <vector>

#include "common/net/AdministrationMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/RecordFields.h"
#include "server/admin/COverseerConnectionHandler.h"
#include "server/app/AdministrationServices.h"
#include "server/link/tests/ClientHandlerTestSupport.h"

namespace orun {
namespace {

constexpr std::uint16_t kSmallQueue = 64;
constexpr int kChangedLabels = 1000;

class AdministrationPush : public ::testing::Test {
 protected:
  AdministrationPush() {
    tagClientCredentials* master = world.configuration->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    for (int i = 0; i < kChangedLabels; ++i)
      labels.push_back(world.configuration->AllocateLabel(kSystemRts, i / kRtsNumbers, 0, i % kRtsNumbers));
    AdministrationHandlerFamily().Admit();
    EXPECT_TRUE(AdministrationHandlerFamily().Enter());
    handler = std::make_unique<COverseerConnectionHandler>(AdministrationHandlerFamily(), *world.configuration,
                                                           kSmallQueue);
    handler->SetPeerAddress(0x0100007Fu, 40000);
    handler->SetPeerApplicationId(kApplicationIdOverseer);
    handler->SetPeerVersion(test::PackedVersion(4, 3, 3, 1));
    handler->OnConnected();
  }
  ~AdministrationPush() override {
    handler->OnDisconnected();
    handler.reset();
  }

  // Idle passes, each followed by the connection thread's drain, until
  // `until` has been sent or the passes stop sending.
  std::vector<test::QueuedMessage> Run(MessageId until, int count = 1) {
    std::vector<test::QueuedMessage> sent;
    int seen = 0;
    for (int pass = 0; pass < 100000 && seen < count; ++pass) {
      handler->OnIdle();
      for (auto& message : test::DrainQueue(*handler->GetOutgoingQueue())) {
        if (message.id == Id(until)) ++seen;
        sent.push_back(std::move(message));
      }
    }
    return sent;
  }

  test::CClientWorld world;
  std::vector<std::int16_t> labels;
  std::unique_ptr<COverseerConnectionHandler> handler;
};

TEST_F(AdministrationPush, BurstAndAThousandChangedLabelsPassASixtyFourEntryQueueInOrder) {
  AdminLoginRequestPayload request{};
  SetWideField(request.loginName, "admin");
  SetWideField(request.password, "masterpw");
  handler->OnMessage(Id(MessageId::ADMIN_LOGIN_REQUEST), 0, reinterpret_cast<const std::uint8_t*>(&request),
                     sizeof request);
  ASSERT_TRUE(handler->IsLoggedIn());
  const std::vector<test::QueuedMessage> burst = Run(MessageId::ADMIN_LOGIN_COMPLETE);
  ASSERT_FALSE(burst.empty());
  EXPECT_EQ(burst.front().id, Id(MessageId::ADMIN_LOGIN_ACCEPTED));
  EXPECT_EQ(burst.back().id, Id(MessageId::ADMIN_LOGIN_COMPLETE));
  EXPECT_EQ(burst.size(), labels.size() + 8);

  for (std::int16_t label : labels) world.configuration->MarkMember(ChangeItem::Label, label - kFirstLabelId);
  const std::vector<test::QueuedMessage> pushed = Run(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, kChangedLabels);
  ASSERT_EQ(pushed.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(pushed[i].id, Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE));
    EXPECT_EQ(static_cast<std::int16_t>(pushed[i].parameter), labels[i]);
    EXPECT_EQ(pushed[i].payload.size(), sizeof(tagLabelInfo));
  }
  EXPECT_EQ(handler->GetOutgoingQueue()->GetDropCount(), 0u);
  // A second login repeats the burst through the same small queue.
  handler->OnMessage(Id(MessageId::ADMIN_LOGIN_REQUEST), 0, reinterpret_cast<const std::uint8_t*>(&request),
                     sizeof request);
  EXPECT_EQ(Run(MessageId::ADMIN_LOGIN_COMPLETE).size(), burst.size());
  EXPECT_EQ(handler->GetOutgoingQueue()->GetDropCount(), 0u);
}

}  // namespace
}  // namespace orun
