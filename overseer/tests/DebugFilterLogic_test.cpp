// The debug filter window's model on a fake link and view and a real store:
// words packed and unpacked, the rows' texts, one request, Add, Edit and
// Delete with the selection, OK sending the list, the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"
#include "overseer/CDebugFilterLogic.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "overseer/tests/ConsoleViewFakes.h"

namespace orun {
namespace {

// Lays the words out in the host's byte order, four bytes each, as a payload for the fake link.
// The empty check avoids handing memcpy the null pointer that an empty vector may return.
std::vector<std::uint8_t> Words(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes(words.size() * 4);
  if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

TEST(DebugFilterWords, PackAndUnpackAsATable) {
  struct Case {
    DebugFilterFields fields;
    std::uint32_t word;
  };
  // Bit 31 is set in each word; below it lie the type (2 bits from 29), target (3 from 26),
  // category (10 from 16), subcategory (6 from 10) and identifier (10 from 0). So {1, 3, 13, 63,
  // 7} packs to 0xAC0DFC07. Default fields hold the largest value of each, which gives a word of
  // all ones.
  const Case cases[] = {
      {{}, 0xFFFFFFFFu},
      {{0, 0, 0, 0, 0}, 0x80000000u},
      {{1, 3, 13, 63, 7}, 0x80000000u | 1u << 29 | 3u << 26 | 13u << 16 | 63u << 10 | 7u},
      {{2, 7, 1023, 5, 1023}, 0x80000000u | 2u << 29 | 7u << 26 | 1023u << 16 | 5u << 10 | 1023u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackDebugFilterWord(c.fields), c.word);
    EXPECT_EQ(UnpackDebugFilterWord(c.word), c.fields);
    EXPECT_TRUE(c.fields.IsValid());
  }
  // Each case puts one field just past what its bits can hold: 4 in two bits, 8 in three, 64 in
  // six and 1024 in ten. Packed unchecked, such a value would spill into the neighbouring field.
  for (const DebugFilterFields bad : {DebugFilterFields{4, 0, 0, 0, 0}, DebugFilterFields{0, 8, 0, 0, 0},
                                      DebugFilterFields{0, 0, 1024, 0, 0}, DebugFilterFields{0, 0, 0, 64, 0},
                                      DebugFilterFields{0, 0, 0, 0, 1024}})
    EXPECT_FALSE(bad.IsValid());
  std::uint32_t sub = 0;
  EXPECT_TRUE(ReadSubcategoryText("All", sub));
  EXPECT_EQ(sub, 63u);
  EXPECT_TRUE(ReadSubcategoryText("12", sub));
  EXPECT_EQ(sub, 12u);
  // 63 is the largest subcategory and the number behind "All", so 64 fails. The word must match in
  // case, and trailing letters, a sign or an empty text are refused too.
  for (const char* bad : {"", "64", "-1", "1x", "all", "999"}) EXPECT_FALSE(ReadSubcategoryText(bad, sub)) << bad;
  EXPECT_EQ(SubcategoryText(63), "All");
  EXPECT_EQ(DebugFilterTargetChoices().back(), (std::pair<std::string, std::uint32_t>{"All", 7}));
  EXPECT_EQ(DebugFilterTargetChoices()[4].first, "Application Update");
}

class DebugFilterLogic : public ::testing::Test {
 protected:
  DebugFilterLogic() {
    const std::int16_t id = store->AllocateLabel(kKindClient, 2);
    (void)store->SetSelectorNames(id, kSelectorNameMain, "Desk Two");
    // Client 2 gets a login name that differs from its selector name, so the tests can tell them
    // apart: a filter row shows "desk2", while the identifier choices show "Desk Two".
    tagClientCredentials two{};
    two.index = 2;
    SetWideField(two.loginName, "desk2");
    (void)store->SetClientCredentials(2, &two, sizeof two);
    (void)store->AllocateLabel(kKindClient, 1023);  // no identifier can name it
  }
  // Fires the ask timer first so that a request is waiting; with none, the link's Answer returns
  // false and the assertion stops the helper. The parameter is the word count the answer claims,
  // which may differ from the words it holds.
  void Answer(const std::vector<std::uint32_t>& words, std::uint16_t parameter) {
    logic.OnTimer(CPollCycle::kAskTimer);
    ASSERT_TRUE(link.Answer(parameter, Words(words)));
  }
  std::unique_ptr<CConsoleStore> store = test::NewStore();
  test::CFakeViewLink link;
  test::CFakeFilterView view;
  CDebugFilterLogic logic{link, view, *store};
};

TEST_F(DebugFilterLogic, RowsFromOneAnswerAndTheIdentifiersOffered) {
  logic.Open();
  EXPECT_FALSE(view.enabled[CDebugFilterLogic::kEdit]);
  // Type 1 shows as WARNING, target 0 as OXB, category 13 as Connection Handler and identifier 2
  // as the login name of client 2.
  const std::uint32_t desk = PackDebugFilterWord({1, 0, 13, 4, 2});
  Answer({0xFFFFFFFFu, desk}, 2);
  ASSERT_EQ(view.rows.size(), 2u);
  const DebugFilterRow& all = view.rows[0];
  EXPECT_EQ(all.type + "|" + all.target + "|" + all.category + "|" + all.subcategory + "|" + all.identifier,
            "DETAIL|All|All|ALL|ALL");
  const DebugFilterRow& one = view.rows[1];
  EXPECT_EQ(one.type + "|" + one.target + "|" + one.category + "|" + one.subcategory + "|" + one.identifier,
            "WARNING|OXB|Connection Handler|4|desk2");
  // One request: no more, even a second later.
  logic.OnTimer(CPollCycle::kRestTimer);
  logic.OnTimer(CPollCycle::kAskTimer);
  EXPECT_EQ(link.Count(MessageId::ADMIN_DEBUG_FILTER_REQUEST), 1);
  const DebugFilterChoices identifiers = DebugFilterIdentifierChoices(*store);
  // Label 1023 exists in the store but is not offered under its own name, because 1023 is the
  // identifier that stands for "All".
  EXPECT_EQ(identifiers, (DebugFilterChoices{{"Desk Two", 2}, {"All", 1023}}));

  // The count is cut to the words the message holds and to 256.
  CDebugFilterLogic other{link, view, *store};
  other.OnTimer(CPollCycle::kAskTimer);
  // The answer claims 9 words but carries 12 bytes, so only 3 words are taken.
  ASSERT_TRUE(link.Answer(9, Words({1, 2, 3})));
  EXPECT_EQ(other.Words().size(), 3u);
  std::vector<std::uint32_t> many(300, 0xFFFFFFFFu);
  ConsoleMessage big{Id(MessageId::ADMIN_GET_DEBUG_FILTER_RESPONSE), 300, Words(many)};
  (void)other.StoreFilters(big);
  EXPECT_EQ(other.Words().size(), 256u);
}

TEST_F(DebugFilterLogic, AddEditDeleteAndOkSendTheList) {
  logic.Open();
  Answer({PackDebugFilterWord({0, 1, 2, 3, 4}), PackDebugFilterWord({1, 1, 1, 1, 1})}, 2);
  // Add starts from the defaults and appends.
  view.edit = DebugFilterFields{2, 3, 6, 63, 1023};
  logic.OnButton(CDebugFilterLogic::kAdd);
  EXPECT_EQ(view.edited.back(), DebugFilterFields{});
  ASSERT_EQ(logic.Words().size(), 3u);
  EXPECT_EQ(logic.Words()[2], PackDebugFilterWord({2, 3, 6, 63, 1023}));
  // Edit starts from the row's fields; a field out of range changes nothing.
  logic.OnRowClicked(0);
  EXPECT_TRUE(view.enabled[CDebugFilterLogic::kEdit]);
  // Subcategory 64 does not fit its six bits, so the row must keep its old word.
  view.edit = DebugFilterFields{3, 0, 0, 64, 0};
  logic.OnButton(CDebugFilterLogic::kEdit);
  EXPECT_EQ(view.edited.back(), (DebugFilterFields{0, 1, 2, 3, 4}));
  EXPECT_EQ(logic.Words()[0], PackDebugFilterWord({0, 1, 2, 3, 4}));
  view.edit = DebugFilterFields{3, 0, 0, 9, 0};
  // A double click edits the row just as the Edit button does, this time with fields in range.
  logic.OnRowDoubleClicked(0);
  EXPECT_EQ(logic.Words()[0], PackDebugFilterWord({3, 0, 0, 9, 0}));
  // Delete asks; No keeps the row; Yes removes it and the next row is selected.
  view.yes = false;
  logic.OnButton(CDebugFilterLogic::kDelete);
  EXPECT_EQ(view.question, "Orun Filter Configuration Delete: WARNING: Are you sure you wish to delete this filter?");
  EXPECT_EQ(logic.Words().size(), 3u);
  view.yes = true;
  logic.OnButton(CDebugFilterLogic::kDelete);
  EXPECT_EQ(logic.Words().size(), 2u);
  // The row that was second has moved up to index 0, so the selection stays at the same place and
  // names another filter.
  EXPECT_EQ(view.selected, 0);
  // Deleting the last row leaves nothing selected.
  logic.OnRowClicked(1);
  // Two rows are left and the second, the one Add appended, goes; no row takes its place, so Edit
  // and Delete are disabled.
  logic.OnButton(CDebugFilterLogic::kDelete);
  EXPECT_EQ(view.selected, -1);
  EXPECT_FALSE(view.enabled[CDebugFilterLogic::kEdit]);
  EXPECT_FALSE(view.enabled[CDebugFilterLogic::kDelete]);

  logic.OnButton(CDebugFilterLogic::kOk);
  EXPECT_EQ(view.ended, 1);
  const auto& update = link.sent.back();
  EXPECT_EQ(update.id, Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE));
  // The parameter carries the number of filters and the payload their packed words, here the one
  // row that was never edited or deleted.
  EXPECT_EQ(update.parameter, 1);
  EXPECT_EQ(update.payload, Words({PackDebugFilterWord({1, 1, 1, 1, 1})}));
}

TEST_F(DebugFilterLogic, MoreThan256RowsAreRefusedAndALoggedOutSessionCloses) {
  logic.Open();
  // The list starts at exactly 256 rows, so Add asks for the 257th. After OK the limit text is
  // shown, the window is still open and no update has gone out.
  Answer(std::vector<std::uint32_t>(256, 0xFFFFFFFFu), 256);
  view.edit = DebugFilterFields{};
  logic.OnButton(CDebugFilterLogic::kAdd);
  logic.OnButton(CDebugFilterLogic::kOk);
  EXPECT_EQ(view.message, kTooManyFiltersText);
  EXPECT_EQ(view.ended, -1);
  EXPECT_EQ(link.Count(MessageId::ADMIN_DEBUG_FILTER_UPDATE), 0);
  link.loggedIn = false;
  // The link timer notices the lost login and closes the window with 0, the result that is not OK.
  logic.OnTimer(CPollCycle::kLinkTimer);
  EXPECT_EQ(view.ended, 0);
}

}  // namespace
}  // namespace orun
