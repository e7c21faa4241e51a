// The update dialog's decisions and progress without a toolkit: a scripted
// window and a fake download.
#include "client/CUpdateDialogLogic.h"
#include "client/tests/FakeUpdateDownload.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orun {
namespace {

using test::CFakeDownload;

// Plays the user and the window: both questions are answered from preset flags, and each call is
// counted or stored for the test to compare afterwards. The optional members stay empty until
// their call arrives, so "never called" differs from any real value.
class CScriptedView final : public IUpdateDialogView {
 public:
  bool answerDownload = true;
  bool answerLaunch = true;
  int downloadQuestions = 0;
  int launchQuestions = 0;
  std::optional<std::uint32_t> range;
  int steps = 0;
  std::vector<std::string> texts;
  std::optional<UpdateDialogResult> result;
  // Counted apart from result, since a second End with the same value would leave result unchanged
  // and go unnoticed.
  int ends = 0;

  bool AskDownload() override {
    ++downloadQuestions;
    return answerDownload;
  }
  bool AskLaunch() override {
    ++launchQuestions;
    return answerLaunch;
  }
  void StartProgress(std::uint32_t blocks) override { range = blocks; }
  void StepProgress() override { ++steps; }
  void ShowCurrentFile(const std::string& text) override { texts.push_back(text); }
  void End(UpdateDialogResult r) override {
    result = r;
    ++ends;
  }
};

// A refusal outlives the logic object that received it, so it is cleared on both sides of each
// test. Otherwise a No given in one test would suppress the question in a later one.
class UpdateDialogLogic : public ::testing::Test {
 protected:
  void SetUp() override { CUpdateDialogLogic::ForgetDeclinedForTests(); }
  void TearDown() override { CUpdateDialogLogic::ForgetDeclinedForTests(); }
};

TEST_F(UpdateDialogLogic, DecidesFromTheOfferTheAnswerAndAnEarlierNo) {
  struct Row {
    const char* what;
    bool prompt;
    bool answer;
    bool declinedBefore;
    bool downloads;
    int questions;
  };
  const Row rows[] = {
      {"no confirmation asked", false, false, false, true, 0},
      {"no confirmation asked, even after a No", false, false, true, true, 0},
      {"asked, Yes", true, true, false, true, 1},
      {"asked, No", true, false, false, false, 1},
      {"declined earlier in this run: not asked again", true, true, true, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The fixture clears only around the whole test, so each row has to drop the refusal left by
    // the row before it.
    CUpdateDialogLogic::ForgetDeclinedForTests();
    // The earlier No is produced by a complete first dialog whose objects are gone when the block
    // ends. Only the remembered refusal can therefore influence the second dialog below.
    if (row.declinedBefore) {
      CFakeDownload first;
      CScriptedView no;
      no.answerDownload = false;
      CUpdateDialogLogic earlier(no);
      earlier.SetHandler(&first);
      earlier.Start();
      ASSERT_TRUE(CUpdateDialogLogic::WasDeclined());
    }
    CFakeDownload download;
    download.prompt = row.prompt;
    CScriptedView view;
    view.answerDownload = row.answer;
    CUpdateDialogLogic logic(view);
    logic.SetHandler(&download);
    logic.Start();
    EXPECT_EQ(view.downloadQuestions, row.questions);
    // A refusal must reach the download as an explicit false. The assertion also guards the
    // dereference on the next line.
    ASSERT_TRUE(download.decision.has_value());
    EXPECT_EQ(*download.decision, row.downloads);
    // Start ends the dialog at once on a refusal, while an accepted download leaves it open for
    // the ticks to follow.
    EXPECT_EQ(logic.HasEnded(), !row.downloads);
    if (row.downloads) EXPECT_EQ(view.range, 10u);
    else EXPECT_EQ(view.result, UpdateDialogResult::Cancel);
  }
}

// With no handler set, Start has nothing to offer: it must end with Cancel and not trouble the
// user with a question.
TEST_F(UpdateDialogLogic, WithoutHandlerEndsWithCancel) {
  CScriptedView view;
  CUpdateDialogLogic logic(view);
  logic.Start();
  EXPECT_EQ(view.result, UpdateDialogResult::Cancel);
  EXPECT_EQ(view.downloadQuestions, 0);
}

TEST_F(UpdateDialogLogic, ShowsTheFileAndOneStepPerBlock) {
  CFakeDownload download;
  CScriptedView view;
  CUpdateDialogLogic logic(view);
  logic.SetHandler(&download);
  logic.Start();
  logic.Tick();
  EXPECT_TRUE(view.texts.empty());  // no component yet
  download.name = "setup.bin";
  // The size is shown in whole units of 1024 bytes: 1048576 / 1024 = 1024.
  download.bytes = 1048576;
  download.blocksReceived = 3;
  logic.Tick();
  // A second tick with nothing new must add neither a text nor a step: the texts stay at one and
  // the steps at 3, not 6.
  logic.Tick();
  ASSERT_EQ(view.texts.size(), 1u);
  EXPECT_EQ(view.texts[0], "setup.bin (1024 kB)");
  EXPECT_EQ(view.steps, 3);
  download.name = "notes.txt";
  download.bytes = 1023;
  // The count is a running total that carries on across files. Going from 3 to 5 adds two steps,
  // which makes 5 in all, while the 1023 bytes round down to 0 kB.
  download.blocksReceived = 5;
  logic.Tick();
  ASSERT_EQ(view.texts.size(), 2u);
  EXPECT_EQ(view.texts[1], "notes.txt (0 kB)");
  EXPECT_EQ(view.steps, 5);
  EXPECT_FALSE(logic.HasEnded());
}

TEST_F(UpdateDialogLogic, EndsByTheDownloadsOutcome) {
  struct Row {
    const char* what;
    bool prompt;
    bool connected;
    bool finished;
    bool succeeded;
    bool answerLaunch;
    bool launchWorks;
    UpdateDialogResult result;
    int launches;
    int launchQuestions;
    bool cancelled;
    int discards;
  };
  // A closed link counts as a loss only while the download is unfinished. Failures before a
  // successful finish cancel the download, whereas a finished one that is refused or cannot be
  // launched is discarded instead. A launch is confirmed separately only if the download was not
  // prompted for.
  const Row rows[] = {
      {"lost link", true, false, false, false, true, true, UpdateDialogResult::Cancel, 0, 0, true, 0},
      {"failed download", true, true, true, false, true, true, UpdateDialogResult::Cancel, 0, 0, true, 0},
      {"confirmed with Yes, then launched (link already closed)", true, false, true, true, true, true,
       UpdateDialogResult::Ok, 1, 0, false, 0},
      {"unprompted: launch asked and agreed", false, false, true, true, true, true, UpdateDialogResult::Ok, 1, 1,
       false, 0},
      {"unprompted: launch refused", false, false, true, true, false, true, UpdateDialogResult::Cancel, 0, 1, false, 1},
      {"launch fails", true, false, true, true, true, false, UpdateDialogResult::Cancel, 1, 0, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CFakeDownload download;
    download.prompt = row.prompt;
    download.launchWorks = row.launchWorks;
    CScriptedView view;
    view.answerLaunch = row.answerLaunch;
    CUpdateDialogLogic logic(view);
    logic.SetHandler(&download);
    logic.Start();
    // A tick before any outcome must leave the dialog open, so the end checked below can only come
    // from the state set next.
    logic.Tick();
    EXPECT_FALSE(logic.HasEnded());
    download.connected = row.connected;
    download.finished = row.finished;
    download.succeeded = row.succeeded;
    logic.Tick();
    // Repeats the tick after the end: the counts below would show a second End, launch or discard.
    logic.Tick();
    EXPECT_EQ(view.result, row.result);
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(download.launches, row.launches);
    EXPECT_EQ(view.launchQuestions, row.launchQuestions);
    EXPECT_EQ(download.cancelled, row.cancelled);
    EXPECT_EQ(download.discards, row.discards);
  }
}

TEST_F(UpdateDialogLogic, CancelAsksTheHandlerAndEndsOnce) {
  CFakeDownload download;
  CScriptedView view;
  CUpdateDialogLogic logic(view);
  logic.SetHandler(&download);
  logic.Start();
  logic.Cancel();
  // Neither a second Cancel nor a later tick may end the dialog again, hence the single end
  // expected below.
  logic.Cancel();
  logic.Tick();
  EXPECT_TRUE(download.cancelled);
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(view.result, UpdateDialogResult::Cancel);
}

}  // namespace
}  // namespace orun
