#pragma once
// A panel window's edit modes put together as the window puts them: the
// real key view, tables and selectors (CPanelSelectors) with the edit modes
// behind them, a recording session and a window whose timers a test moves
// on by hand. Pump() dispatches what the keys and the modes post as the
// window's loop would: 32779 to the selectors, the session's notifications
// to the selectors' notifications, everything else to the edit modes.
//
// The panel (this client is 0, "Alice"):
//   0 party line "Crew" (its own colours)   4 party line "Ops" (no colours)
//   1 Portlink "Gate" (client 5)            5 Portlink "Gate" again
//   2 SIP line "Line" (client 6, own colours) 6 SIP phone "Phone" (client 8)
//   3 panel "Bob" (client 7)
#include <map>
#include <string>
#include <vector>

#include "deskset/CPanelEditModes.h"
#include "deskset/CPanelSelectors.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IEditModeSession.h"
#include "deskset/IEditModeWindow.h"
#include "deskset/tests/SelectorFixture.h"

namespace orun::test {

class CRecordingEditSession final : public IEditModeSession {
 public:
  explicit CRecordingEditSession(CFakePanelHost& host) : m_host(host) {}
  std::vector<std::uint8_t> GetPartyLineBuffer() const override { return partyLineBuffer; }
  bool ShowSelectorAssignmentDialog() override {
    calls.push_back("show dialog");
    return dialogOpens;
  }
  void CloseSelectorAssignmentDialog() override { calls.push_back("close dialog"); }
  void PostNewSelectorAssignments() override {
    calls.push_back("post 33006");
    m_host.PostCommand(panel::kSelectorAssignments, 0);
  }

  std::vector<std::uint8_t> partyLineBuffer;
  bool dialogOpens = true;
  std::vector<std::string> calls;

 private:
  CFakePanelHost& m_host;
};

class CEditModesWindow final : public ISelectorWindow, public IEditModeWindow {
 public:
  explicit CEditModesWindow(CFakePanelHost& host) : m_host(host) {}

  // ISelectorWindow
  int Mode() const override { return modes ? modes->Mode() : 0; }
  bool IsCompanion() const override { return false; }
  bool HasCompanion() const override { return false; }
  bool CreateCompanion() override { return false; }
  void DestroyCompanion() override {}
  void ShowErrorMessage(const std::string&) override {}
  void RefreshFunctionKeys() override {}
  void ShowVoiceActivity() override { calls.push_back("voice activity"); }
  void PostCommand(std::uint32_t id, std::uint32_t parameter) override { m_host.PostCommand(id, parameter); }

  // IEditModeWindow
  void StartTimer(int id, int ms) override { timers[id] = {ms, ms}; }
  void StopTimer(int id) override { timers.erase(id); }
  void RefreshPanel() override {
    calls.push_back("refresh");
    if (selectors) selectors->RefreshPanel();
  }
  void ApplyCallNotifications() override { calls.push_back("call notifications"); }
  void PostToCompanion(int id, std::int32_t value) override {
    calls.push_back("companion " + std::to_string(id) + " " + std::to_string(value));
  }
  int ContextKey() const override { return contextKey; }
  bool IsDialPadOpen() const override { return dialPadOpen; }
  void OpenDialPad(std::string& text) override {
    calls.push_back("open dial pad with '" + text + "'");
    dialPadOpen = true;
    dialText = &text;
  }
  void DestroyDialPad() override {
    calls.push_back("destroy dial pad");
    dialPadOpen = false;
    dialText = nullptr;
  }
  void KeysChanged() override {}

  // The window's timers repeat with their period until stopped (as
  // CDesksetDlgLogic's 10005 and 10007 do).
  void Advance(int ms) {
    for (int step = 0; step < ms; step += 100) {
      for (const int id : {panel::kPartyLineBlinkTimer, panel::kEditTimeoutTimer}) {
        auto it = timers.find(id);
        if (it == timers.end() || (it->second.remaining -= 100) > 0) continue;
        it->second.remaining = it->second.period;
        if (id == panel::kPartyLineBlinkTimer) modes->OnPartyLineBlink();
        if (id == panel::kEditTimeoutTimer) modes->OnEditTimeout();
      }
    }
  }
  bool Running(int id) const { return timers.count(id) != 0; }
  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

  struct Timer {
    int period;
    int remaining;
  };
  IPanelEditModes* modes = nullptr;
  CPanelSelectors* selectors = nullptr;
  std::map<int, Timer> timers;
  int contextKey = -1;
  bool dialPadOpen = false;
  std::string* dialText = nullptr;
  std::vector<std::string> calls;

 private:
  CFakePanelHost& m_host;
};

enum EditPanelLabel : int {
  kCrew = 10001,
  kGate = 10002,
  kLine = 10003,
  kBob = 10004,
  kOps = 10005,
  kPhone = 10006,
};

class CEditModesRig {
 public:
  static constexpr int kFirst = CPanelKeyView::kFunctionKeys;

  CEditModesRig() {
    SetProcessClock(&clock);
    view.SetupTheme(false, 100, "Modern", 100);
    view.CreateKeys(false);
    AddLabel(10000, kKindClient, 0, 10, "Alice");
    AddLabel(kCrew, kKindPartyLine, 1, 0, "Crew", 0xFF112233, 0xFF445566);
    AddLabel(kGate, kKindClient, 5, 50, "Gate");
    AddLabel(kLine, kKindClient, 6, 101, "Line", 0xFF010203, 0xFF040506);
    AddLabel(kBob, kKindClient, 7, 10, "Bob");
    AddLabel(kOps, kKindPartyLine, 2, 0, "Ops");
    AddLabel(kPhone, kKindClient, 8, 102, "Phone");
    tables.RebuildIndexTables();
    StoreEntries(tables, {{kCrew, 3}, {kGate, 3}, {kLine, 3}, {kBob, 3}, {kOps, 3}, {kGate, 3}, {kPhone, 3}});
    for (const int client : {5, 6, 7, 8}) session.sets.SetBit(PanelBitSet::ClientConnectionState, client, true);
    window.modes = &modes;
    window.selectors = &selectors;
    selectors.RefreshPanel();
    Pump();
    window.calls.clear();
  }
  ~CEditModesRig() { SetProcessClock(nullptr); }
  CEditModesRig(const CEditModesRig&) = delete;
  CEditModesRig& operator=(const CEditModesRig&) = delete;

  void AddLabel(int id, int kind, int number, int clientType, const std::string& name, std::uint32_t text = 0,
                std::uint32_t background = 0) {
    tagLabelInfo record = LabelRecord(id, kSystemLocal, 0, kind, number, clientType);
    for (std::size_t i = 0; i < name.size(); ++i) record.selectorName[i] = static_cast<char16_t>(name[i]);
    record.selectorTextForegroundColor = text;
    record.selectorTextBackgroundColor = background;
    tables.SetLabelRecord(id, &record, sizeof record);
  }

  // A command as a key, menu or the session would post it.
  void Command(int id, std::uint32_t value = 0) {
    host.PostCommand(static_cast<std::uint32_t>(id), value);
    Pump();
  }

  void Pump() {
    while (!host.posts.empty()) {
      const PostedCommand post = host.posts.front();
      host.posts.erase(host.posts.begin());
      const int id = static_cast<int>(post.id);
      switch (id) {
        case panel::kSelectorKey: selectors.OnSelectorCommand(post.parameter); break;
        // As the notifications (CPanelNotifications) hand them on.
        case panel::kSelectorAssignments:
          modes.LeavePartyLineEditing();
          selectors.OnNotification(id, 0);
          break;
        case panel::kConfigurationChange:
          selectors.OnNotification(id, 0);
          modes.ReenterEditMode();
          break;
        case panel::kPartyLineMembership: selectors.OnNotification(id, 0); break;
        default: (void)modes.OnCommand(id, post.parameter); break;
      }
    }
  }

  // A click on selector s (its middle).
  void Click(int selector) {
    const SkinRect& r = view.Key(kFirst + selector).ClientRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A click on no key: the window hands it to the modes in 4 and 6.
  void ClickAt(int x, int y) {
    if (view.HitTest(MouseMessage::LeftButtonDown, kMouseLeftButton, x, y, false) < 0) {
      if (modes.Mode() == 4 || modes.Mode() == 6) modes.OnEmptyClick(x, y);
    }
    view.HitTest(MouseMessage::LeftButtonUp, 0, x, y, false);
    Pump();
  }
  // A point of the bottom bar, and one of the key area below the keys.
  SkinPoint BottomBar() const { return {host.client.Width() / 2, host.client.bottom - 2}; }
  SkinPoint BelowTheKeys() const {
    const SkinRect area = view.KeyArea();
    return {area.right - 3, area.bottom - 3};
  }

  const CSkinButton& Key(int selector) const { return view.Key(kFirst + selector); }
  std::vector<int> Order() const {
    std::vector<int> labels;
    for (int i = 0; i < tables.GetSelectorCount(0); ++i) labels.push_back(tables.GetSelectorLabelId(0, i));
    return labels;
  }

  CManualClock clock;
  CFakePanelHost host;
  CPanelKeyView view{host};
  CClientConfigurationData tables;
  CRecordingSelectorSession session;
  CFakeAudioSwitch audio;
  CFakeVideoService video;
  CFakeKeyGrabber grabber;
  CHotKeyHook hotKeys{grabber};
  CPanelHotKeys panelHotKeys{hotKeys, host};
  CEditModesWindow window{host};
  CRecordingEditSession editSession{host};
  CPanelEditModes modes{{view, tables, session, editSession, window}};
  CPanelSelectors selectors{{view, window, session, audio, tables, video, panelHotKeys, modes}, {}};
};

}  // namespace orun::test
