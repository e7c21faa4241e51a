#pragma once
// The main panel window's logic with its selectors, notifications and
// dialog keys as services, on the real key view, tables and bit sets, with
// recording doubles for the window, session and edit modes; posted
// commands go back through the logic as the window's queue would.
#include <memory>
#include <string>
#include <vector>

#include "client/CProfileSettings.h"
#include "deskset/CDesksetDlgLogic.h"
#include "deskset/CPanelNotifications.h"
#include "deskset/CPanelSelectors.h"
#include "deskset/CSelectorBlinker.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IPanelEditModes.h"
#include "deskset/tests/FakeDesksetDlgView.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/tests/FakeUiTimers.h"
#include "deskset/tests/SelectorFixture.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

class CRecordingEditModes final : public IPanelEditModes {
 public:
  int Mode() const override { return mode; }
  bool OnCommand(int id, std::uint32_t) override {
    calls.push_back("command " + std::to_string(id));
    return true;
  }
  void LeavePartyLineEditing() override { calls.push_back("leave party line"); }
  void ReenterEditMode() override { calls.push_back("re-enter " + std::to_string(mode)); }

  int mode = 0;
  std::vector<std::string> calls;
};

struct PanelServicesRig {
  static constexpr int kFirst = CPanelKeyView::kFunctionKeys;

  explicit PanelServicesRig(DesksetDlgOptions options = {}, IPanelDialogKeys* dialogKeys = nullptr,
                            IAudioKeys* audioKeys = nullptr) {
    SetProcessClock(&clock);
    (void)profile.SetAlwaysOnTop(false);  // the window comes forward with keep-above on and off
    StoreLabel(tables, 10000, 0, 0, 0, 0, 10, "Alice");
    StoreLabel(tables, 10001, 0, 0, 0, 1, 10, "Bob");
    StoreLabel(tables, 10002, 0, 0, 0, 2, 10, "Carol");
    for (int client : {0, 1, 2}) session.sets.SetBit(PanelBitSet::ClientConnectionState, client);
    PanelWindowServices services;
    services.refresh = &selectors;
    services.selectorKeys = &selectors;
    services.notifications = &notifications;
    services.hotKeys = &panelHotKeys;
    services.editModes = &editModes;
    services.dialogKeys = dialogKeys;
    services.audioKeys = audioKeys;
    logic = std::make_unique<CDesksetDlgLogic>(
        DesksetDlgParts{view, keys, windowSession, profile, timers, nullptr, services}, std::move(options));
    notifications.SetAttention(logic.get());
  }
  ~PanelServicesRig() { SetProcessClock(nullptr); }
  PanelServicesRig(const PanelServicesRig&) = delete;
  PanelServicesRig& operator=(const PanelServicesRig&) = delete;

  // The panel opens on these selectors with the given panel option flags.
  void Open(const std::vector<Entry>& entries, std::uint8_t flags2 = 0, std::uint8_t flags6 = 0,
            std::int16_t perRow = 4) {
    tagClientOptions slot{};
    slot.panel.flags2 = flags2;
    slot.panel.flags6 = flags6;
    tables.SetClientOptions(session.clientIndex, &slot, sizeof slot);
    StoreEntries(tables, entries, 0, perRow);
    (void)logic->OnInitDialog();
    blinker.Start();
    Pump();
    session.requests.clear();
    log.clear();
  }

  void Pump() { view.DeliverPosts(*logic); }

  // A session notification as the window's queue delivers it.
  void Notify(int id, std::uint32_t value) {
    logic->OnCommand(id, value);
    Pump();
  }

  void SetMode(int mode) { window.mode = editModes.mode = mode; }

  // The selector's talk (bits 1) or listen (bits 2 of a split key) latched by hand.
  void Latch(int selector, std::uint32_t bits) {
    keys.LatchOn(kFirst + selector, bits);
    Pump();
  }

  // The blinks of selectors 0..count-1 over `ticks` ticks of 50 ms from
  // now, one text each: '#' lit, '.' dark.
  std::vector<std::string> Blinks(int count, int ticks = 11) {
    std::vector<std::string> phases(static_cast<std::size_t>(count));
    for (int i = 0; i < ticks; ++i) {
      clock.AdvanceMs(CSelectorBlinker::kTickMs);
      blinker.Tick();
      for (int s = 0; s < count; ++s) {
        const CSkinButton& key = keys.Key(kFirst + s);
        phases[static_cast<std::size_t>(s)] += key.IsBlinking() && key.BlinkPhase() ? '#' : '.';
      }
    }
    return phases;
  }

  bool Highlighted(int selector) const { return (keys.Key(kFirst + selector).State() & kKeyHighlighted) != 0; }

  CManualClock clock;
  CTempFolder temp;
  std::vector<std::string> log;
  CFakeDesksetDlgView view{&log};
  CPanelKeyView keys{view};
  CFakePanelWindowSession windowSession{&log};
  CProfileSettings profile;
  CFakeUiTimers timers;
  CRecordingSelectorSession session;
  CFakeAudioSwitch audio;
  CFakeVideoService video;
  CClientConfigurationData tables;
  CRecordingSelectorWindow window{view};
  CFakeKeyGrabber grabber;
  CHotKeyHook hook{grabber};
  CPanelHotKeys panelHotKeys{hook, view};
  CRecordingEditModes editModes;
  CPanelSelectors selectors{{keys, window, session, audio, tables, video, panelHotKeys, editModes}, {}};
  CSelectorBlinker blinker{keys, clock};
  CPanelNotifications notifications{{selectors, keys, window, editModes, blinker, tables, session}};
  std::unique_ptr<CDesksetDlgLogic> logic;
};

}  // namespace orun::test
