/*
 * Fills, stamps and rescales RGBA pictures; serials come from one process-wide counter whose first
 * value is 1, so 0 is left to default-constructed pictures.
 */
#include "deskset/CPixmap.h"

#include <atomic>

namespace orun {
namespace {

std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CPixmap::CPixmap(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_serial(NextSerial()) {
  m_rgba.resize(static_cast<std::size_t>(m_width) * m_height * 4);
  for (std::size_t i = 0; i < m_rgba.size(); i += 4) {
    m_rgba[i] = r;
    m_rgba[i + 1] = g;
    m_rgba[i + 2] = b;
    m_rgba[i + 3] = a;
  }
}

void CPixmap::Touch() { m_serial = NextSerial(); }

CPixmap CPixmap::ScaledNearest(int width, int height) const {
  CPixmap scaled(width, height);
  // An empty source has no pixel to read, so the result keeps the constructor's opaque black.
  if (IsEmpty()) return scaled;
  for (int y = 0; y < scaled.m_height; ++y) {
    // Going from 4 rows to 2, y = 1 reads row 1 x 4 / 2 = 2; the product is 64-bit so that large
    // sizes do not overflow int.
    const int sy = static_cast<int>(static_cast<std::int64_t>(y) * m_height / scaled.m_height);
    for (int x = 0; x < scaled.m_width; ++x) {
      const int sx = static_cast<int>(static_cast<std::int64_t>(x) * m_width / scaled.m_width);
      const std::uint8_t* from = Pixel(sx, sy);
      std::uint8_t* to = scaled.Pixel(x, y);
      for (int c = 0; c < 4; ++c) to[c] = from[c];
    }
  }
  return scaled;
}

}  // namespace orun
