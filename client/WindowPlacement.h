#pragma once
// The decisions behind the client programs' window functions, free of the
// toolkit: the caption a window shows, where a window saved under a name
// reopens, and what is saved for it. The windows themselves only move
// (client/wx).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/CProfileSettings.h"

namespace orun {

// Caption at most 80 characters, profile name at most 50.
constexpr std::size_t kMaxCaptionChars = 80;
// "Orun <caption>" with the default profile (an empty name), else
// "Orun <caption> - <profile>".
std::string WindowTitle(std::string_view shortName, std::string_view caption, std::string_view profileName);

// The four stored values of a window name; a missing value is empty.
struct StoredWindowPosition {
  std::optional<std::int32_t> left, top, right, bottom;
};
StoredWindowPosition ReadWindowPosition(CProfileSettings& profile, std::string_view windowName);
// The same through any settings' dword reader.
StoredWindowPosition ReadWindowPosition(const std::function<bool(const std::string&, std::uint32_t&)>& readDword,
                                        std::string_view windowName);

struct WindowMove {
  bool move = false;    // false: leave the window where it is
  std::int32_t x = 0;   // new top-left corner
  std::int32_t y = 0;
  bool resize = false;  // true: also give it width x height
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Where a window of currentWidth x currentHeight goes. displays are the
// displays' full rectangles, the primary first. Nothing happens when the
// left or top value was never stored; a stored rectangle that meets no
// display (its monitor was removed) is centred on the primary display.
// withSize takes the stored size when one was stored.
WindowMove DecideWindowRestore(const StoredWindowPosition& stored, bool withSize, std::int32_t currentWidth,
                               std::int32_t currentHeight, const std::vector<WindowRect>& displays);

// What is stored for a window's normal (neither minimised nor maximised)
// rectangle: right and bottom only with size (0, which the profile does not
// write, without).
WindowRect WindowRectToSave(const WindowRect& normal, bool withSize);

}  // namespace orun
