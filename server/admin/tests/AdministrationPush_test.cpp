// An administration session driven directly on this thread with a small
// login queue: the initial configuration and a change of many labels are
// paced onto it, all of it arrives in order and nothing is dropped.
#include <gtest/gtest.h>

#include <vector>

#include "server/admin/tests/DrivenConsole.h"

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
  }

  test::CClientWorld world;
  std::vector<std::int16_t> labels;
  test::CDrivenConsole console{*world.configuration, kSmallQueue};
};

TEST_F(AdministrationPush, BurstAndAThousandChangedLabelsPassASixtyFourEntryQueueInOrder) {
  const std::vector<test::QueuedMessage> burst = console.LogIn("admin", "masterpw");
  ASSERT_TRUE(console.handler->IsLoggedIn());
  ASSERT_FALSE(burst.empty());
  EXPECT_EQ(burst.front().id, Id(MessageId::ADMIN_LOGIN_ACCEPTED));
  EXPECT_EQ(burst.back().id, Id(MessageId::ADMIN_LOGIN_COMPLETE));
  EXPECT_EQ(burst.size(), labels.size() + 8);

  for (std::int16_t label : labels) world.configuration->MarkMember(ChangeItem::Label, label - kFirstLabelId);
  const std::vector<test::QueuedMessage> pushed =
      console.Run(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, kChangedLabels);
  ASSERT_EQ(pushed.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(pushed[i].id, Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE));
    EXPECT_EQ(static_cast<std::int16_t>(pushed[i].parameter), labels[i]);
    EXPECT_EQ(pushed[i].payload.size(), sizeof(tagLabelInfo));
  }
  EXPECT_EQ(console.handler->GetOutgoingQueue()->GetDropCount(), 0u);
  // A second login repeats the burst through the same small queue.
  EXPECT_EQ(console.LogIn("admin", "masterpw").size(), burst.size());
  EXPECT_EQ(console.handler->GetOutgoingQueue()->GetDropCount(), 0u);
}

}  // namespace
}  // namespace orun
