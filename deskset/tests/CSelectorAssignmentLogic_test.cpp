// The selector-assignment dialog's logic: the System and Category lists per
// system, the 2016 request, the label match and restriction rules, the
// buttons per entry, and the assignment's steps with a recording window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "common/base/LittleEndian.h"
#include "common/net/MessageCatalogue.h"
#include "deskset/CSelectorAssignmentLogic.h"
#include "deskset/tests/SelectorAssignmentFixture.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Keeps the order of the list, so a comparison with the result also checks the sorting.
Strings Texts(const std::vector<AssignmentChoice>& choices) {
  Strings texts;
  for (const AssignmentChoice& choice : choices) texts.push_back(choice.text);
  return texts;
}

std::vector<std::uint32_t> Data(const std::vector<AssignmentChoice>& choices) {
  std::vector<std::uint32_t> data;
  for (const AssignmentChoice& choice : choices) data.push_back(choice.data);
  return data;
}

class SelectorAssignmentLogic : public test::SelectorAssignmentFixture {
 protected:
  // The 2016 payloads queued since the last call.
  std::vector<Bytes> FilterRequests() {
    // Empties the session's queue as it reads, and expects nothing but filter requests in it. A
    // test that has queued other messages must take those first.
    std::vector<Bytes> requests;
    for (const test::QueuedMessage& message : TakeQueued()) {
      EXPECT_EQ(message.id, Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST));
      EXPECT_EQ(message.parameter, 0);
      requests.push_back(message.payload);
    }
    return requests;
  }
  int IndexOf(const std::vector<AssignmentChoice>& choices, const std::string& text) {
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (choices[i].text == text) return static_cast<int>(i);
    // Marks the test as failed but lets it run on, so the -1 still reaches the logic as a chosen
    // index.
    ADD_FAILURE() << "no entry " << text;
    return -1;
  }
  // Chooses the system and category by their texts and loads the labels as the reply's 2017 would.
  void Choose(const std::string& system, const std::string& category) {
    logic.OnSystemChosen(IndexOf(logic.Systems(), system));
    // An empty category leaves the selection as the system's choice made it, which is how a system
    // without categories is tested.
    if (!category.empty()) logic.OnCategoryChosen(IndexOf(logic.Categories(), category));
    // Called directly because no server answers here; choosing a system or category queues a
    // request but does not change the labels.
    logic.LoadLabelList();
  }

  CSelectorAssignmentLogic logic{tables, *session, panel};
};

TEST_F(SelectorAssignmentLogic, OpeningListsTheSystemsLocalFirstAndAsksForTheFirstCategory) {
  logic.Open();
  EXPECT_TRUE(logic.SystemListShown());
  // After Local the names are sorted without regard to case: by character codes the capital D of
  // Delec A would come before annex.
  EXPECT_EQ(Texts(logic.Systems()), (Strings{"Local", "annex", "Delec A", "rts B"}));
  // Each value is the system's kind times 256 plus its index: annex is 0 * 256 + 3 = 3, Delec A 2
  // * 256 + 1 = 513 and rts B 1 * 256 + 2 = 258.
  EXPECT_EQ(Data(logic.Systems()), (std::vector<std::uint32_t>{0, 3, 2 * 256 + 1, 1 * 256 + 2}));
  EXPECT_EQ(logic.SystemSelection(), 0);
  EXPECT_EQ(Texts(logic.Categories()),
            (Strings{"Deskset", "Portlink", "SIP Client", "RTSP Client", "Party Line", "Fixed Group"}));
  // The four client groups share the low byte 0 and differ in the high byte, the client type;
  // Party Line and Fixed Group have low bytes of their own, 1 and 2.
  EXPECT_EQ(Data(logic.Categories()), (std::vector<std::uint32_t>{0, 256, 512, 768, 1, 2}));
  EXPECT_EQ(FilterRequests(), (std::vector<Bytes>{{0, 0, 0, 0, 0, 0, 0, 0}}));

  // Each system's categories, and the request its choice sends.
  const struct {
    const char* system;
    std::size_t categories;
    const char* first;
    // The first byte is the system's kind, the second its index and the third the category, so rts
    // B starts 1, 2, 0. A system without categories sends 255 in the third place.
    Bytes request;
  } choices[] = {
      {"rts B", 9, "RTS Port", {1, 2, 0, 0, 0, 0, 0, 0}},
      {"Delec A", 0, "", {2, 1, 255, 0, 0, 0, 0, 0}},
      {"annex", 6, "Deskset", {0, 3, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& choice : choices) {
    logic.OnSystemChosen(IndexOf(logic.Systems(), choice.system));
    ASSERT_EQ(logic.Categories().size(), choice.categories) << choice.system;
    if (choice.categories > 0) {
      EXPECT_EQ(logic.Categories()[0].text, choice.first);
      EXPECT_EQ(logic.CategorySelection(), 0);
    } else {
      EXPECT_EQ(logic.CategorySelection(), -1);
    }
    // Exactly one request per choice, even for the system that has no categories.
    EXPECT_EQ(FilterRequests(), (std::vector<Bytes>{choice.request})) << choice.system;
  }
  logic.OnSystemChosen(IndexOf(logic.Systems(), "rts B"));
  EXPECT_EQ(logic.Categories().back().text, "RTS IFB with Auto-Table");
  EXPECT_EQ(logic.Categories().back().data, 8u);
  (void)FilterRequests();
  logic.OnCategoryChosen(2);
  EXPECT_EQ(FilterRequests(), (std::vector<Bytes>{{1, 2, 2, 0, 0, 0, 0, 0}}));
}

TEST_F(SelectorAssignmentLogic, WithOnlyTheLocalSystemTheSystemListIsHidden) {
  // Neither record adds a choice to the local system, so the list is hidden and holds not even the
  // Local entry. The local categories and their first request still have to come.
  SetSystems({{1, 31, "Internal"}, {0, 0, "Main"}});
  logic.Open();
  EXPECT_FALSE(logic.SystemListShown());
  EXPECT_TRUE(logic.Systems().empty());
  EXPECT_EQ(logic.Categories().size(), 6u);
  EXPECT_EQ(FilterRequests(), (std::vector<Bytes>{{0, 0, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(SelectorAssignmentLogic, AMalformedOrRandomSystemListIsRefusedOrShownWithoutHarm) {
  constexpr std::size_t kRecord = sizeof(tagSystemListItem);
  // A hundred real records, so the malformed counts of 97 and 100 stay inside the buffer even if
  // the loader read them all.
  std::vector<tagSystemListItem> records(100);
  for (tagSystemListItem& record : records) {
    // Kind 2 with index 1 is a valid system, so a refusal can come only from the count or the
    // size.
    record.category = 2;
    record.index = 1;
  }
  // (count, size): each is refused whole, leaving only the local system.
  const std::pair<int, std::size_t> malformed[] = {
      {97, 97 * kRecord}, {2, kRecord}, {2, 2 * kRecord + 1}, {-1, 0}, {100, 96 * kRecord}, {1, 0},
  };
  // The size has to be exactly the count times the record size: one record short and one byte over
  // both fail. The pair with 97 records has a matching size, so there the count itself is refused.
  for (const auto& [count, size] : malformed) {
    logic.LoadSystemList(records.data(), count, size);
    EXPECT_FALSE(logic.SystemListShown()) << count << " records in " << size << " bytes";
    EXPECT_TRUE(logic.Systems().empty());
  }
  // ORUN_TEST_SEED replays a failure's seed.
  const char* replay = std::getenv("ORUN_TEST_SEED");
  // A new seed on each run covers more inputs over time; the messages below print it so that a
  // failure can be repeated.
  const unsigned seed = replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
  std::mt19937 random(seed);
  for (int round = 0; round < 200; ++round) {
    // Gives 0 to 96, the empty list and the largest accepted count included.
    const int count = static_cast<int>(random() % 97);
    auto* bytes = reinterpret_cast<std::uint8_t*>(records.data());
    // The first byte of a record runs from 0 to 3 and the second from 0 to 39, a little past the
    // limits of 2 and 31 checked below, so records that must be left out turn up as well.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count) * kRecord; ++i)
      // Categories and indexes mostly in range, so names are shown too.
      bytes[i] = static_cast<std::uint8_t>(i % kRecord == 0 ? random() % 4 : i % kRecord == 1 ? random() % 40 : random());
    logic.LoadSystemList(records.data(), count, static_cast<std::size_t>(count) * kRecord);
    for (const AssignmentChoice& system : logic.Systems()) {
      ASSERT_LE(system.data >> 8, 2u) << "seed " << seed;
      ASSERT_LE(system.data & 0xFF, 31u) << "seed " << seed;
    }
    logic.LoadCategoryList();
    // Nine is the length of the longest category list, the one rts B has.
    ASSERT_LE(logic.Categories().size(), 9u) << "seed " << seed;
  }
}

TEST_F(SelectorAssignmentLogic, LabelsMatchTheChoiceAndTheirRestrictions) {
  logic.Open();
  const struct {
    const char* system;
    const char* category;
    Strings labels;
  } cases[] = {
      // Client groups compare the client type only, whichever local system.
      {"Local", "Deskset", {"Alice", "Annex desk", "Bob (L) / Desk 2", "Bob / Desk 2"}},
      {"Local", "Portlink", {}},  // its one label may not be assigned locally
      {"Local", "SIP Client", {"Phone", "Phone L"}},  // a local label with the remote bit
      {"Local", "RTSP Client", {}},
      {"Local", "Party Line", {"Conference"}},
      {"Local", "Fixed Group", {"All (L)", "All desks"}},
      {"rts B", "RTS Port", {"rts port 1"}},  // "RTS Port 2" may not be assigned remotely
      {"rts B", "RTS IFB", {"Ifb"}},          // a remote label with the local bit
      {"annex", "Party Line", {}},
      {"Delec A", "", {}},  // no category: kind 255
  };
  for (const auto& c : cases) {
    Choose(c.system, c.category);
    EXPECT_EQ(Texts(logic.Labels()), c.labels) << c.system << " / " << c.category;
    // The list is enabled exactly when it has entries. The first is then selected; with none the
    // selection is -1 and the buttons are at their defaults.
    EXPECT_EQ(logic.LabelListEnabled(), !c.labels.empty()) << c.system << " / " << c.category;
    EXPECT_EQ(logic.LabelSelection(), c.labels.empty() ? -1 : 0);
    if (c.labels.empty()) {
      EXPECT_EQ(logic.Buttons(), AssignmentButtons{}) << c.system << " / " << c.category;
    }
  }
  Choose("Local", "Deskset");
  // The label is in the low word and the way it may be used in the high word. Label 10001 is
  // listed twice: with 2, listen only, as the entry marked (L), and with 3 as the plain one, so (2
  // << 16) | 10001 is 141073.
  EXPECT_EQ(Data(logic.Labels()),
            (std::vector<std::uint32_t>{(3 << 16) | 10000, (3 << 16) | 10010, (2 << 16) | 10001, (3 << 16) | 10001}));
}

TEST_F(SelectorAssignmentLogic, TheButtonsFollowTheEntryAndTheLabel) {
  logic.Open();
  const struct {
    const char* system;
    const char* category;
    const char* label;
    AssignmentButtons buttons;  // talk only, listen only, split
  } cases[] = {
      {"Local", "Deskset", "Alice", {true, false, false}},             // a panel client
      {"Local", "Deskset", "Bob (L) / Desk 2", {true, false, false}},  // also its listen-only entry
      {"Local", "Fixed Group", "All (L)", {true, false, false}},
      {"Local", "SIP Client", "Phone", {true, true, true}},
      {"Local", "SIP Client", "Phone L", {false, true, false}},
      {"Local", "Party Line", "Conference", {true, true, true}},
      {"rts B", "RTS Port", "rts port 1", {true, true, true}},
  };
  for (const auto& c : cases) {
    Choose(c.system, c.category);
    // Choosing by text matters for the two entries of Bob, which share a label and differ only in
    // the marker.
    logic.OnLabelChosen(IndexOf(logic.Labels(), c.label));
    EXPECT_EQ(logic.Buttons(), c.buttons) << c.label;
  }
  // The old entries stay until the next load.
  logic.OnCategoryChosen(0);
  // The last case left rts B chosen, so its one port is still listed: a category choice sends a
  // request, and only a load replaces the entries.
  EXPECT_EQ(Texts(logic.Labels()), (Strings{"rts port 1"}));
}

TEST_F(SelectorAssignmentLogic, AssigningAppendsTellsTheWindowInOrderAndSendsTheWholeBlockOnce) {
  SetSelectorCount(2);
  session->BitSets().SetBit(PanelBitSet::Talk, 5);
  session->BitSets().SetBit(PanelBitSet::Listen, 9);
  // A leftover bit from earlier. It has to be gone after the assignment, which shows that the
  // restore set is overwritten with the present listens and not merged with them.
  session->BitSets().SetBit(PanelBitSet::ListenRestore, 4);
  logic.Open();
  Choose("Local", "SIP Client");
  (void)TakeQueued();
  logic.OnLabelChosen(IndexOf(logic.Labels(), "Phone L"));
  logic.Assign(AssignmentMode::ListenOnly);

  // Compared as one list because the order counts: the two steps with 27 enclose the deactivation
  // and the posted command.
  EXPECT_EQ(panel.steps, (Strings{"passive 27", "deactivate", "post 33002 0", "release 27"}));
  EXPECT_TRUE(session->BitSets().TestBit(PanelBitSet::TalkRestore, 5));
  EXPECT_TRUE(session->BitSets().TestBit(PanelBitSet::ListenRestore, 9));
  EXPECT_FALSE(session->BitSets().TestBit(PanelBitSet::ListenRestore, 4));
  EXPECT_EQ(tables.GetSelectorCount(0), 3);
  const std::vector<test::QueuedMessage> sent = TakeQueued();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS));
  EXPECT_EQ(sent[0].parameter, 7);  // the own client index
  // A header of 28 bytes and 10 bytes for each of 3 entries make 58. The check stops the test
  // before the reads below, which go up to offset 50, could leave the payload.
  ASSERT_EQ(sent[0].payload.size(), 28u + 10u * 3u);
  EXPECT_EQ(GetLe16(sent[0].payload.data() + 24), 3);                 // the count
  // The third entry starts 2 * 10 = 20 bytes after the header; its label comes first, and its mode
  // is the byte 2 further on.
  EXPECT_EQ(GetLe16(sent[0].payload.data() + 28 + 20), 10003);        // the last entry's label
  EXPECT_EQ(sent[0].payload[28 + 22], 2);                             // listen only
}

TEST_F(SelectorAssignmentLogic, AFullBlockAddsNothingAndCancelLeavesTheMode) {
  // The block is filled to its limit, so one more entry would not fit. The assignment has to stop
  // before its first step, with no window step, no message and the count as it was.
  SetSelectorCount(kMaxSelectors);
  logic.Open();
  Choose("Local", "Party Line");
  (void)TakeQueued();
  logic.Assign(AssignmentMode::TalkOnly);
  EXPECT_TRUE(panel.steps.empty());
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_EQ(tables.GetSelectorCount(0), kMaxSelectors);

  logic.Cancel();
  // No step was recorded by the refused assignment, so the posted command is the only entry.
  EXPECT_EQ(panel.steps, (Strings{"post 33015 0"}));
}

}  // namespace
}  // namespace orun
