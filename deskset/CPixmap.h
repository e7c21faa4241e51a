#pragma once
// A picture in memory: RGBA bytes, row by row, in straight (not
// premultiplied) alpha. The toolkit premultiplies once when it blends.
// Each change of content gets a new serial, so a drawing surface may cache
// its own copy of the picture under that serial.
#include <cstdint>
#include <vector>

namespace orun {

class CPixmap {
 public:
  CPixmap() = default;
  // A picture of w x h pixels, every one set to rgba (0xAABBGGRR in memory order R, G, B, A).
  CPixmap(int width, int height, std::uint8_t r = 0, std::uint8_t g = 0, std::uint8_t b = 0, std::uint8_t a = 255);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
  std::uint64_t Serial() const { return m_serial; }

  const std::uint8_t* Pixel(int x, int y) const { return &m_rgba[Offset(x, y)]; }
  std::uint8_t* Pixel(int x, int y) { return &m_rgba[Offset(x, y)]; }
  const std::vector<std::uint8_t>& Bytes() const { return m_rgba; }
  // Call after changing pixels through Pixel(), so cached copies are redrawn.
  void Touch();

  // A copy of w x h pixels, each taken from the nearest source pixel.
  CPixmap ScaledNearest(int width, int height) const;

 private:
  std::size_t Offset(int x, int y) const { return (static_cast<std::size_t>(y) * m_width + x) * 4; }

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint8_t> m_rgba;
  std::uint64_t m_serial = 0;
};

}  // namespace orun
