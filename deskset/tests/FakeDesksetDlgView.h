/*
 * Stands in for the main window behind IDesksetDlgView, so that the window logic can run without a
 * screen. What the logic sets ends up in public fields for the test to read, and fields such as
 * shutDownAnswer are set beforehand to steer it. Posted commands wait in posts until DeliverPosts
 * passes them on, whereas state changes take effect at once. The log lines give the order of
 * calls, which the fields alone cannot show.
 */
#pragma once
// The main panel window for tests: a client rectangle that resizes as asked,
// its caption, topmost and shape states, and every call recorded (into a log
// shared with the other doubles, when given).
#include <optional>
#include <string>
#include <vector>

#include "deskset/IDesksetDlgView.h"
#include "deskset/tests/RecordingKeyWindow.h"

namespace orun::test {

class CFakeDesksetDlgView final : public IDesksetDlgView {
 public:
  explicit CFakeDesksetDlgView(std::vector<std::string>* log = nullptr) : m_log(log) {}

  void PostCommand(std::uint32_t id, std::uint32_t parameter) override { posts.push_back({id, parameter}); }
  // Hands the posted commands, and those they post in turn, to the window
  // logic in order, as the window's queue does.
  template <class Logic>
  void DeliverPosts(Logic& logic) {
    // The command is copied and removed before it is handled, because handling it may append to
    // posts and move the elements. Testing for empty on each round picks up such new commands as
    // well; a command that keeps posting itself would therefore never let the loop end.
    while (!posts.empty()) {
      const PostedCommand post = posts.front();
      posts.erase(posts.begin());
      logic.OnCommand(static_cast<int>(post.id), post.parameter);
    }
  }
  void Invalidate(const SkinRect&) override {}
  SkinRect ClientRect() const override { return client; }
  bool IsMinimized() const override { return minimized; }
  bool IsMaximized() const override { return maximized; }
  int FrameWidth() const override { return 0; }
  int FrameHeight() const override { return 0; }
  int CaptionHeight() const override { return caption ? kCaption : 0; }
  SkinRect MonitorRect() const override { return {0, 0, 1280, 1024}; }
  // The size asked for includes the caption but no frame, as the frame is 0 here. With the caption
  // on, 640 by 500 leaves a client area of 640 by 480; with it off, the full 500.
  void ResizeWindow(int width, int height) override { client = {0, 0, width, height - CaptionHeight()}; }
  SkinPoint CursorClientPosition() const override { return {}; }

  bool HasCaption() const override { return caption; }
  void SetCaption(bool shown) override {
    // The client rectangle is not touched here; the changed caption height counts from the next
    // ResizeWindow on.
    caption = shown;
    Log(shown ? "caption on" : "caption off");
  }
  void SetTopmost(bool on) override {
    topmost = on;
    Log(on ? "topmost on" : "topmost off");
  }
  void ShowStatusLine(bool shown) override {
    statusLine = shown;
    Log(shown ? "status line on" : "status line off");
  }
  void SetStatusText(const std::string& text) override { statusText = text; }
  void SetShape(const std::optional<SkinRect>& s) override { shape = s; }
  void RaiseForAttention() override { Log("raise"); }
  // Clears minimized, but leaves the client rectangle as it was: a test that needs the larger area
  // sets client itself.
  void ShowMaximized(bool toFullScreen) override {
    maximized = true;
    minimized = false;
    fullScreen = toFullScreen;
    Log(toFullScreen ? "full screen" : "maximized");
  }
  void ShowMinimized() override {
    // maximized keeps its value, so a window minimised from the maximised state answers true to
    // both questions until it is shown maximised or restored.
    minimized = true;
    fullScreen = false;
    Log("minimized");
  }
  void ShowRestored() override {
    minimized = maximized = fullScreen = false;
    Log("restored");
  }
  void RestorePosition(const char* name) override { Log(std::string("restore position ") + name); }
  void SavePosition(const char* name) override { Log(std::string("save position ") + name); }
  void InvalidateAll() override {}
  void Beep() override {
    ++beeps;
    Log("beep");
  }
  void RunAboutBox() override { Log("about"); }
  // Menus return at once and post nothing; the state they were opened with is kept, and no choice
  // follows by itself.
  void ShowWindowMenu(const WindowMenuState& state) override { windowMenus.push_back(state); }
  void ShowSelectorMenu(const SelectorMenuState& state) override { selectorMenus.push_back(state); }
  bool AskShutDown() override {
    Log("shut-down question");
    return shutDownAnswer;
  }
  // Kept apart from posts, so DeliverPosts does not hand these to the window's own logic. The
  // value is stored unsigned: -1 reads back as 0xFFFFFFFF.
  void PostToCompanion(int id, std::int32_t value) override { companionPosts.push_back({std::uint32_t(id), std::uint32_t(value)}); }
  void DestroyCompanion() override { Log("destroy companion"); }
  void StartDeviceNotifications() override { Log("device notifications on"); }
  void StopDeviceNotifications() override { Log("device notifications off"); }
  void EndPanel(PanelResult result) override {
    ended.push_back(result);
    Log(result == PanelResult::LoggedOut ? "end logged out" : "end closed");
  }
  void KeysChanged() override { ++keyChanges; }

  static constexpr int kCaption = 20;
  SkinRect client{0, 0, 640, 480};
  bool minimized = false, maximized = false, fullScreen = false;
  bool caption = false, topmost = false, statusLine = false;
  // Differs from an empty text, so a test can tell a cleared status line from one never written.
  std::string statusText = "unset";
  std::optional<SkinRect> shape;
  bool shutDownAnswer = false;
  int beeps = 0;
  int keyChanges = 0;
  std::vector<PostedCommand> posts;
  std::vector<PostedCommand> companionPosts;
  std::vector<WindowMenuState> windowMenus;
  std::vector<SelectorMenuState> selectorMenus;
  std::vector<PanelResult> ended;

 private:
  void Log(const std::string& line) {
    if (m_log) m_log->push_back(line);
  }
  // Not owned and may be null, in which case the lines are dropped; a log that is given must
  // outlive this object.
  std::vector<std::string>* m_log;
};

}  // namespace orun::test
