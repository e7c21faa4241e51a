/*
 * Checks the code-to-keysym table at the ends of its runs and in its gaps, then checks how the key
 * grabber behaves when there is no X display. The second test captures log lines through the
 * platform log hook.
 */
#include "platform/keygrab/VirtualKeyTable.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/PlatformLog.h"
#include "platform/keygrab/CX11KeyGrabber.h"

namespace orun {
namespace {

TEST(VirtualKeyTable, NamesTheKeysAHotKeyCanHave) {
  struct Case {
    int virtualKey;
    std::uint32_t keysym;
  } const cases[] = {
      {0x74, XK_F5},  {0x70, XK_F1},        {0x87, XK_F24},      {'A', XK_a},       {'Z', XK_z},
      {'0', XK_0},    {'9', XK_9},          {0x60, XK_KP_0},     {0x6B, XK_KP_Add}, {0x0D, XK_Return},
      {0x20, XK_space}, {0xBC, XK_comma},   {0xAD, XF86XK_AudioMute},
      // Mouse buttons, modifiers alone and codes outside a byte: no key.
      {0x01, 0},      {0x10, 0},            {0x11, 0},           {0x12, 0},         {0xFF, 0},
      {256, 0},       {-1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyToKeysym(c.virtualKey), c.keysym) << c.virtualKey;
}

// The hook is a plain function with no context argument, so it finds the running test's vector
// through this pointer. The pointer must be set before the hook is installed.
std::vector<std::string>* g_lines = nullptr;
void Collect(const char* line) { g_lines->push_back(line); }

TEST(X11KeyGrabber, WithoutADisplayHotKeysAreUnavailableAndSaidSoOnce) {
  std::vector<std::string> lines;
  g_lines = &lines;
  SetPlatformLogHook(Collect);
  const char* saved = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv need not survive the unsetenv below.
  const std::string display = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  {
    // Two grabbers but one expected line: the message appears once for the process, not once for
    // each object or refused call.
    CX11KeyGrabber first;
    CX11KeyGrabber second;
    EXPECT_FALSE(first.IsAvailable());
    EXPECT_EQ(first.Fd(), -1);
    EXPECT_FALSE(first.Grab(0x74, {.ctrl = true}));
    EXPECT_FALSE(first.GrabPowerKey([] {}));
    first.UngrabAll();
    first.Dispatch();
  }
  if (saved != nullptr) setenv("DISPLAY", display.c_str(), 1);
  SetPlatformLogHook(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("hot keys are unavailable"), std::string::npos);
}

}  // namespace
}  // namespace orun
