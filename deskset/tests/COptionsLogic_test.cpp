/*
 * Checks that COptionsLogic writes a clicked checkbox straight into the CClientConfigurationData
 * tables for the chosen client, with no confirming step. Each test sets the client index before it
 * opens the logic, clicks, and then reads back the tables or the logic's own two flags.
 */
#include "deskset/COptionsLogic.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

namespace OptionsId = OptionsControlId;
using Option = CClientConfigurationData::DisplayOption;

// Starts from false and also fails the test when the lookup itself fails, so a client that cannot
// be read is not mistaken for an option that is off.
bool Stored(const CClientConfigurationData& tables, int client, Option option) {
  bool on = false;
  EXPECT_TRUE(tables.GetDisplayOption(client, option, on));
  return on;
}

TEST(OptionsLogic, AClickStoresAtOnceAndTwoClicksLeaveTheOptionAsItWas) {
  CClientConfigurationData tables;
  ASSERT_TRUE(tables.SetDisplayOption(12, Option::HideSelectorLegends, true));
  COptionsLogic logic(tables);
  logic.SetClientIndex(12);
  logic.Open();
  EXPECT_FALSE(logic.HideDisabledSelectors());
  EXPECT_TRUE(logic.HideSelectorLegends());
  logic.OnClick(OptionsId::kHideDisabledSelectors, true);
  EXPECT_TRUE(Stored(tables, 12, Option::HideDisabledSelectors));  // at once: Escape keeps it
  EXPECT_FALSE(Stored(tables, 11, Option::HideDisabledSelectors));  // only this client's
  logic.OnClick(OptionsId::kHideSelectorLegends, false);
  logic.OnClick(OptionsId::kHideSelectorLegends, true);
  EXPECT_TRUE(Stored(tables, 12, Option::HideSelectorLegends));
  // Reads the raw record as well, to pin the byte positions: bytes 3 and 4 are both 1 once both
  // options are on.
  tagClientOptions record{};
  ASSERT_GT(tables.GetClientOptionsRecord(12, record), 0u);
  EXPECT_EQ(record.bytes[3], 1);
  EXPECT_EQ(record.bytes[4], 1);
}

TEST(OptionsLogic, AClientTheTablesDoNotHoldShowsBothOff) {
  CClientConfigurationData tables;
  COptionsLogic logic(tables);
  logic.SetClientIndex(-1);
  logic.Open();
  logic.OnClick(OptionsId::kHideDisabledSelectors, true);  // changes nothing anywhere
  logic.Open();
  EXPECT_FALSE(logic.HideDisabledSelectors());
  EXPECT_FALSE(logic.HideSelectorLegends());
}

}  // namespace
}  // namespace orun
