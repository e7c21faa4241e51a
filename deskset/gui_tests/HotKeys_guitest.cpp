// Hot keys on the X server: xdotool holds Ctrl+F5 (the server repeats it)
// while a test window has the focus. The hook sees one press and one
// release; the window sees a plain F5, never Ctrl+F5, nor the power key.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "deskset/CHotKeyHook.h"
#include "deskset/tests/RecordingKeyWindow.h"
#include "deskset/wx/CWxKeyGrabWatch.h"
#include "platform/keygrab/CX11KeyGrabber.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

constexpr int kF5 = 0x74;
constexpr const char* kTitle = "Hot key focus window";

void Xdotool(const std::string& arguments) {
  const std::string command = "timeout 10 xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Counts the strokes the grabber delivers before the hook sees them.
class CCountingListener final : public IKeyGrabListener {
 public:
  explicit CCountingListener(IKeyGrabListener& next) : m_next(next) {}
  bool OnGrabbedKey(int virtualKey, bool down, HotKeyModifiers modifiers) override {
    ++(down ? downs : ups);
    return m_next.OnGrabbedKey(virtualKey, down, modifiers);
  }
  int downs = 0;
  int ups = 0;

 private:
  IKeyGrabListener& m_next;
};

struct KeyStroke {
  int keyCode;
  bool control;
};

TEST(HotKeys, AHeldCtrlF5PressesOnceAndReleasesOnceAndNeverReachesTheFocusedWindow) {
  CX11KeyGrabber grabber;
  ASSERT_TRUE(grabber.IsAvailable());
  CWxKeyGrabWatch watch(grabber);
  ASSERT_TRUE(watch.IsWatching());
  test::CRecordingKeyWindow panel;
  CHotKeyHook hook(grabber);
  hook.Install(panel, 33008, 33009);
  hook.Register(kF5, false, true, false, 3);
  CCountingListener strokes(hook);
  grabber.SetListener(&strokes);

  auto* frame = new wxFrame(nullptr, wxID_ANY, kTitle, wxPoint(100, 100), wxSize(300, 200));
  auto* edit = new wxTextCtrl(frame, wxID_ANY);
  std::vector<KeyStroke> seen;
  edit->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code != WXK_CONTROL && code != WXK_SHIFT && code != WXK_ALT) seen.push_back({code, event.ControlDown()});
    event.Skip();
  });
  frame->Show();
  ASSERT_TRUE(test::PumpUntil([&] { return frame->IsShownOnScreen(); }));
  test::PumpFor(300);
  Xdotool(std::string("search --name '") + kTitle + "' windowfocus %1 mousemove --window %1 50 50");
  edit->SetFocus();
  test::PumpFor(300);

  Xdotool("keydown ctrl+F5");
  test::PumpFor(2000);
  Xdotool("keyup F5 ctrl");
  ASSERT_TRUE(test::PumpUntil([&] { return panel.posts.size() >= 2; }));
  test::PumpFor(200);
  EXPECT_EQ(panel.posts, (std::vector<test::PostedCommand>{{33008, 3}, {33009, 3}}));
  EXPECT_GT(strokes.downs, 1) << "the server repeats a held key";
  EXPECT_EQ(strokes.ups, 1) << "repeats come without releases";

  Xdotool("key F5");
  ASSERT_TRUE(test::PumpUntil([&] { return !seen.empty(); }));
  test::PumpFor(200);
  for (const KeyStroke& stroke : seen) EXPECT_FALSE(stroke.keyCode == WXK_F5 && stroke.control);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].keyCode, WXK_F5);
  EXPECT_EQ(panel.posts.size(), 2u);

  // A panel computer's power key asks the running window to shut down.
  int powerPresses = 0;
  ASSERT_TRUE(grabber.GrabPowerKey([&] { ++powerPresses; }));
  Xdotool("key XF86PowerOff");
  EXPECT_TRUE(test::PumpUntil([&] { return powerPresses == 1; }));
  test::PumpFor(200);
  EXPECT_EQ(powerPresses, 1);
  EXPECT_EQ(seen.size(), 1u);

  hook.Remove();
  frame->Destroy();
  test::PumpFor(100);
}

}  // namespace
}  // namespace orun
