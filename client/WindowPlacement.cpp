/*
 * Builds window captions and turns stored corner coordinates into a move for a window.
 * ReadWindowPosition gathers up to four values through a reader function, DecideWindowRestore
 * checks them against the displays and returns the move for the caller to carry out, and
 * WindowRectToSave shapes the rectangle for the next save. No state is kept here; the stored
 * values carry the position from one run to the next.
 */
#include "client/WindowPlacement.h"

#include <algorithm>

namespace orun {
namespace {

// At most maxChars UTF-8 characters of text, never cutting one in two.
std::string_view FirstChars(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted, and the cut falls
    // where character maxChars + 1 starts: with a limit of 2, "abc" ends before "c".
    if (starts && chars++ == maxChars) return text.substr(0, i);
  }
  return text;
}

bool Meets(const WindowRect& a, const WindowRect& b) {
  // Edges that merely touch do not meet: a window whose left is 1280 misses a display whose right
  // is 1280.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

std::string WindowTitle(std::string_view shortName, std::string_view caption, std::string_view profileName) {
  std::string title(shortName);
  title += ' ';
  title += FirstChars(caption, kMaxCaptionChars);
  if (!profileName.empty()) {
    title += " - ";
    title += FirstChars(profileName, CProfileSettings::kMaxProfileChars);
  }
  return title;
}

StoredWindowPosition ReadWindowPosition(CProfileSettings& profile, std::string_view windowName) {
  return ReadWindowPosition([&](const std::string& name, std::uint32_t& value) { return profile.ReadDword(name, value); },
                            windowName);
}

StoredWindowPosition ReadWindowPosition(const std::function<bool(const std::string&, std::uint32_t&)>& readDword,
                                        std::string_view windowName) {
  const std::string key = std::string(windowName) + "WindowPosition";
  const auto side = [&](const char* suffix) -> std::optional<std::int32_t> {
    std::uint32_t value = 0;
    if (!readDword(key + suffix, value)) return std::nullopt;
    // The cast brings back negative coordinates, such as -10 from 0xFFFFFFF6, for a display left
    // of the primary.
    return static_cast<std::int32_t>(value);
  };
  return {side("Left"), side("Top"), side("Right"), side("Bottom")};
}

WindowMove DecideWindowRestore(const StoredWindowPosition& stored, bool withSize, std::int32_t currentWidth,
                               std::int32_t currentHeight, const std::vector<WindowRect>& displays) {
  WindowMove move;
  if (!stored.left || !stored.top) return move;
  move.move = true;
  move.x = *stored.left;
  move.y = *stored.top;
  move.width = currentWidth;
  move.height = currentHeight;
  // A size is taken only when one was stored: a window saved without size
  // keeps the size it has.
  if (withSize && stored.right && stored.bottom && *stored.right > move.x && *stored.bottom > move.y) {
    move.resize = true;
    move.width = *stored.right - move.x;
    move.height = *stored.bottom - move.y;
  }
  // With a width of 0, a window exactly on a display's left edge would meet nothing, so each side
  // counts as at least 1.
  const WindowRect placed{move.x, move.y, move.x + std::max(move.width, 1), move.y + std::max(move.height, 1)};
  const bool visible =
      std::any_of(displays.begin(), displays.end(), [&](const WindowRect& display) { return Meets(placed, display); });
  if (!visible && !displays.empty()) {
    const WindowRect& primary = displays.front();
    // Half of the free space goes before the window: 400 wide on a display from 0 to 1280 gives x
    // = 440.
    move.x = primary.left + (primary.right - primary.left - move.width) / 2;
    move.y = primary.top + (primary.bottom - primary.top - move.height) / 2;
  }
  return move;
}

WindowRect WindowRectToSave(const WindowRect& normal, bool withSize) {
  return withSize ? normal : WindowRect{normal.left, normal.top, 0, 0};
}

}  // namespace orun
