/*
 * Checks two tables that are searched in both directions: category words against a category and
 * kind, and sound file names against ids. The first test walks categories 0 to 2 with kinds 0 to
 * 63, turns each word back and counts the distinct ones. The second samples rows and the answers
 * for no match, an empty name or id 0.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/records/LabelNames.h"
#include "server/config/SystemSounds.h"

namespace orun {
namespace {

TEST(LabelCategoryWords, EveryWordRoundTripsAndUnknownWordsAreRefused) {
  std::set<std::string> words;
  for (int category = 0; category < 3; ++category) {
    for (int kind = 0; kind < 64; ++kind) {
      const std::string word = LabelCategoryWord(category, kind);
      if (word.empty()) continue;
      words.insert(word);
      // 99 lies outside both ranges, so an output left unset cannot pass for a result.
      std::uint8_t c = 99, k = 99;
      ASSERT_TRUE(FindLabelCategoryWord(word, c, k)) << word;
      EXPECT_EQ(c, category);
      EXPECT_EQ(k, kind);
    }
  }
  EXPECT_EQ(words.size(), static_cast<std::size_t>(kLabelCategoryWordCount));
  EXPECT_EQ(LabelCategoryWord(0, 4), "ORUN_RELAY");
  EXPECT_EQ(LabelCategoryWord(1, 8), "TELEX_IFB_WITH_AUTO");
  EXPECT_EQ(LabelCategoryWord(2, 63), "DELEC_CHANNEL_63");
  // DELEC_CHANNEL_07 is refused although 7 is in range.
  const char* bad[] = {"", "orun_client", "DELEC_CHANNEL_", "DELEC_CHANNEL_64", "DELEC_CHANNEL_07",
                       "DELEC_CHANNEL_1x", "TELEX_PORTS", "DELEC_CHANNEL_-1"};
  for (const char* word : bad) {
    std::uint8_t c = 0, k = 0;
    EXPECT_FALSE(FindLabelCategoryWord(word, c, k)) << word;
  }
  EXPECT_EQ(LabelCategoryWord(0, 5), "");
  EXPECT_EQ(LabelCategoryWord(3, 0), "");
}

TEST(SystemSounds, LookupsAreExactAndEndAtTheEmptyRow) {
  EXPECT_EQ(SystemSoundTable().size(), 31u);
  EXPECT_EQ(GetSystemSoundFileName(12), "ClientConnect.wav");
  EXPECT_EQ(GetSystemSoundFileName(30), "ReorderTone.wav");
  EXPECT_EQ(GetSystemSoundFileName(31), "");
  EXPECT_EQ(GetSystemSoundFileName(0), "");
  EXPECT_EQ(GetSystemSoundId("ClientConnect.wav"), 12u);
  EXPECT_EQ(GetSystemSoundId("clientconnect.wav"), 0u);
  EXPECT_EQ(GetSystemSoundId(""), 0u);
  EXPECT_EQ(GetSystemSoundId("DTMF_Pound.wav"), 25u);
}

}  // namespace
}  // namespace orun
