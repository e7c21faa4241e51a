/*
 * Checks how function keys 13 to 20 follow seven button flags, the server's version and the hiding
 * of disabled selectors. The fixture lays out a key view on a fake host with two pages of
 * selectors; the tests pass inputs to RefreshFunctionKeys, then read the keys back from the view
 * and the result from the return value. A refresh that changes no key's visibility must report no
 * new layout. The last test covers the step before that, in which the inputs are read from a
 * client's stored options and a packed version.
 */
#include "deskset/FunctionKeyRefresh.h"

#include <gtest/gtest.h>

#include <string>

#include "client/CClientConfigurationData.h"
#include "client/tests/ClientTablesSupport.h"
#include "common/base/CSoftwareVersion.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/tests/FakePanelHost.h"
#include "deskset/tests/PanelKeyLayout.h"

namespace orun {
namespace {

using namespace test::panel_keys;

class FunctionKeyRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_view.SetupTheme(false, 100, "Modern", 100);
    m_view.CreateKeys();
    for (int k = 13; k <= 23; ++k) m_view.HideKey(k);  // as the panel starts
    // Seven selectors in a window of three columns and two rows: two pages.
    for (int s = 0; s < 7; ++s) {
      m_view.SetPictureAndParts(kFirstSelectorKey + s, 0, 1);
      m_view.ActivateKey(kFirstSelectorKey + s);
    }
    // Three columns by two rows hold six selectors, so the seventh alone makes page 1. The height
    // also counts kBanner and kBar, without which fewer rows would fit.
    m_host.client = {0, 0, 3 * kKeyW + 2 * kGap + 4, 2 * kKeyH + kGap + 4 + kBanner + kBar};
    m_host.monitor = {0, 0, 1280, m_host.client.bottom};
    m_view.SetColumns(3);
    m_view.Layout(CPanelKeyView::kAll, -1, -1);
  }

  // One character per key 13-20: 'S' shown, '-' hidden.
  std::string Keys() const {
    std::string keys;
    for (int k = 13; k <= 20; ++k) keys += m_view.Key(k).IsHidden() ? '-' : 'S';
    return keys;
  }

  // Declared before the view, which takes the host in its constructor.
  test::CFakePanelHost m_host;
  CPanelKeyView m_view{m_host};
};

TEST_F(FunctionKeyRefreshTest, KeysFollowButtonsPagesAndTheServersVersion) {
  struct Case {
    const char* what;
    std::array<bool, 7> buttons;
    bool before4;
    bool hide;
    bool nextPage;
    std::string keys;  // 13..20
    int face;
  } const cases[] = {
      {"no buttons, page 0 of 2", {}, false, false, false, "-----S--", 1020},
      {"every button", {1, 1, 1, 1, 1, 1, 1}, false, false, false, "SSSSSS-S", 1020},
      {"party line and volume", {1, 1, 0, 0, 0, 0, 0}, false, false, false, "S----S-S", 1020},
      {"assignment, reveal, geo, relocation", {0, 0, 0, 1, 1, 1, 1}, false, false, false, "-SSSSS--", 1020},
      {"an old server always offers reveal", {}, true, false, false, "----SS--", 1020},
      {"on the last page: previous only", {}, false, true, true, "------S-", 1021},
  };
  for (const Case& c : cases) {
    // All rows share one view, so a page turn would last into the rows after it; the row that
    // needs page 1 therefore stands last. The guard turns the page only from page 0.
    if (c.nextPage && !m_view.HasPreviousPage()) m_view.NextPage();
    FunctionKeyInputs inputs;
    inputs.buttons = c.buttons;
    inputs.serverBefore4 = c.before4;
    inputs.hideDisabledSelectors = c.hide;
    const FunctionKeyRefresh first = RefreshFunctionKeys(m_view, inputs);
    EXPECT_EQ(Keys(), c.keys) << c.what;
    EXPECT_EQ(first.revealFace, c.face) << c.what;
    EXPECT_EQ(first.revealState, !c.hide) << c.what;
    // The picture row is set even while key 17 is hidden, as in the last row, where it must be 1.
    EXPECT_EQ(m_view.Key(17).PairIndex(), c.hide ? 1 : 0) << c.what << ": the reveal key's picture row";
    // Nothing changed the second time: no new layout.
    EXPECT_FALSE(RefreshFunctionKeys(m_view, inputs).laidOut) << c.what;
  }
}

TEST_F(FunctionKeyRefreshTest, LaysTheBarOutOnlyWhenAKeyChanged) {
  FunctionKeyInputs inputs;
  EXPECT_TRUE(RefreshFunctionKeys(m_view, inputs).laidOut) << "key 18 appears";
  EXPECT_FALSE(RefreshFunctionKeys(m_view, inputs).laidOut);
  inputs.hideDisabledSelectors = true;
  EXPECT_FALSE(RefreshFunctionKeys(m_view, inputs).laidOut) << "a face alone moves no key";
  inputs.buttons[5] = true;
  // The position while still hidden. Key 16 must move when it appears, which shows that it was
  // laid out and not merely unhidden.
  const int before = m_view.Key(16).ClientRect().left;
  EXPECT_TRUE(RefreshFunctionKeys(m_view, inputs).laidOut) << "key 16 appears";
  EXPECT_NE(m_view.Key(16).ClientRect().left, before) << "placed in the bar's flow";
}

TEST(FunctionKeyInputs, ReadFromTheClientsOptionsAndTheServersVersion) {
  CClientConfigurationData tables;
  tagClientOptions options{};
  // Bit n becomes buttons[n]: bits 0, 4 and 6 give 1, 0, 0, 0, 1, 0, 1.
  options.panel.buttons = (1 << 0) | (1 << 4) | (1 << 6);
  options.panel.hideDisabledSelectors = 1;
  ASSERT_TRUE(tables.SetClientOptions(3, &options, sizeof options));
  const FunctionKeyInputs read = ReadFunctionKeyInputs(tables, 3, CSoftwareVersion(4, 0, 0, 0).GetPacked());
  EXPECT_EQ(read.buttons, (std::array<bool, 7>{1, 0, 0, 0, 1, 0, 1}));
  EXPECT_TRUE(read.hideDisabledSelectors);
  EXPECT_FALSE(read.serverBefore4);
  EXPECT_TRUE(ReadFunctionKeyInputs(tables, 3, CSoftwareVersion(3, 9, 9, 99).GetPacked()).serverBefore4);
  EXPECT_EQ(ReadFunctionKeyInputs(tables, -1, 0).buttons, (std::array<bool, 7>{})) << "no client yet";
}

}  // namespace
}  // namespace orun
