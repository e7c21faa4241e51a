// The table of what each setting may hold: its rows reach the doors they
// name, and a record is judged only on the fields it changes.
#include <gtest/gtest.h>

#include <string>

#include "server/config/SettingRanges.h"

#include "common/records/ClientRecords.h"
#include "common/records/RecordDefaults.h"
#include "server/config/LabelBodyKeys.h"

namespace orun {
namespace {

// A client row with the REST door is read from a body as a number, so the
// body's check sees it before anything is stored.
TEST(SettingRanges, EveryClientRowReachesRestAsANumber) {
  for (const SettingRange& range : SettingRanges()) {
    if (range.section != SettingSection::Client || !(range.doors & kDoorRest)) continue;
    SCOPED_TRACE(range.key);
    bool found = false;
    for (const BodyKeyRule& rule : LabelBodyKeyRules()) {
      if (std::string(rule.name) != range.key) continue;
      found = true;
      EXPECT_TRUE(rule.form == BodyForm::Number || rule.form == BodyForm::StringNumber);
    }
    EXPECT_TRUE(found);
  }
}

// Both ends of every range can be stored in the row's field.
TEST(SettingRanges, EveryRangeFitsItsField) {
  for (const SettingRange& range : SettingRanges()) {
    SCOPED_TRACE(range.key);
    ASSERT_GT(range.field.width, 0u);
    const int bits = static_cast<int>(8 * range.field.width);
    const std::int64_t lowest = range.isSigned ? -(std::int64_t{1} << (bits - 1)) : 0;
    const std::int64_t highest = range.isSigned ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
    EXPECT_GE(range.minimum, lowest);
    EXPECT_LE(range.maximum, highest);
    EXPECT_LE(range.minimum, range.maximum);
    if (!range.values.empty()) {
      EXPECT_TRUE(IsWithinRange(range, range.fallback));
    }
  }
}

TEST(SettingRanges, ARecordIsJudgedOnTheFieldsItChanges) {
  tagAudioSettings held{};
  SetDefaultAudioSettings(held);
  held.framesPerPacket = 0;  // as an older record may hold it
  tagAudioSettings incoming = held;
  incoming.jitterBufferSizeMs = 60;
  EXPECT_EQ(RecordRangeRefusal(SettingSection::Client, &incoming, &held), "");
  incoming.outputLevelGainStep = 200;  // -56 as the signed step it is
  EXPECT_EQ(RecordRangeRefusal(SettingSection::Client, &incoming, &held),
            "AUDIO_OUTPUT_LEVEL_GAIN_STEP -56 is outside -3 to 3");
  incoming = held;
  incoming.jitterBufferSizeMs = 65000;
  EXPECT_EQ(RecordRangeRefusal(SettingSection::Client, &incoming, &held),
            "AUDIO_JITTER_BUFFER_SIZE_IN_MS 65000 is outside 0 to 1000");
}

TEST(SettingRanges, ABodyIsRefusedOnItsFirstValueOutside) {
  struct Row {
    const char* body;
    const char* refusal;
  };
  const Row rows[] = {
      {R"({"AUDIO_OUTPUT_LEVEL_GAIN_STEP":"200"})", "AUDIO_OUTPUT_LEVEL_GAIN_STEP 200 is outside -3 to 3"},
      {R"({"AUDIO_CODEC":-1})", "AUDIO_CODEC -1 is outside 0 to 255"},
      {R"({"AUDIO_FRAMES_PER_PACKET":100000,"AUDIO_CODEC":1})", "AUDIO_FRAMES_PER_PACKET 100000 is outside 1 to 5"},
      {R"({"AUDIO_FRAMES_PER_PACKET":"100000"})", ""},  // another form: the body's reading skips it
      {R"({"AUDIO_FRAMES_PER_PACKET":5,"AUDIO_OUTPUT_LEVEL_GAIN_STEP":"-3"})", ""},
      {R"([1,2])", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    EXPECT_EQ(BodyRangeRefusal(web::json::value::parse(row.body)), row.refusal);
  }
}

}  // namespace
}  // namespace orun
