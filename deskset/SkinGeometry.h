#pragma once
// Rectangles, points and colours of the skinned panel. A rectangle holds
// [left, right) x [top, bottom), the way window rectangles do; colours are
// 0x00BBGGRR, and 0 means "none" wherever a colour is optional.
#include <cstdint>

namespace orun {

struct SkinPoint {
  int x = 0;
  int y = 0;
  bool operator==(const SkinPoint&) const = default;
};

struct SkinRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  SkinRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // The same size with its top-left corner at (x, y).
  SkinRect At(int x, int y) const { return {x, y, x + Width(), y + Height()}; }
  bool operator==(const SkinRect&) const = default;
};

constexpr SkinRect RectOfSize(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

constexpr std::uint32_t kWhiteColour = 0xFFFFFF;

constexpr std::uint8_t RedOf(std::uint32_t colour) { return colour & 0xFF; }
constexpr std::uint8_t GreenOf(std::uint32_t colour) { return (colour >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(std::uint32_t colour) { return (colour >> 16) & 0xFF; }

}  // namespace orun
