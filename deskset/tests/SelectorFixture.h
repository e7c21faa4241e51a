/*
 * CSelectorRig joins the key view, key road, refresh and restore to doubles that record. A test
 * stores labels, entries and options, calls Refresh, then clicks keys and reads the results. Key
 * presses and window posts land in one queue in the host, and nothing acts on them until Pump
 * takes them out in order; Click and Refresh pump by themselves. Each double keeps its own list,
 * so order can be checked within one double but not between two.
 */
#pragma once
// A panel window's selector logic on the real key view, the real client
// tables and bit sets, with a recording session, audio switch, video service
// and window: the posted commands are dispatched by Pump() as the window's
// event loop would.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CPanelBitSets.h"
#include "client/tests/ClientTablesSupport.h"
#include "common/base/CSoftwareVersion.h"
#include "common/records/ClientOptionsRecord.h"
#include "deskset/CHotKeyHook.h"
#include "deskset/CPanelHotKeys.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/CPanelRefresh.h"
#include "deskset/CSelectorKeyRoad.h"
#include "deskset/CSelectorRestore.h"
#include "deskset/HotKeyCommand.h"
#include "deskset/IPanelAudioSwitch.h"
#include "deskset/ISelectorSession.h"
#include "deskset/ISelectorWindow.h"
#include "deskset/IVideoService.h"
#include "deskset/tests/FakePanelHost.h"
#include "platform/Clock.h"

namespace orun::test {

// Queued requests as "5000 11 27 00 00".
class CRecordingSelectorSession final : public ISelectorSession {
 public:
  // The id is decimal, the parameter appears only when it is not 0, and each payload byte follows
  // as two hex digits. Id 1020 with parameter 10011 and no payload gives "1020 p10011".
  bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    std::string line = std::to_string(static_cast<int>(id));
    if (parameter != 0) line += " p" + std::to_string(parameter);
    for (std::uint32_t i = 0; i < length; ++i) {
      // Exactly a blank, two digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", static_cast<const std::uint8_t*>(payload)[i]);
      line += hex;
    }
    requests.push_back(line);
    return true;
  }
  CPanelBitSets& BitSets() override { return sets; }
  int GetClientIndex() const override { return clientIndex; }
  std::uint32_t GetServerVersion() const override { return serverVersion; }
  std::string GetOwnLabelText() const override { return "Alice"; }

  // Hands the list over and leaves it empty, so the next call returns only what was queued since.
  std::vector<std::string> TakeRequests() { return std::exchange(requests, {}); }

  CPanelBitSets sets;
  int clientIndex = 0;
  std::uint32_t serverVersion = CSoftwareVersion(4, 2, 0, 1).GetPacked();
  std::vector<std::string> requests;
};

class CFakeAudioSwitch final : public IPanelAudioSwitch {
 public:
  bool HasAudioGraph() const override { return graph; }
  // Clearing graph alone turns this off too, whatever capturePath says.
  bool HasCapturePath() const override { return graph && capturePath; }
  bool IsCaptureStreaming() const override { return streaming; }
  // Recorded even when streaming is already on, so a needless second call is visible to a test.
  void EnableCaptureStreaming() override {
    streaming = true;
    calls.push_back("stream on");
  }
  void DisableCaptureStreaming() override {
    streaming = false;
    calls.push_back("stream off");
  }
  void SetSpeakerDimEnable(bool enable) override { calls.push_back(enable ? "dim on" : "dim off"); }

  bool graph = true;
  bool capturePath = true;
  bool streaming = false;
  std::vector<std::string> calls;
};

// The loaded flag is only reported, it does not gate anything: start and stop calls are recorded
// while it is false.
class CFakeVideoService final : public IVideoService {
 public:
  bool IsVideoLoaded() const override { return loaded; }
  void StartVideo(int sourceClient) override { calls.push_back("start " + std::to_string(sourceClient)); }
  void StopVideo(int sourceClient) override { calls.push_back("stop " + std::to_string(sourceClient)); }
  void ReleaseAllVideo() override { calls.push_back("release all"); }

  bool loaded = false;
  std::vector<std::string> calls;
};

class CRecordingSelectorWindow final : public ISelectorWindow {
 public:
  // Its own posts go to the window that hosts the keys.
  explicit CRecordingSelectorWindow(ISkinKeyWindow& host) : m_host(host) {}
  int Mode() const override { return mode; }
  bool IsCompanion() const override { return companion; }
  bool HasCompanion() const override { return hasCompanion; }
  bool CreateCompanion() override {
    calls.push_back("create companion");
    // The outcome is set by the test through companionCanBeMade; a failed attempt is still
    // recorded in calls and leaves no companion.
    hasCompanion = companionCanBeMade;
    return companionCanBeMade;
  }
  void DestroyCompanion() override {
    calls.push_back("destroy companion");
    hasCompanion = false;
  }
  void ShowErrorMessage(const std::string& text) override { calls.push_back("message " + text); }
  void RefreshFunctionKeys() override { calls.push_back("function keys"); }
  void ShowVoiceActivity() override { calls.push_back("voice activity"); }
  // Goes to the host's queue and not into calls, so Pump handles it in turn with the posts of the
  // keys.
  void PostCommand(std::uint32_t id, std::uint32_t parameter) override { m_host.PostCommand(id, parameter); }

  int mode = 0;
  bool companion = false;
  bool hasCompanion = false;
  bool companionCanBeMade = true;
  std::vector<std::string> calls;

 private:
  ISkinKeyWindow& m_host;
};

class CFakeKeyGrabber final : public IKeyGrabber {
 public:
  void SetListener(IKeyGrabListener* l) override { listener = l; }
  // Accepts every combination, repeated ones included.
  bool Grab(int virtualKey, HotKeyModifiers modifiers) override {
    grabs.push_back({virtualKey, modifiers});
    return true;
  }
  // Because this empties the list, grabs shows what is held now and is no history of past grabs.
  void UngrabAll() override { grabs.clear(); }

  struct Grabbed {
    int virtualKey;
    HotKeyModifiers modifiers;
    bool operator==(const Grabbed&) const = default;
  };
  IKeyGrabListener* listener = nullptr;
  std::vector<Grabbed> grabs;
};

// An entry of the selector block as a test writes it.
struct Entry {
  std::int16_t labelId;
  std::uint8_t type;
  std::uint8_t flags = 0;
  std::uint16_t hotkey = 0;
};

inline void StoreLabel(CClientConfigurationData& tables, int id, int category, int systemIndex, int kind, int number,
                       int clientType, const std::string& name, std::uint8_t flagsA = 0, std::uint8_t flagsB = 0) {
  tagLabelInfo record = LabelRecord(id, category, systemIndex, kind, number, clientType);
  // Each char is widened by itself, so names must be plain ASCII; from the 21st character on they
  // are cut.
  for (std::size_t i = 0; i < name.size() && i < 20; ++i) record.selectorName[i] = static_cast<char16_t>(name[i]);
  record.flagsA = flagsA;
  record.flagsB = flagsB;
  tables.SetLabelRecord(id, &record, sizeof record);
}

inline void StoreEntries(CClientConfigurationData& tables, const std::vector<Entry>& entries, std::uint16_t split = 0,
                         std::int16_t perRow = 4) {
  tagSelectorAssignments block;
  // Clears every field that is not set below, in the unused entries too.
  std::memset(&block, 0, sizeof block);
  block.activationLabel = -1;
  block.selectorsPerRow = perRow;
  block.splitScreenPosition = split;
  block.selectorCount = static_cast<std::int16_t>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    block.entries[i].labelId = entries[i].labelId;
    block.entries[i].type = entries[i].type;
    block.entries[i].flags = entries[i].flags;
    block.entries[i].hotkey = entries[i].hotkey;
  }
  // The size is worked out from the block itself, so selectorCount has to be set before this call.
  tables.SetSelectorAssignmentsRecord(&block, SelectorAssignmentsUsedSize(block));
}

class CSelectorRig {
 public:
  // Selectors count from 0 and their keys follow the function keys, so selector s is key kFirst +
  // s.
  static constexpr int kFirst = CPanelKeyView::kFunctionKeys;
  static constexpr std::uint32_t kSelectorCommand = 32779;

  explicit CSelectorRig(bool groupPushToTalk = false, PanelRefreshOptions options = {})
      : road(view, session, audio, video, tables, groupPushToTalk),
        refresh(view, window, session, tables, video, panelHotKeys, options),
        restore(view, window, session, road, refresh) {
    // The clock is process-wide and stands still until a test advances it. Two rigs alive at once
    // would share the later one's clock, so use one at a time.
    SetProcessClock(&clock);  // presses are short clicks unless a test holds them
    view.SetupTheme(false, 100, "Modern", 100);
    view.CreateKeys(groupPushToTalk);
    // Pump matches these two ids as key down and key up; change them in both places.
    hotKeys.Install(host, 33008, 33009);
    // Number 0 matches the session's default clientIndex. A test that changes the index has to
    // store a label for the new client itself.
    AddLabel(10000, 0, 0, 0, 0, 10, "Alice");  // this client
  }

  // Takes the clock out of the process before the member it points to is destroyed.
  ~CSelectorRig() { SetProcessClock(nullptr); }
  // The members refer to one another and the process clock points into this object, so a copy
  // would be tied to the first rig.
  CSelectorRig(const CSelectorRig&) = delete;
  CSelectorRig& operator=(const CSelectorRig&) = delete;

  void AddLabel(int id, int category, int systemIndex, int kind, int number, int clientType, const std::string& name,
                std::uint8_t flagsA = 0, std::uint8_t flagsB = 0) {
    StoreLabel(tables, id, category, systemIndex, kind, number, clientType, name, flagsA, flagsB);
  }

  void SetEntries(const std::vector<Entry>& entries, std::uint16_t split = 0, std::int16_t perRow = 4) {
    StoreEntries(tables, entries, split, perRow);
  }

  void SetOptions(const tagPanelClientOptions& panel) {
    tagClientOptions slot;
    std::memset(&slot, 0, sizeof slot);
    slot.panel = panel;
    // Written to the slot of the current clientIndex, so set that index before the options.
    tables.SetClientOptions(session.clientIndex, &slot, sizeof slot);
  }

  void SetOnline(int client, bool online = true) {
    session.sets.SetBit(PanelBitSet::ClientConnectionState, client, online);
  }

  // Dispatches posted commands as the window's loop would, until none is left.
  void Pump() {
    while (!host.posts.empty()) {
      // Copied and removed before dispatch, because a handler may post again and make the vector
      // move its elements. Such new posts are handled in the same call, after those already
      // waiting.
      const PostedCommand post = host.posts.front();
      host.posts.erase(host.posts.begin());
      // Kept for every post, also for ids that no case below acts on.
      handled.push_back(post);
      switch (post.id) {
        case kSelectorCommand:
          // In modes 1 to 6 the command is dropped, though it still leaves the queue and is listed
          // in handled.
          if (window.mode < 1 || window.mode > 6) road.OnSelectorCommand(post.parameter);
          break;
        case 33002: restore.OnConfigurationChanged(); break;
        case 33008: ApplyHotKeyCommand(view, static_cast<int>(post.parameter), true); break;
        case 33009: ApplyHotKeyCommand(view, static_cast<int>(post.parameter), false); break;
        default: break;
      }
    }
  }

  // Runs the refresh and the key road for what it posted.
  void Refresh() {
    refresh.Run();
    Pump();
  }

  // A mouse click on selector s in part `part` of its parts (as placed by the layout).
  void Click(int selector, int part = 0) {
    const CSkinButton& key = view.Key(kFirst + selector);
    const SkinRect& r = key.ClientRect();
    // A key without parts counts as one, which also keeps the division below from dividing by
    // zero.
    const int parts = key.PartCount() > 0 ? key.PartCount() : 1;
    // The middle of the part: with left 100, width 80 and 4 parts, part 1 gives 100 + 3 * 80 / 8 =
    // 130, halfway between 120 and 140.
    const int x = r.left + (2 * part + 1) * r.Width() / (2 * parts);
    const int y = (r.top + r.bottom) / 2;
    view.HitTest(MouseMessage::LeftButtonDown, kMouseLeftButton, x, y, false);
    // No time passes between down and up unless the test moves the clock, and posts from both are
    // dispatched only after the release.
    view.HitTest(MouseMessage::LeftButtonUp, 0, x, y, false);
    Pump();
  }

  std::string Legend(int selector, int line) const { return view.Key(kFirst + selector).Legend(line); }
  const CSkinButton& Key(int selector) const { return view.Key(kFirst + selector); }

  // Declaration order is construction order: each object comes after those it is given, so
  // restore, which takes road and refresh, stands behind both.
  CManualClock clock;
  CFakePanelHost host;
  CPanelKeyView view{host};
  CRecordingSelectorSession session;
  CFakeAudioSwitch audio;
  CFakeVideoService video;
  CClientConfigurationData tables;
  CRecordingSelectorWindow window{host};
  CFakeKeyGrabber grabber;
  CHotKeyHook hotKeys{grabber};
  CPanelHotKeys panelHotKeys{hotKeys, host};
  CSelectorKeyRoad road;
  CPanelRefresh refresh;
  CSelectorRestore restore;
  // The rig never clears this; a test that wants only the latest commands empties it first.
  std::vector<PostedCommand> handled;
};

}  // namespace orun::test
