/*
 * Checks the panel's Options and Configuration commands in two layers. First CPanelDialogKeys runs
 * on fake dialogs and real option tables: it must find what changed while the dialog was open,
 * send just that to the server and report it as an outcome. Then the dialogs are replaced by a
 * recorder with a preset outcome, and the window's logic is driven through Notify to see how it
 * follows that outcome: a panel refresh, an audio restart or both. The last test checks that
 * commands which touch the audio keys also report the keys anew.
 */
#include "deskset/CPanelDialogKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/records/ClientRecords.h"
#include "deskset/IConfigurationDialogRunner.h"
#include "deskset/IOptionsDialogRunner.h"
#include "deskset/tests/PanelServicesRig.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
using Option = CClientConfigurationData::DisplayOption;

class CFakeConfigurationRunner final : public IConfigurationDialogRunner {
 public:
  bool RunConfigurationDialog() override {
    ++runs;
    return true;
  }
  int runs = 0;
};

class CFakeOptionsRunner final : public IOptionsDialogRunner {
 public:
  void RunOptionsDialog(std::int16_t client) override {
    clients.push_back(client);
    // Stands for the user's work in the dialog: the changes are made before the call returns, so
    // the code under test sees them as soon as the dialog closes.
    if (whileOpen) whileOpen();
  }
  std::vector<int> clients;
  std::function<void()> whileOpen;
};

// The requests by id and payload size.
Strings Sent(const Strings& requests) {
  Strings sent;
  // A request is a four-character id followed by three characters for each payload byte. A length
  // of 754 gives (754 - 4) / 3 = 250 bytes.
  for (const std::string& r : requests) sent.push_back(r.substr(0, 4) + " " + std::to_string((r.size() - 4) / 3));
  return sent;
}

TEST(PanelDialogKeys, TheOptionsDialogsOutcomesSendWhatChanged) {
  struct Case {
    const char* what;
    std::function<void(CClientConfigurationData&)> whileOpen;
    OptionsDialogOutcome outcome;
    Strings sent;
  } const cases[] = {
      {"nothing changed sends nothing", [](CClientConfigurationData&) {}, {}, {}},
      {"hide legends", [](CClientConfigurationData& t) { t.SetDisplayOption(2, Option::HideSelectorLegends, true); },
       {true, false}, {"2004 250"}},
      {"hide disabled selectors",
       [](CClientConfigurationData& t) { t.SetDisplayOption(2, Option::HideDisabledSelectors, true); }, {true, false},
       {"2004 250"}},
      {"ticked and unticked again is no change",
       [](CClientConfigurationData& t) {
         t.SetDisplayOption(2, Option::HideSelectorLegends, true);
         // Back to the starting value, so the tables end as they began. It is the state after the
         // dialog that counts, not whether something was written.
         t.SetDisplayOption(2, Option::HideSelectorLegends, false);
       },
       {}, {}},
      {"the audio settings changed meanwhile",
       [](CClientConfigurationData& t) {
         // Starts from the stored record, so only the two fields set below differ from it.
         tagAudioSettings audio{};
         (void)t.GetAudioSettingsRecord(2, audio);
         audio.encodeSampleRateHz = 32000;
         audio.echoCancellation = 1;
         t.SetAudioSettings(2, &audio, sizeof audio);
       },
       {false, true}, {"2006 50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New tables for each row, so that one row's changes don't become the next one's starting
    // point.
    CClientConfigurationData tables;
    tagClientOptions slot{};
    ASSERT_TRUE(tables.SetClientOptions(2, &slot, sizeof slot));
    tagAudioSettings audio{};
    audio.encodeSampleRateHz = 16000;
    ASSERT_TRUE(tables.SetAudioSettings(2, &audio, sizeof audio));
    test::CRecordingSelectorSession session;
    session.clientIndex = 2;
    CFakeConfigurationRunner configuration;
    CFakeOptionsRunner options;
    // Passes the same tables that the keys object reads, so the change is made behind its back, as
    // a dialog would make it.
    options.whileOpen = [&] { c.whileOpen(tables); };
    CPanelDialogKeys keys(configuration, options, tables, session);
    EXPECT_EQ(keys.RunOptionsDialog(), c.outcome);
    // The dialog gets the session's client index, which is also the slot filled above.
    EXPECT_EQ(options.clients, std::vector<int>{2});
    EXPECT_EQ(Sent(session.requests), c.sent);
    EXPECT_EQ(configuration.runs, 0);
  }
}

// What the window does around the dialogs.
class CRecordingDialogKeys final : public IPanelDialogKeys {
 public:
  void RunConfigurationDialog() override { log.push_back("configuration dialog"); }
  OptionsDialogOutcome RunOptionsDialog() override {
    log.push_back("options dialog");
    return outcome;
  }
  OptionsDialogOutcome outcome;
  Strings log;
};

// Counts calls without touching a key; both toggles share one counter.
class CRecordingAudioKeys final : public IAudioKeys {
 public:
  void RefreshAudioKeys() override { ++refreshes; }
  void ToggleSpeaker() override { ++toggles; }
  void ToggleMicrophoneSelect() override { ++toggles; }
  int refreshes = 0;
  int toggles = 0;
};

TEST(PanelDialogKeys, TheWindowResetsTheKeyAndFollowsWhatChanged) {
  struct Case {
    OptionsDialogOutcome outcome;
    bool refreshed;   // the panel refreshed and 33002 posted to the companion
    bool restarted;   // audio restarted and the audio keys refreshed
  } const cases[] = {{{}, false, false}, {{true, false}, true, false}, {{false, true}, false, true},
                     {{true, true}, true, true}};
  for (const Case& c : cases) {
    CRecordingDialogKeys dialogs;
    dialogs.outcome = c.outcome;
    CRecordingAudioKeys audioKeys;
    test::PanelServicesRig rig({}, &dialogs, &audioKeys);
    rig.Open({{10001, 1}});
    rig.logic->SetCompanion(rig.logic.get());  // any companion: posts to it are only recorded
    // Opening the window leaves calls and refreshes behind. They are cleared here so that only the
    // command's effects are counted.
    rig.window.calls.clear();
    audioKeys.refreshes = 0;
    rig.keys.Key(6).ClearHover();
    rig.Notify(panel::kOptions, 0);
    EXPECT_EQ(dialogs.log, Strings{"options dialog"});
    EXPECT_EQ(!rig.window.calls.empty(), c.refreshed) << "the refresh lays the function keys out";
    EXPECT_EQ(rig.view.companionPosts.size(), c.refreshed ? 1u : 0u);
    EXPECT_EQ(rig.windowSession.audioRestarts, c.restarted ? 1 : 0);
    EXPECT_EQ(audioKeys.refreshes, c.restarted ? 1 : 0);
    // Takes the logic's pointer to itself away again before the rig is destroyed.
    rig.logic->SetCompanion(nullptr);
  }

  // Configuration: audio restarted, audio keys refreshed, the touch screen read again.
  CRecordingDialogKeys dialogs;
  CRecordingAudioKeys audioKeys;
  test::PanelServicesRig rig({}, &dialogs, &audioKeys);
  rig.Open({{10001, 1}});
  // Cleared after opening for the same reason as above. The touch screen setting below is also
  // changed only now, so the window can know of it only by reading the profile again after the
  // dialog.
  audioKeys.refreshes = 0;
  (void)rig.profile.SetTouchScreen(true);
  rig.Notify(panel::kConfiguration, 0);
  EXPECT_EQ(dialogs.log, Strings{"configuration dialog"});
  EXPECT_EQ(rig.windowSession.audioRestarts, 1);
  EXPECT_EQ(audioKeys.refreshes, 1);
  // The touch screen now follows the pointer: the selector-volume keys appear over a selector.
  rig.windowSession.buttons[1] = true;
  rig.logic->OnPointerOver(test::PanelServicesRig::kFirst);
  EXPECT_FALSE(rig.keys.Key(21).IsHidden());
}

// Each command that changes an audio key's face leaves a new panel report behind.
TEST(PanelDialogKeys, TheAudioKeysCommandsReportTheirKeys) {
  struct Case {
    int command;
    int toggles, refreshes;
  } const cases[] = {{panel::kSpeaker, 1, 0}, {panel::kMicrophoneSelect, 1, 0}, {panel::kRestartAudio, 0, 1},
                     {panel::kConfiguration, 0, 1}};
  for (const Case& c : cases) {
    CRecordingDialogKeys dialogs;
    CRecordingAudioKeys audioKeys;
    test::PanelServicesRig rig({}, &dialogs, &audioKeys);
    rig.Open({{10001, 1}});
    audioKeys.refreshes = 0;
    // Opening reports keys too, so the count is compared with its value just before the command.
    const int reportsBefore = rig.view.keyChanges;
    rig.Notify(c.command, 0);
    EXPECT_EQ(audioKeys.toggles, c.toggles) << c.command;
    EXPECT_EQ(audioKeys.refreshes, c.refreshes) << c.command;
    // One command may report more than once, so only an increase is required.
    EXPECT_GT(rig.view.keyChanges, reportsBefore) << c.command;
  }
}

}  // namespace
}  // namespace orun
